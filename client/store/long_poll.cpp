#include "client/store/mail_store.h"
#include "client/store/sync.h"

#include <QCoroTimer>
#include <QPointer>

namespace tarnwick {
namespace {

enum class Pause { None, EmptyNews, Quiet };

} // namespace

// The long poll: the service holds "wait/" until mail above `after` arrives, then a refresh
// brings it in. One loop per store, until sign-out; errors only pause it.
QCoro::Task<> MailStore::watchForMail() {
    if (watching)
        co_return;
    watching = true;
    QPointer<MailStore> self(this);
    while (token && !signingOut && !isDisposed()) {
        Pause pause = Pause::Quiet;
        try {
            const qint64 after = largestId(messages);
            Endpoint wait = endpoints::wait;
            wait.timeout = syncTuning.waitTimeout;
            Request request;
            request.query.addQueryItem(QStringLiteral("after"), QString::number(after));
            Reply reply = co_await call(wait, std::move(request));
            if (!self)
                co_return;
            std::optional<Record> map = reply.status == 200 ? jsonMap(reply) : std::nullopt;
            if (map && map->isTrue("new")) {
                co_await refreshIfReady();
                if (!self)
                    co_return;
                co_await m_chains.syncChain.drain();
                if (!self)
                    co_return;
                pause = largestId(messages) == after ? Pause::EmptyNews : Pause::None;
            } else if (map) {
                pause = Pause::None;
            }
        } catch (...) {
            if (!self)
                co_return;
        }
        if (!token || signingOut || isDisposed())
            break; // signed out meanwhile: no pause before ending
        if (pause != Pause::None) {
            co_await QCoro::sleepFor(pause == Pause::Quiet ? syncTuning.quietPause
                                                           : syncTuning.emptyNewsPause);
            if (!self)
                co_return;
        }
    }
    watching = false;
}

} // namespace tarnwick
