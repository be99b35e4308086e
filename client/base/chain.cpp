/*
 * Opens a Gate once, then resumes each waiting coroutine.
 */
#include "client/base/chain.h"

namespace tarnwick {

void Gate::open() {
    if (m_open)
        return;
    m_open = true;
    // The loop walks a local list, not the member.
    auto waiters = std::move(m_waiters);
    for (auto handle : waiters)
        handle.resume();
}

} // namespace tarnwick
