#pragma once

#include "client/base/chain.h"
#include "client/base/record.h"
#include "client/base/view.h"
#include "client/search/search_indexer.h"
#include "client/search/search_narrowing.h"
#include "client/search/search_query.h"
#include "client/service/service_client.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarnwick {

class SecureStore;
struct CacheFlush;
class CacheStream;
enum class Profile;

// One message's attachment list: being fetched, failed, or loaded with its records.
struct AttachmentListState {
    enum class Status { Loading, Failed, Loaded };
    Status status = Status::Loading;
    RecordList attachments;
};

struct ConversationMemo;
struct CountsMemo;
struct VisibleMemo;

// What the views and the reader derive from the store's state and keep between calls. Only the
// areas that derive it (client/views, client/reader) read and fill it, through
// MailStore::viewCaches().
struct ViewCaches {
    SearchQuery parsedQuery; // parsed `query`, kept while the text is unchanged
    QString parsedQueryText;
    SearchNarrowing searchNarrowing; // lets typing on skip messages already ruled out
    SearchIndexer searchIndexer;     // finds the words of a search without scanning every text
    // The last counts and visible list with what they were derived from, so that every screen
    // reading them after one change shares one computation (client/views).
    std::shared_ptr<CountsMemo> counts;
    std::shared_ptr<VisibleMemo> visibleList;
    // The open message's conversation, followed through changes (client/reader).
    std::shared_ptr<ConversationMemo> conversation;
};

// The one object that holds everything the signed-in user sees. Screens read its fields,
// redraw on `storeChanged`, and act only through operations. The operations here are the
// store's own (session, cache, sync and refresh, drafts kept and uploaded), each defined in a
// client/store file named after it; the areas' operations are free functions declared in the
// area's own headers (client/views, client/reader, client/actions, client/notify, ...).
class MailStore : public QObject {
    Q_OBJECT
public:
    explicit MailStore(QObject* parent = nullptr);
    ~MailStore() override;

    // ---- Session: who is signed in where (credentials.cpp, profiles.cpp, sign_in.cpp) ----
    ServiceClient* client; // the one HTTP client; closed by dispose()
    QString server;        // base URL of the active server profile
    QString email;
    std::optional<QString> token;
    bool signingOut = false;
    bool switchingProfile = false;
    bool production = false;
    bool hasSavedLegacyProfile = false;
    std::optional<qint64> notifyAfter; // the new-mail announcement mark
    bool pushRegistered = false;
    bool summaryFolded = false;

    // ---- Synced mail and its state (sync.cpp, refresh.cpp, long_poll.cpp) ----
    RecordList boxes;
    RecordList messages;
    RecordList drafts;
    Record preferences;
    bool syncing = false;
    bool offline = false;
    bool watching = false; // the long poll is running
    std::optional<QDateTime> lastFullSync;
    QString statusMessage;

    // ---- What the user looks at: the local view, search text and selection ----
    View folder; // starts as all inboxes
    QString query;
    std::optional<qint64> selectedId;

    // ---- The open server view and server folders ----
    std::map<qint64, RecordList> folderLists;
    QSet<qint64> expandedMailboxes;
    QSet<qint64> loadingFolders;
    std::optional<Record> liveFolder;
    RecordList liveMessages;
    QString liveCursor;
    bool liveLoading = false;
    QString liveError;
    qint64 nextLiveId = -1; // the id of the next live message: -1, -2, …

    // ---- Loaded on demand: attachment lists and message bodies ----
    QHash<qint64, AttachmentListState> attachmentLists;
    QHash<qint64, QDateTime> attachmentsFetchedAt;
    QSet<qint64> loadingBodies;

    bool persistCache = true; // tests that need no file turn the cache off

    // The credential vault shared by every store of this process (the platform's secure store).
    static SecureStore& vault();

    // ---- Core (mail_store.cpp) ----
    void changed(); // notifies every listener
    void dispose(); // closes the HTTP client; no more notifications
    bool isDisposed() const { return m_disposed; }
    Headers headers() const; // bearer token and JSON content type
    // Sends a request to the active server with `headers()`.
    QCoro::Task<Reply> call(const Endpoint& endpoint, Request request = {});
    // What the views keep between calls (client/views).
    ViewCaches& viewCaches() const { return m_viewCaches; }

    // Start-up: read the vault, open the cache, show it, then synchronise when signed in.
    QCoro::Task<> init();

    // ---- Session and vault (credentials.cpp, profiles.cpp, sign_in.cpp, sign_out.cpp) ----
    // Reads the active profile's session and the announcement mark from the vault; throws
    // VaultUnavailable. For work that runs without init(), such as the background check.
    QCoro::Task<> readSavedSession();
    QString profileKey(const QString& name) const; // the vault key of `name` in the active profile
    static bool isLegacyServer(const QString& origin);
    bool isLegacyServer() const; // the active server is a legacy one
    // Moves a device on a legacy server to a separate production profile, and back.
    QCoro::Task<> switchToProduction();
    QCoro::Task<> returnToSavedLegacyProfile();
    // Drops the active profile's session and saved mail from this device.
    QCoro::Task<> forgetDevice();
    // Signs in; never fails: a failure ends in `statusMessage`.
    QCoro::Task<> login(QString typedEmail, QString password, QString serverText);
    static bool isPermittedLoginServer(const QString& candidate, const QString& current);
    enum class UnsyncedDrafts { Keep, Discard };
    // Signs out. Fails while unsynced drafts exist unless they are to be discarded.
    QCoro::Task<> logout(UnsyncedDrafts unsynced = UnsyncedDrafts::Keep);

