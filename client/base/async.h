#pragma once

#include <QCoroTask>

namespace tarnwick {

// Starts an operation without waiting for it. The task runs to its end on its own; its
// failure, if any, is dropped (the operation reports through the store's status instead).
template <typename T> void detach(QCoro::Task<T>&& task) {
    [](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (...) {
        }
    }(std::move(task));
}

} // namespace tarnwick
