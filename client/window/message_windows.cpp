// The main window's side of message windows: starting them, and the channel to them.
#include "client/window/message_windows.h"

#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/base/window_arguments.h"
#include "client/platform/platform.h"
#include "client/reader/open_message.h"
#include "client/store/mail_store.h"
#include "client/window/live_folder_calls.h"
#include "client/window/window_channel.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QPointer>

namespace tarnwick {
namespace {

// Linear search on the id field: the first matching record, or nullopt for an empty list or no
// match.
std::optional<Record> findIn(const RecordList& list, qint64 id) {
    for (const Record& message : list)
        if (message.integer(jsonKeys::id) == id)
            return message;
    return std::nullopt;
}

// The message and whether it came from the server-side view.
struct Found {
    Record message;
    // True when the id was found only in liveMessages; the window is then started with the store's
    // liveFolder.
    bool live = false;
};

// The synchronised list is searched first, so an id present in both lists is reported with live
// false.
std::optional<Found> findForWindow(const MailStore& store, qint64 id) {
    if (auto message = findIn(store.messages, id))
        return Found{*message, false};
    if (auto message = findIn(store.liveMessages, id))
        return Found{*message, true};
    return std::nullopt;
}

// Starts fetching the body, then polls loadingBodies until the id leaves it, the store is
// destroyed or bodyChecks × bodyCheckMs (40 × 100 ms = 4 s) pass; a timeout ends the task without
// an error.
QCoro::Task<> waitForBody(MailStore& store, qint64 id) {
    QPointer<MailStore> alive = &store;
    // Negative ids are server-folder messages, whose body comes through openLiveMessage; while
    // that is unset nothing is fetched, and the first check below ends the wait unless the id is
    // already loading.
    if (id < 0) {
        if (auto& open = liveFolderCalls().openLiveMessage)
            detach(open(store, id));
    } else {
        detach(loadBody(store, id));
    }
    // The check comes before each sleep, so a body that is already in costs no wait.
    for (int check = 0; check < MessageWindows::bodyChecks; ++check) {
        // alive is tested first: once the store is destroyed, store must not be touched.
        if (!alive || !store.loadingBodies.contains(id))
            co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(MessageWindows::bodyCheckMs));
    }
}

} // namespace

// Drops the translating and summarizing keys, so the new window does not start in either state.
Record messageForWindow(const Record& message) {
    Record sent = message.copy();
    sent.remove("translating");
    sent.remove("summarizing");
    return sent;
}

// Compact JSON with kind, message and folder; folder is JSON null for a message of the
// synchronised list.
QString windowArgument(const Record& message, const std::optional<Record>& folder) {
    QJsonObject argument{{QStringLiteral("kind"), messageWindowKind},
                         {QStringLiteral("message"), messageForWindow(message).toJson()},
                         {QStringLiteral("folder"),
                          folder ? QJsonValue(folder->toJson()) : QJsonValue(QJsonValue::Null)}};
    return QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
}

QCoro::Task<> MessageWindows::openInWindow(MailStore& store, qint64 id) {
    std::optional<Found> found = findForWindow(store, id);
    if (!found)
        co_return;
    QPointer<MailStore> alive = &store;
    // Only a message that has an HTML body not yet in its record waits; plain-text messages open
    // at once.
    if (found->message.isTrue(jsonKeys::hasHtml) && !found->message.contains(jsonKeys::html))
        co_await waitForBody(store, id);
    // The wait can outlive the store; nothing is opened once it is gone.
    if (!alive)
        co_return;
    // The record as it is now: the body, read and flag states may have changed meanwhile.
    std::optional<Record> folder = found->live ? store.liveFolder : std::nullopt;
    const QString argument = windowArgument(found->message, folder);
    // A platform without extra windows makes the task throw, so whoever awaits it sees the
    // failure.
    if (!platform().windows)
        throw std::runtime_error("no additional windows on this platform");
    co_await platform().windows->createWindow(argument);
}

namespace {

// One message window as the main window sees it: the message it shows and the state it was
// last told of.
struct Watched {
    // The message id the window registered with watch.
    qint64 id = 0;
    // The read and flag states the window last told or was told; tell sends only when the store's
    // states differ from these.
    bool isRead = false;
    bool flagged = false;
    // Starts false; once the id has been seen in messages, its later absence there means the
    // message left.
    bool synced = false; // the message has been among the main window's synchronised mail
};

// The main window's links to its message windows. Lives as long as the store.
class WindowWatchers : public QObject {
public:
    // Parented to the store, so Qt deletes it with the store; every storeChanged re-checks all
    // watched windows.
    explicit WindowWatchers(MailStore& store) : QObject(&store), m_store(store) {
        connect(&m_store, &MailStore::storeChanged, this, &WindowWatchers::passOnChanges);
    }

    // A new link watches nothing until its window sends watch; destroyed removes the entry so the
    // map holds no dead pointer.
    void accept(WindowLink* link) {
        m_links.insert(link, std::nullopt);
        connect(link, &WindowLink::received, this,
                [this, link](const QString& method, const QJsonObject& arguments) {
                    receive(link, method, arguments);
                });
        connect(link, &QObject::destroyed, this, [this, link] { m_links.remove(link); });
    }

private:
    // Same order as findForWindow: the synchronised list first, then the server-side view.
    std::optional<Record> find(qint64 id) const {
        if (auto message = findIn(m_store.messages, id))
            return message;
        return findIn(m_store.liveMessages, id);
    }

