/*
 * Runs one message in a window of its own: the constructor builds the widgets and launches
 * start(), which reads the saved session and cache into a private store, places the message there,
 * selects it and marks the window ready. Store changes pass through follow(), which reports read,
 * flag and removal changes to the main window over a window link, queuing them in an outbox while
 * the link opens; hearMain applies what the main window reports back. Reader actions reach
 * respond(), which either opens a reply through the hooks or moves the message through act();
 * success and removal end in close(), which shows a text and hides the window after closeDelayMs.
 */
#include "client/window/ui/message_window_app.h"

#include "client/actions/mailbox_api.h"
#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/shown_text.h"
#include "client/compose/ui/compose_window.h"
#include "client/home/ui/notice_bar.h"
#include "client/organize/preferences.h"
#include "client/platform/platform.h"
#include "client/reader/open_message.h"
#include "client/reader/ui/reader.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/system_brightness.h"
#include "client/theme/ui/theme.h"
#include "client/views/visible_list.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/text_style.h"
#include "client/window/live_folder_calls.h"
#include "client/window/window_channel.h"

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Indices into m_pages, in the order buildWindow adds the pages.
enum Page { StatusPage, ReaderPage };

Notice failureNotice(const QString& text) {
    return Notice{text, NoticeLength::Failure, NoticeOrder::AfterCurrent, {}};
}

// The actions that open the compose window instead of changing the message.
bool isResponse(MessageAction action) {
    return action == MessageAction::Reply || action == MessageAction::ReplyAll ||
           action == MessageAction::Forward;
}

void removeFrom(RecordList& list, qint64 id) {
    std::erase_if(list,
                  [id](const Record& message) { return message.integer(jsonKeys::id) == id; });
}

} // namespace

// m_id is 0 when the record has no id, and start() then fetches no body. The theme is applied
// before buildWindow so the first widgets take its colours.
MessageWindowApp::MessageWindowApp(MessageWindowArguments arguments, MessageWindowHooks hooks,
                                   QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)), m_hooks(std::move(hooks)),
      m_id(m_arguments.message.integer(jsonKeys::id).value_or(0)), m_store(new MailStore(this)),
      m_brightness(new SystemBrightness(this)) {
    m_store->persistCache = false; // the main window's cache is only read here
    applyTheme(m_brightness->current());
    connect(m_brightness, &SystemBrightness::changed, this,
            &MessageWindowApp::rebuildForBrightness);
    buildWindow();
    connect(m_store, &MailStore::storeChanged, this, &MessageWindowApp::follow);
    detach(start());
}

// Disconnects first so nothing the store emits while it is disposed runs follow during
// destruction; m_window has no parent, so it is deleted here.
MessageWindowApp::~MessageWindowApp() {
    disconnect(m_store, nullptr, this, nullptr);
    m_store->dispose();
    delete m_window;
}

void MessageWindowApp::show() {
    m_window->show();
}

// Each await may outlive the window, so alive is checked after each one before members are
// touched.
QCoro::Task<> MessageWindowApp::start() {
    QPointer<MessageWindowApp> alive = this;
    MailStore& store = *m_store;
    try {
        co_await store.readSavedSession();
        if (!alive)
            co_return;
        // A missing or empty token ends in the AccountError branch, whose message becomes the
        // status text.
        if (!store.token || store.token->isEmpty())
            throw AccountError(tr("Sign in to Tarnwick first."));
        co_await store.loadCache();
        if (!alive)
            co_return;
        store.offline = false;
        store.statusMessage.clear();
        // Mailboxes normally come from the cache; only an empty list costs a request.
        if (store.boxes.empty()) {
            Record reply = MailboxApi::json(co_await store.call(endpoints::mailboxes));
            if (!alive)
                co_return;
            store.boxes = rows(reply, jsonKeys::mailboxes);
        }
        Record message = m_arguments.message;
        // A server-folder message becomes the only entry of liveMessages under its folder;
        // otherwise it replaces any cached record with its id at the front of messages.
        if (m_arguments.folder) {
            store.liveFolder = m_arguments.folder;
            store.liveMessages = {message};
        } else {
            removeFrom(store.messages, m_id);
            store.messages.insert(store.messages.begin(), message);
        }
        // Starts from what the main window already knows, so follow does not report the opening
        // state back.
        m_lastTold = {message.isTrue(jsonKeys::isRead), message.isTrue("flagged"), false};
        store.selectedId = m_id;
        // follow does nothing until this is set.
        m_ready = true;
        store.changed();
        detach(Organizing::loadPreferences(store));
        // A body is fetched only for a positive id whose record says it has HTML but carries none.
        if (m_id > 0 && message.isTrue(jsonKeys::hasHtml) &&
            message.text(jsonKeys::html).isEmpty()) {
            message.remove(jsonKeys::html);
            detach(loadBody(store, m_id));
        }
        detach(openLink()); // the main window's changes to this message come over it
    } catch (const AccountError& failure) {
        // On any failure m_ready stays false, so redraw shows the error in place of the reader.
        if (alive)
            m_error = failure.message();
    } catch (...) {
        if (alive)
            m_error = tr("Could not open this message.");
    }
    if (alive)
        redraw();
}