    // ---- Cache (cache_store.cpp) ----
    QCoro::Task<> loadCache(); // never fails; reports in statusMessage
    QCoro::Task<> saveCache(); // ends when the write it joined ends
    Profile activeProfile() const;
    QString cacheFile() const; // the active profile's file
    static QString cacheFile(Profile profile);
    QCoro::Task<QByteArray> cacheKey(Profile profile); // created on first use

    // ---- Synchronisation and refresh (sync.cpp, fetch_all.cpp, refresh.cpp, long_poll.cpp) ----
    QCoro::Task<> sync();           // queues a full sync; never fails
    QCoro::Task<> refreshIfReady(); // queues a refresh unless anything else is queued
    // The complete paged archive of `kind` ("messages" or "drafts"); throws SyncFailed.
    QCoro::Task<RecordList> fetchAll(QString kind, QString listKey);
    QCoro::Task<> watchForMail(); // the long poll for new mail, until sign-out
    // Pauses and limits of keeping up to date; tests shorten them.
    struct SyncTuning {
        std::chrono::milliseconds quietPause{15000};    // after a failed long poll
        std::chrono::milliseconds emptyNewsPause{5000}; // after news that brought nothing
        std::chrono::milliseconds waitTimeout{40000};   // of one long poll
        std::chrono::seconds fullSyncAge{900};          // a refresh older than this syncs fully
        int pageLimit = 10000;                          // pages of one archive or refresh
    } syncTuning;

    // ---- Drafts kept and uploaded (drafts_local.cpp, draft_upload.cpp) ----
    // What the compose window saves; `editing` is the draft being edited, if any.
    struct DraftFields {
        std::optional<Record> editing;
        std::optional<QString> mailboxId;
        QString recipient, cc, bcc, subject, body, html;
        std::optional<qint64> replyToId;
    };
    enum class AfterSave { Upload, StayLocal };
    // Stores the draft on the device (and in the cache), then uploads it when asked and online.
    QCoro::Task<Record> saveLocalDraft(DraftFields fields, AfterSave after = AfterSave::Upload);
    QCoro::Task<> uploadDrafts();
    int unsyncedDraftCount() const; // drafts that exist only on this device

signals:
    void storeChanged();

private:
    friend struct StoreInternals; // mail_store_p.h: what tests read of the internals

    // Restarted by every change; when the store has been quiet for a while, the memory freed by
    // what the user just did (a search, a conversation read, a sync) goes back to the system.
    QTimer m_quietTimer;

    // Session (credentials.cpp, profiles.cpp, sync.cpp)
    QCoro::Task<> readCredentials();
    QCoro::Task<> waitForChains();      // sync, draft uploads, cache writes
    void clearMail();                   // the mail state of a profile or account
    QCoro::Task<> enterActiveProfile(); // session and mail of the active profile
    // Forgets the session after the service refused the token, keeping the mail.
    QCoro::Task<> sessionExpired(QString message);

    // Cache (cache_store.cpp)
    QCoro::Task<> flushCache();
    QCoro::Task<> writeCache();
    QCoro::Task<> forgetCacheKey(); // the active profile's, from the vault and from memory
    // Shows the first rows of a cache being read, then reads the rest; throws when damaged.
    QCoro::Task<> readRestOfCache(std::shared_ptr<CacheStream> stream);

    // Sync and refresh (sync.cpp, refresh.cpp, new_mail_mark.cpp)
    QCoro::Task<> scheduleSync(std::function<QCoro::Task<>()> operation);
    QCoro::Task<> syncOnce();
    QCoro::Task<> refreshOnce();
    QCoro::Task<> refreshSteps();
    QCoro::Task<RecordList> fetchChanges(qint64 cursor); // messages above the cursor
    QCoro::Task<> announce(RecordList fresh);
    // The bootstrap map; nullopt when the session had expired (and has now ended).
    QCoro::Task<std::optional<Record>> bootstrap();

    // Drafts (draft_upload.cpp)
    QCoro::Task<> uploadDraftsOnce();

    // The queues that run the store's work one at a time.
    struct Chains {
        Chain syncChain; // full syncs and refreshes
        Chain draftUploads;
        Chain cacheWrites;
        int pendingSyncs = 0; // queued or running on syncChain
    } m_chains;
    // The cache writer's state.
    struct CacheWriter {
        bool cacheDirty = false;
        std::shared_ptr<CacheFlush> cacheFlush; // the flush writing the cache now, if any
        bool fileCurrent = false; // the file holds the mail as it is now (read or written last)
        // The keys read from the vault or made, by vault name: every write would otherwise
        // ask the vault again, a round trip to the desktop's secret service.
        QHash<QString, QByteArray> keys;
        int writesBegun = 0;
    } m_cacheWriter;
    mutable ViewCaches m_viewCaches;
    bool m_disposed = false;
};

} // namespace tarnwick
