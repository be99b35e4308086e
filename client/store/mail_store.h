#pragma once

#include "client/base/chain.h"
#include "client/base/record.h"
#include "client/service/service_client.h"
#include "client/search/search_narrowing.h"
#include "client/search/search_query.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace tarnwick {

class SecureStore;
struct CacheFlush;
enum class Profile;

// One message's attachment list: being fetched, failed, or loaded with its records.
struct AttachmentListState {
    enum class Status { Loading, Failed, Loaded };
    Status status = Status::Loading;
    RecordList attachments;
};

// The one object that holds everything the signed-in user sees. Screens read its fields,
// redraw on `storeChanged`, and act only through its operations. Operations of one area
// live in that area's files (and extension namespaces such as MailboxApi, LiveFolders).
class MailStore : public QObject {
    Q_OBJECT
public:
    explicit MailStore(QObject* parent = nullptr);
    ~MailStore() override;

    // ---- State (every field starts as listed) ----
    ServiceClient* client;                  // the one HTTP client; closed by dispose()
    QString server;                         // base URL of the active server profile
    QString email;
    QString statusMessage;
    QString folder = QStringLiteral("All inboxes");
    QString query;
    std::optional<QString> token;
    std::optional<qint64> selectedId;
    bool syncing = false;
    bool offline = false;
    Chain _cacheWrites;
    Chain _draftUploads;
    Chain _syncChain;
    int _pendingSyncs = 0;
    std::optional<QDateTime> lastFullSync;
    bool signingOut = false;
    bool switchingProfile = false;
    bool production = false;
    bool hasSavedLegacyProfile = false;
    RecordList boxes;
    RecordList messages;
    RecordList drafts;
    Record preferences;
    std::optional<qint64> notifyAfter;
    bool pushRegistered = false;
    bool watching = false;
    std::map<qint64, RecordList> folderLists;
    QSet<qint64> expandedMailboxes;
    QSet<qint64> loadingFolders;
    std::optional<Record> liveFolder;
    RecordList liveMessages;
    QString liveCursor;
    bool liveLoading = false;
    QString liveError;
    qint64 _nextLiveId = 0;
    QHash<qint64, AttachmentListState> attachmentLists;
    QHash<qint64, QDateTime> attachmentsFetchedAt;
    mutable SearchQuery _parsedQuery;     // parsed `query`, kept while the text is unchanged
    mutable QString _parsedQueryText;
    mutable SearchNarrowing _searchNarrowing; // lets typing on skip messages already ruled out
    QSet<qint64> loadingBodies;
    bool _cacheDirty = false;
    std::shared_ptr<CacheFlush> _cacheFlush; // the flush writing the cache now, if any
    bool summaryFolded = false;
    bool persistCache = true;

    // The credential vault shared by every store of this process (the platform's secure store).
    static SecureStore& vault();

    // ---- Core ----
    void changed();                         // notifies every listener
    void dispose();                         // closes the HTTP client; no more notifications
    bool isDisposed() const { return m_disposed; }
    Headers headers() const;                // bearer token and JSON content type
    // Sends a request to the active server with `headers()`.
    QCoro::Task<Reply> call(const Endpoint& endpoint, Request request = {});

    // Start-up: read the vault, open the cache, show it, then synchronise when signed in.
    QCoro::Task<> init();

    // ---- Session and vault (client/store/credentials.cpp, profiles.cpp, sign_in.cpp, sign_out.cpp) ----
    QCoro::Task<> _readCredentials();
    QString profileKey(const QString& name) const;   // the vault key of `name` in the active profile
    static bool isLegacyServer(const QString& origin);
    bool isLegacyServer() const;                     // the active server is a legacy one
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
    QCoro::Task<> _waitForChains();                  // sync, draft uploads, cache writes
    void _clearMail();                               // the mail state of a profile or account
    QCoro::Task<> _enterActiveProfile();             // session and mail of the active profile