// Looks the message up through the store's selection, which start set to m_id.
std::optional<Record> MessageWindowApp::current() const {
    return selected(*m_store);
}

// Redraws on every store change, then tells the main window once of a removal and of each read or
// flag change, measured against m_lastTold.
void MessageWindowApp::follow() {
    redraw();
    if (!m_ready)
        return;
    std::optional<Record> message = current();
    if (!message) {
        // The flag keeps further store changes from repeating removed while the message stays
        // gone.
        if (!m_lastTold.removed) {
            m_lastTold.removed = true;
            tellMain(windowChannel::removed, {{windowChannel::id, m_id}});
        }
        return;
    }
    m_lastTold.removed = false; // back after a failed move
    const bool isRead = message->isTrue(jsonKeys::isRead);
    const bool flagged = message->isTrue("flagged");
    // E.g. last told read false and flagged false; marking the message read sends state with read
    // true and flagged false, and m_lastTold takes both.
    if (isRead == m_lastTold.isRead && flagged == m_lastTold.flagged)
        return;
    m_lastTold.isRead = isRead;
    m_lastTold.flagged = flagged;
    tellMain(windowChannel::state, {{windowChannel::id, m_id},
                                    {windowChannel::isRead, isRead},
                                    {windowChannel::flagged, flagged}});
}

// Failures of the channel are not reported: the main window then learns at its next refresh.
void MessageWindowApp::tellMain(const QString& method, QJsonObject arguments) {
    if (m_link && m_link->isOpen()) {
        m_link->send(method, arguments);
        return;
    }
    // The queue is sent by openLink right after watch; m_opening keeps a second link from being
    // opened meanwhile.
    m_outbox.append({method, std::move(arguments)});
    if (!m_opening)
        detach(openLink());
}

QCoro::Task<> MessageWindowApp::openLink() {
    // Without a channel the queue is dropped rather than held for ever.
    if (!platform().channel) {
        m_outbox.clear(); // no main window to tell on this platform
        co_return;
    }
    if (m_opening || (m_link && m_link->isOpen()))
        co_return;
    QPointer<MessageWindowApp> alive = this;
    // Set before the await, so tellMain and repeated openLink calls meanwhile only queue.
    m_opening = true;
    WindowLink* link = co_await platform().channel->open(windowChannel::name, this);
    if (!alive)
        co_return;
    m_opening = false;
    // A failed open drops the queue; the next tellMain tries again.
    if (!link) {
        m_outbox.clear();
        co_return;
    }
    delete m_link;
    m_link = link;
    connect(link, &WindowLink::received, this, &MessageWindowApp::hearMain);
    // A closed link deletes itself; m_link, a QPointer, then becomes null and the next tellMain
    // reopens.
    connect(link, &WindowLink::closed, link, &QObject::deleteLater);
    // watch goes first so the main window knows the id before any queued state or removed, and it
    // answers with its own view.
    link->send(windowChannel::watch, {{windowChannel::id, m_id},
                                      {windowChannel::isRead, m_lastTold.isRead},
                                      {windowChannel::flagged, m_lastTold.flagged}});
    // exchange takes the outbox and leaves it empty in one step.
    for (const auto& [method, arguments] : std::exchange(m_outbox, {}))
        link->send(method, arguments);
}