    // watch registers the window's id and state and answers at once; state takes read and flag
    // into the store; removed drops the message. Any other method is ignored.
    void receive(WindowLink* link, const QString& method, const QJsonObject& arguments) {
        const qint64 id = arguments.value(windowChannel::id).toInteger();
        if (method == windowChannel::watch) {
            Watched watched{id, arguments.value(windowChannel::isRead).toBool(),
                            arguments.value(windowChannel::flagged).toBool(), false};
            m_links.insert(link, watched);
            // Answered at once, so a window that reported stale states is told the store's current
            // ones.
            tell(link, *m_links.find(link));
        } else if (method == windowChannel::state) {
            takeState(id, arguments);
            // m_links[link] inserts nullopt for an unknown link; only a watch on the same id is
            // updated, so the next tell does not echo this state back.
            if (auto& watched = m_links[link]; watched && watched->id == id) {
                // toBool with a default keeps the old value when the key is missing.
                watched->isRead = arguments.value(windowChannel::isRead).toBool(watched->isRead);
                watched->flagged = arguments.value(windowChannel::flagged).toBool(watched->flagged);
            }
            stored();
        } else if (method == windowChannel::removed) {
            // Dropping the watch keeps tell from sending removed back to the window that reported
            // it.
            if (auto& watched = m_links[link]; watched && watched->id == id)
                watched.reset(); // the window knows: it is closing
            takeRemoval(id);
            stored();
        }
    }

    // Sets only the keys present in arguments; an unknown id is ignored.
    void takeState(qint64 id, const QJsonObject& arguments) {
        std::optional<Record> message = find(id);
        if (!message)
            return;
        for (const QString& key : {windowChannel::isRead, windowChannel::flagged}) {
            if (arguments.contains(key))
                message->setBool(key, arguments.value(key).toBool());
        }
    }

    // Removes every record with the id from both lists, and clears the selection when it pointed
    // at it.
    void takeRemoval(qint64 id) {
        for (RecordList* list : {&m_store.messages, &m_store.liveMessages})
            std::erase_if(*list,
                          [id](const Record& message) { return message.integer("id") == id; });
        if (m_store.selectedId == id)
            m_store.selectedId.reset();
    }

    // Announces the change, then saves the cache in the background; a failing save is swallowed by
    // saveQuietly.
    void stored() {
        m_store.changed();
        detach(saveQuietly(m_store));
    }

    static QCoro::Task<> saveQuietly(MailStore& store) {
        try {
            co_await store.saveCache();
        } catch (...) {
            // The next save writes the same state.
        }
    }

    // Runs on every storeChanged; tell skips links that watch nothing and states that have not
    // changed.
    void passOnChanges() {
        for (auto it = m_links.begin(); it != m_links.end(); ++it)
            tell(it.key(), it.value());
    }

    // Tells one window what changed in the main window about its message.
    void tell(WindowLink* link, std::optional<Watched>& watched) {
        if (!watched)
            return;
        // Only the synchronised list decides removal: a message seen there once and now gone has
        // moved or been deleted.
        std::optional<Record> message = findIn(m_store.messages, watched->id);
        if (message) {
            watched->synced = true;
        } else if (watched->synced) {
            // The watch is dropped right after, so removed is sent to a window only once.
            link->send(windowChannel::removed, {{windowChannel::id, watched->id}});
            watched.reset();
            return;
        } else {
            // A server-side view's message also leaves when the main window merely opens
            // another view, which moves nothing: only its state is passed on.
            message = findIn(m_store.liveMessages, watched->id);
            if (!message)
                return;
        }
        const bool isRead = message->isTrue(jsonKeys::isRead);
        const bool flagged = message->isTrue("flagged");
        // E.g. the window reported read true and flagged false, and the store now has flagged
        // true: state goes out with both values and the watch takes them, so the next check
        // matches.
        if (isRead == watched->isRead && flagged == watched->flagged)
            return;
        watched->isRead = isRead;
        watched->flagged = flagged;
        link->send(windowChannel::state, {{windowChannel::id, watched->id},
                                          {windowChannel::isRead, isRead},
                                          {windowChannel::flagged, flagged}});
    }

    MailStore& m_store;
    // nullopt means linked but watching nothing, or a watch that has ended.
    QHash<WindowLink*, std::optional<Watched>> m_links;
};

} // namespace

// Sets up once per store: the named child found by findChild marks an earlier call, and without a
// channel nothing is set up.
void listenToMessageWindows(MailStore& store) {
    const QString watchersName = QStringLiteral("messageWindowWatchers");
    if (!platform().channel || store.findChild<QObject*>(watchersName))
        return;
    auto* watchers = new WindowWatchers(store);
    watchers->setObjectName(watchersName);
    // The listener may outlive the watchers, which die with the store; alive turns later links
    // into no-ops.
    QPointer<WindowWatchers> alive = watchers;
    platform().channel->listen(windowChannel::name, [alive](WindowLink* link) {
        if (alive)
            alive->accept(link);
    });
}

} // namespace tarnwick