    // ---- Cache (client/store/cache_*.cpp) ----
    QCoro::Task<> loadCache();                       // never fails; reports in statusMessage
    QCoro::Task<> saveCache();                       // ends when the write it joined ends
    Profile activeProfile() const;
    QString cacheFile() const;                       // the active profile's file
    static QString cacheFile(Profile profile);
    QCoro::Task<QByteArray> cacheKey(Profile profile); // created on first use
    QCoro::Task<> _flushCache();
    QCoro::Task<> _writeCache();

    // ---- Synchronisation and refresh (client/store/sync.cpp, fetch_all.cpp, refresh.cpp, long_poll.cpp, new_mail_mark.cpp) ----
    QCoro::Task<> sync();                   // queues a full sync; never fails
    QCoro::Task<> refreshIfReady();         // queues a refresh unless anything else is queued
    QCoro::Task<> uploadDrafts();
    QCoro::Task<> _scheduleSync(std::function<QCoro::Task<>()> operation);
    QCoro::Task<> _syncOnce();
    // The complete paged archive of `kind` ("messages" or "drafts"); throws SyncFailed.
    QCoro::Task<RecordList> fetchAll(QString kind, QString listKey);
    QCoro::Task<> _refreshOnce();
    QCoro::Task<> _refreshSteps();
    QCoro::Task<RecordList> _fetchChanges(qint64 cursor); // messages above the cursor
    QCoro::Task<> watchForMail();           // the long poll for new mail, until sign-out
    QCoro::Task<> _announce(RecordList fresh);
    QCoro::Task<> checkForNewMail();        // the background check's work, in a fresh store
    QCoro::Task<> _registerPush();
    // Forgets the session after the service refused the token, keeping the mail.
    QCoro::Task<> _sessionExpired(QString message);
    // The bootstrap map; nullopt when the session had expired (and has now ended).
    QCoro::Task<std::optional<Record>> _bootstrap();
    // Pauses and limits of keeping up to date; tests shorten them.
    struct SyncTuning {
        std::chrono::milliseconds quietPause{15000};    // after a failed long poll
        std::chrono::milliseconds emptyNewsPause{5000}; // after news that brought nothing
        std::chrono::milliseconds waitTimeout{40000};   // of one long poll
        std::chrono::seconds fullSyncAge{900};          // a refresh older than this syncs fully
        int pageLimit = 10000;                          // pages of one archive or refresh
    } syncTuning;

    // ---- Views and search (client/views/) ----
    // The messages of the current view that match the search, in list order.
    RecordList visible() const;
    std::optional<Record> selected() const;
    // A synchronised message, or one of the open Archive view; no other live message.
    std::optional<Record> _message(qint64 id) const;
    // Opens a local view, leaving any server-side view and the selection.
    void chooseFolder(const QString& name);
    void choose(std::optional<qint64> id);
    // Unread inbox mail, of one mailbox when an address is given.
    int unreadCount(const std::optional<QString>& address = std::nullopt) const;
    int flaggedCount() const;
    int unsyncedDraftCount() const;
    // Takes a new search text; a changed text leaves the search in all folders.
    void search(const QString& text);
    SearchQuery searchQuery() const;

    // ---- Reading and acting (client/reader/, client/actions/) ----
    // The read and flag states to write; an absent value is left as it is.
    struct StateChange {
        std::optional<bool> isRead = std::nullopt;
        std::optional<bool> flagged = std::nullopt;
    };
    // Writes the states at once, then asks the service; on failure puts the old values back
    // and says so in `statusMessage`. Never throws.
    QCoro::Task<> setMessageState(qint64 id, StateChange change);
    // Selects the message, marks it read and fetches its HTML body. Never throws.
    QCoro::Task<> openMessage(qint64 id);
    // Fetches the HTML body into the record's "html". Never throws; failures are silent.
    QCoro::Task<> loadBody(qint64 id);
    bool isLoadingBody(qint64 id) const { return loadingBodies.contains(id); }
    // The other messages of the message's conversation in its mailbox, oldest first.
    RecordList conversation(const Record& message) const;

    // ---- Drafts and sending (client/store/drafts_local.cpp, draft_upload.cpp) ----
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
    QCoro::Task<> _uploadDraftsOnce();

signals:
    void storeChanged();

private:
    bool m_disposed = false;
};

} // namespace tarnwick