// The main window's news about this message.
void MessageWindowApp::hearMain(const QString& method, const QJsonObject& arguments) {
    // News before start has finished, or about another id, is ignored.
    if (!m_ready || arguments.value(windowChannel::id).toInteger() != m_id)
        return;
    std::optional<Record> message = current();
    // A window that is already closing ignores further news.
    if (!message || !m_closingText.isEmpty())
        return;
    if (method == windowChannel::state) {
        if (arguments.contains(windowChannel::isRead))
            message->setBool(jsonKeys::isRead, arguments.value(windowChannel::isRead).toBool());
        if (arguments.contains(windowChannel::flagged))
            message->setBool("flagged", arguments.value(windowChannel::flagged).toBool());
        // Told by the main window itself: nothing to tell it back.
        m_lastTold.isRead = message->isTrue(jsonKeys::isRead);
        m_lastTold.flagged = message->isTrue("flagged");
        m_store->changed();
    } else if (method == windowChannel::removed) {
        // Marked so follow does not tell the main window what it has just said.
        m_lastTold.removed = true;
        removeFrom(m_store->messages, m_id);
        removeFrom(m_store->liveMessages, m_id);
        m_store->changed();
        close(tr("This message has moved."));
    }
}

// Replies go to the compose hook. Moves reach act only where they apply: under the combined
// Archive only Inbox, for a server-folder message Inbox or Delete, for a synchronised message
// Archive or Delete and never for sent mail; any other move is ignored.
void MessageWindowApp::respond(MessageAction action) {
    std::optional<Record> message = current();
    if (!message || !m_closingText.isEmpty())
        return;
    if (isResponse(action)) {
        if (m_hooks.openResponse)
            m_hooks.openResponse(*m_store, m_window, *message, action);
        return;
    }
    // Anything but a reply or a move is left to the main window.
    const bool moves = action == MessageAction::Inbox || action == MessageAction::Archive ||
                       action == MessageAction::Delete;
    if (!moves) {
        m_notices->showNotice(failureNotice(tr("Use the main window for this.")));
        return;
    }
    if (combinedArchiveOpen(*m_store)) {
        if (action == MessageAction::Inbox)
            detach(act(action, tr("Moved to Inbox")));
    } else if (message->isTrue(jsonKeys::live)) {
        if (action != MessageAction::Archive)
            detach(act(action, action == MessageAction::Inbox ? tr("Moved to Inbox")
                                                              : tr("Moved to Trash")));
    } else if (action != MessageAction::Inbox && !isSent(*message)) {
        detach(
            act(action, action == MessageAction::Archive ? tr("Archived") : tr("Moved to Trash")));
    }
}

// Routes the move through the server-folder calls when those views apply, otherwise through
// MailboxApi; an unset call asks the user to use the main window. Errors become a notice and keep
// the window open, success closes it with done.
QCoro::Task<> MessageWindowApp::act(MessageAction action, QString done) {
    QPointer<MessageWindowApp> alive = this;
    MailStore& store = *m_store;
    const LiveFolderCalls& calls = liveFolderCalls();
    QString failure;
    try {
        if (combinedArchiveOpen(store)) {
            if (!calls.unarchive) {
                m_notices->showNotice(failureNotice(tr("Use the main window for this.")));
                co_return;
            }
            co_await calls.unarchive(store, m_id);
        } else if (std::optional<Record> message = current();
                   message && message->isTrue(jsonKeys::live)) {
            if (!calls.liveMove) {
                m_notices->showNotice(failureNotice(tr("Use the main window for this.")));
                co_return;
            }
            co_await calls.liveMove(store, m_id, action);
        } else {
            co_await MailboxApi::messageAction(store, m_id, action);
        }
    } catch (const AccountError& error) {
        failure = error.message();
    } catch (const ReconnectNeeded& needed) {
        failure = needed.toString();
    } catch (...) {
        failure = shownText(texts::couldNotReach);
    }
    // Checked after the catch blocks so neither a notice nor close runs on a destroyed window.
    if (!alive)
        co_return;
    if (!failure.isEmpty())
        m_notices->showNotice(failureNotice(failure));
    else
        close(done);
}

