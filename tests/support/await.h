#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace tarnwick::testing {

// Runs the event loop until the task has finished and returns its result, rethrowing its
// failure. A task still running after `limitMs` fails the test instead of hanging it.
template <typename T> T await(QCoro::Task<T>&& task, int limitMs = 60000) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
    auto runner = [&](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await running;
                result.emplace(0);
            } else {
                result.emplace(co_await running);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto waiting = runner(std::move(task));
    if (!done) {
        QTimer::singleShot(limitMs, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        throw std::runtime_error("the operation did not finish in time");
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace tarnwick::testing
