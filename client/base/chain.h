#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <vector>

namespace tarnwick {

// Opens once; every coroutine waiting on it resumes then.
class Gate {
public:
    bool isOpen() const { return m_open; }
    void open();

    auto operator co_await() {
        struct Awaiter {
            Gate* gate;
            bool await_ready() const noexcept { return gate->m_open; }
            void await_suspend(std::coroutine_handle<> handle) {
                gate->m_waiters.push_back(handle);
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// A sequence of asynchronous operations run one at a time, in the order they were appended.
// A failure of one operation reaches only its own caller; the operations after it still run.
class Chain {
public:
    Chain() : m_tail(openGate()) {}

    // Runs `operation` (a callable returning a QCoro::Task) once everything appended before it
    // has finished, and returns its result or rethrows its failure.
    template <typename Operation> auto run(Operation operation) -> decltype(operation()) {
        auto previous = m_tail;
        auto done = std::make_shared<Gate>();
        m_tail = done;
        ++m_running;
        struct Finish {
            Chain* chain;
            std::shared_ptr<Gate> gate;
            ~Finish() {
                --chain->m_running;
                gate->open();
            }
        } finish{this, done};
        co_await *previous;
        co_return co_await operation();
    }

    // Waits until everything appended so far has finished.
    QCoro::Task<> drain() {
        auto tail = m_tail;
        co_await *tail;
    }

    // True while an appended operation has not finished.
    bool busy() const { return m_running > 0; }

private:
    static std::shared_ptr<Gate> openGate() {
        auto gate = std::make_shared<Gate>();
        gate->open();
        return gate;
    }

    std::shared_ptr<Gate> m_tail;
    int m_running = 0;
};

} // namespace tarnwick