// The closing text replaces the reader in redraw and makes respond and hearMain ignore further
// input; the window hides after closeDelayMs (700 ms).
void MessageWindowApp::close(const QString& text) {
    m_closingText = text;
    redraw();
    // With this as the context object, the timer does not fire after the app is destroyed.
    QTimer::singleShot(closeDelayMs, this, [this] {
        // m_window is a QPointer and may be gone by then.
        if (m_window)
            m_window->hide();
        emit hidden();
        if (platform().windows)
            platform().windows->hideCurrent();
    });
}

// A closing text takes precedence over an earlier error.
QString MessageWindowApp::statusText() const {
    return m_closingText.isEmpty() ? m_error : m_closingText;
}

// The outer window and its layout are made once; the content, its pages and the notice bar are
// made on each call. The content's object name lets rebuildForBrightness find and delete it.
void MessageWindowApp::buildWindow() {
    if (!m_window) {
        m_window = new QWidget();
        m_window->resize(760, 640);
        auto* frame = new QVBoxLayout(m_window);
        frame->setContentsMargins(0, 0, 0, 0);
    }
    auto* content = new QWidget(m_window);
    content->setObjectName(QStringLiteral("messageWindowContent"));
    // Pages must be added in the order of the Page enum: status first, then the reader.
    m_pages = new QStackedLayout(content);

    auto* status = new QWidget(content);
    auto* column = new QVBoxLayout(status);
    column->addStretch(1);
    m_status = new QLabel(status);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    styleText(m_status, ink(), 15);
    column->addWidget(m_status);
    m_spinner = new BusySpinner(status);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_pages->addWidget(status);

    m_reader = new Reader(*m_store, content);
    ReaderHooks hooks;
    hooks.place = ReaderPlace::Window;
    hooks.onAction = [this](MessageAction action) { respond(action); };
    hooks.showNotice = [this](const Notice& notice) { m_notices->showNotice(notice); };
    hooks.onCompose = [this](const Record& preset) {
        openCompose(*m_store, m_window, std::nullopt, preset);
    };
    // The reader offers replies only when the hook is set.
    hooks.offersResponses = static_cast<bool>(m_hooks.openResponse);
    m_reader->setHooks(hooks);
    m_pages->addWidget(m_reader);

    m_window->layout()->addWidget(content);
    // The notice bar is a child of the window outside its layout; raise keeps it above the
    // content.
    m_notices = new NoticeBar(m_window);
    m_notices->raise();
    redraw();
}

void MessageWindowApp::redraw() {
    if (!m_window)
        return;
    // Until ready the status page shows, whatever the store holds.
    std::optional<Record> message = m_ready ? current() : std::nullopt;
    const QString subject = message ? message->text(jsonKeys::subject) : QString();
    m_window->setWindowTitle(subject.isEmpty() ? QStringLiteral("Tarnwick") : subject);
    const bool showMessage = message && m_closingText.isEmpty();
    m_pages->setCurrentIndex(showMessage ? ReaderPage : StatusPage);
    m_status->setText(statusText());
    // The label and the spinner take turns: the spinner while there is no text, the label for an
    // error or closing text.
    m_status->setVisible(!statusText().isEmpty());
    m_spinner->setVisible(statusText().isEmpty());
}

// A new palette rebuilds the window's content, so nothing keeps a colour of the old one.
void MessageWindowApp::rebuildForBrightness(Brightness brightness) {
    applyTheme(brightness);
    // Deleted before buildWindow makes new ones; the window itself and its layout are kept.
    delete m_notices;
    delete m_window->findChild<QWidget*>(QStringLiteral("messageWindowContent"));
    buildWindow();
}

int runMessageWindow(const MessageWindowArguments& arguments, MessageWindowHooks hooks) {
    // The app lives on this stack frame for the whole event loop.
    MessageWindowApp window(arguments, std::move(hooks));
    window.show();
    return QApplication::exec();
}

} // namespace tarnwick
