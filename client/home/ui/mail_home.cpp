/*
 * The home screen: top bar, legacy-server banner, status strip, sidebar, message list, reader, a
 * slide-in sidebar panel and a floating new-mail button. The constructor builds the widgets, then
 * the action host, the shortcuts and single keys, an application-wide key filter, the store
 * connections and the refresh timer. Each store change calls redraw, which refreshes every part
 * and ends in showBody. arrange runs on every resize and moves the sidebar between its fixed
 * column and the slide panel. In the narrow layout, m_reading decides whether the list or the
 * reader fills the body; row taps go through classifyTap to tell a double click from a single
 * open.
 */
#include "client/home/ui/mail_home.h"

#include "client/accounts/ui/account_actions.h"
#include "client/actions/message_actions.h"
#include "client/actions/message_state.h"
#include "client/base/async.h"
#include "client/base/message_facts.h"
#include "client/base/shown_text.h"
#include "client/base/vault_keys.h"
#include "client/compose/ui/compose_window.h"
#include "client/compose/ui/signature_dialog.h"
#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/folders/open_view.h"
#include "client/home/ui/home_action_host.h"
#include "client/home/ui/home_texts.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/notice_bar.h"
#include "client/home/ui/search_field.h"
#include "client/home/ui/sidebar.h"
#include "client/home/ui/slide_panel.h"
#include "client/home/ui/top_bar.h"
#include "client/later/later_times.h"
#include "client/later/ui/pick_later.h"
#include "client/notify/notifications.h"
#include "client/platform/platform.h"
#include "client/reader/open_message.h"
#include "client/reader/ui/reader.h"
#include "client/session/ui/sign_out_dialog.h"
#include "client/session/ui/switch_profile_dialog.h"
#include "client/store/mail_store.h"
#include "client/store/sync.h"
#include "client/theme/ui/theme.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"
#include "client/views/visible_memo.h"
#include "client/widgets/tab_order.h"
#include "client/window/message_windows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// A notice with the failure length, used for every error this screen reports.
Notice failureNotice(const QString& text) {
    Notice notice;
    notice.text = text;
    notice.length = NoticeLength::Failure;
    return notice;
}

} // namespace

// A second tap on the same id within MailHome::doubleClickMs is a double click and clears the
// record, so a third tap counts as a fresh open. Example: taps on message 7 at t and at t+200 are
// Open then DoubleClick when 200 is under the limit.
TapKind classifyTap(std::optional<LastTap>& lastTap, qint64 id, const QDateTime& now) {
    if (lastTap && lastTap->id == id && lastTap->at.msecsTo(now) < MailHome::doubleClickMs) {
        lastTap.reset();
        return TapKind::DoubleClick;
    }
    // Any other tap, on a different id or after the limit, becomes the reference for the next one.
    lastTap = LastTap{now, id};
    return TapKind::Open;
}

MailHome::MailHome(MailStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("mailHome"));
    setFocusPolicy(Qt::StrongFocus);
    buildWindow();
    // The host is created with make_shared because it calls weak_from_this, which needs shared
    // ownership.
    auto actions = std::make_shared<HomeActionHost>(m_store, m_notices);
    actions->setReconnect(
        [this](Record mailbox) { detach(m_accountActions->askReconnect(std::move(mailbox))); });
    // Snoozing asks for its time with the same choices as sending later.
    actions->setLaterTimes({[this](QString title) { return pickLater(window(), std::move(title)); },
                            [](const QDateTime& time) { return laterLabel(time); }});
    m_actions = std::move(actions);
    buildShortcuts();
    m_keys = singleKeys();
    // The filter is installed on the whole application, so single keys are seen whichever child
    // holds the focus; eventFilter keeps only keys aimed at this screen, and the destructor
    // removes the filter.
    qApp->installEventFilter(this);
    connect(&m_store, &MailStore::storeChanged, this, &MailHome::redraw);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MailHome::lifecycleChanged);

    // Polling is every 60 s when background checks are on and every 90 s otherwise.
    m_refreshTimer.setInterval(checksInBackground ? 60000 : 90000);
    connect(&m_refreshTimer, &QTimer::timeout, this, &MailHome::refreshTick);
    m_refreshTimer.start();
    detach(requestNotificationPermission());
    // The mail watch starts only with background checks enabled and a token present.
    if (checksInBackground && m_store.token)
        detach(m_store.watchForMail());
    listenToMessageWindows(m_store);
    // arrange runs before the first redraw so the layout-dependent parts exist before they are
    // refreshed.
    arrange(homeLayoutFor(width()));
    redraw();
    // Tab follows the screen from top left to bottom right. Queued, so it runs after every
    // part of the screen has rebuilt its controls for the same change, and once for all the
    // changes of one turn of the event loop.
    connect(&m_store, &MailStore::storeChanged, this, [this] {
        // The flag coalesces bursts: any number of store changes in one turn of the event loop
        // queue a single rebuild of the tab order.
        if (m_tabOrderQueued)
            return;
        m_tabOrderQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_tabOrderQueued = false;
                followLayoutInTabOrder(this);
            },
            Qt::QueuedConnection);
    });
    // The initial tab order is set directly, because no storeChanged has fired yet.
    followLayoutInTabOrder(this);
}

MailHome::~MailHome() {
    // The filter is removed first, so no key event reaches this widget while it is being
    // destroyed.
    qApp->removeEventFilter(this);
    m_refreshTimer.stop();
    // A pending search debounce is cancelled before the field is destroyed together with this
    // widget.
    if (m_search)
        m_search->cancelDebounce();
}

void MailHome::buildWindow() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_notices = new NoticeBar(this);
    // The notice callback holds a QPointer, so notices sent after the bar is destroyed are
    // dropped.
    m_accountActions = new AccountActions(
        m_store, this, [notices = QPointer<NoticeBar>(m_notices)](Notice notice) {
            if (notices)
                notices->showNotice(std::move(notice));
        });
    connect(m_accountActions, &AccountActions::signatureRequested, this,
            [this](const Record& mailbox) { openSignatureDialog(m_store, this, mailbox); });
    m_search = new SearchField(m_store, SearchFieldForm::Dark, this);
    connect(m_search, &SearchField::searchAllRequested, this, &MailHome::searchAll);
    m_topBar = new TopBar(m_store, m_search,
                          {[this] { m_slide->open(); }, [this] { detach(signOut()); },
                           [this] { m_accountActions->accounts(); }},
                          this);
    column->addWidget(m_topBar);
    column->addWidget(m_banner = buildBanner());
    column->addWidget(m_strip = buildNoticeStrip());

    m_body = new QWidget(this);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebarColumn = new QWidget(m_body);
    // The sidebar column has a fixed width and is shown only in the wide layout; arrange moves the
    // sidebar out of it otherwise.
    m_sidebarColumn->setFixedWidth(wideSidebarWidth);
    new QVBoxLayout(m_sidebarColumn);
    m_sidebarColumn->layout()->setContentsMargins(0, 0, 0, 0);
    m_sidebar = new Sidebar(m_store,
                            {[this](const View& view) { pick(view); }, [this] { compose(); },
                             [this] { detach(m_accountActions->addAccount()); },
                             [this] { m_accountActions->editGroups(); }},
                            m_sidebarColumn);
    m_sidebarColumn->layout()->addWidget(m_sidebar);
    row->addWidget(m_sidebarColumn);
    row->addWidget(m_sidebarDivider = makeDivider(Qt::Vertical, m_body));

    RowHandlers rows;
    rows.open = [this](const Record& message) { tapRow(message); };
    rows.act = [this](const Record& message, RowAction action) {
        // A message without an id is acted on as id 0.
        const qint64 id = message.integer("id").value_or(0);
        switch (action) {
        case RowAction::Archive:
            detach(act(m_store, m_actions, message, MessageAction::Archive));
            break;
        case RowAction::Delete:
            detach(act(m_store, m_actions, message, MessageAction::Delete));
            break;
        case RowAction::ToggleRead: {
            StateChange change;
            // isRead is set to the message's current unread state, so an unread message becomes
            // read and a read one unread.
            change.isRead = isUnread(message);
            detach(setMessageState(m_store, id, change));
            break;
        }
        case RowAction::ToggleFlag: {
            StateChange change;
            change.flagged = !isFlagged(message);
            detach(setMessageState(m_store, id, change));
            break;
        }
        }
    };
    rows.openDraft = [this](const Record& draft) { compose(draft); };
    rows.searchAll = [this] { searchAll(); };
    rows.loadMore = [this] { detach(LiveFolders::loadMoreLive(m_store)); };
    m_list = new MessageListPane(m_store, rows, m_body);
    row->addWidget(m_list);
    row->addWidget(m_readerDivider = makeDivider(Qt::Vertical, m_body));
    m_reader = new Reader(m_store, m_body);
    row->addWidget(m_reader, 1);
    column->addWidget(m_body, 1);

    m_slide = new SlidePanel(slideInSidebarWidth, this);
    // The icon colour follows the theme; the button stays hidden until showBody shows it in the
    // narrow layout.
    m_newMailButton =
        new QPushButton(makeIcon(Icon::Edit, themeColor(isDark() ? 0xFF04262A : 0xFFFFFFFF)),
                        shownText(texts::newMail), this);
    setButtonKind(m_newMailButton, ButtonKind::Filled);
    m_newMailButton->setObjectName(QStringLiteral("floatingNewMail"));
    m_newMailButton->setFixedHeight(44);
    connect(m_newMailButton, &QPushButton::clicked, this, [this] { compose(); });
    m_newMailButton->hide();
    // The notice bar is raised above the later-created floating button, so notices are never
    // covered by it.
    m_notices->raise();
}

QWidget* MailHome::buildBanner() {
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("legacyBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setStyleSheet(QStringLiteral("#legacyBanner { background: %1; }")
                              .arg(themeColor(tarnwick::palette().brandTint).name()));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 6, 12, 6);
    auto* icon = new QLabel(banner);
    icon->setPixmap(iconPixmap(Icon::Info, themeColor(brand()), 18, devicePixelRatioF()));
    auto* text = new QLabel(banner);
    text->setObjectName(QStringLiteral("legacyText"));
    text->setWordWrap(true);
    text->setFont(uiFont(13));
    // The button asks for confirmation before switching, and failures of the switch come back as
    // failure notices while the bar still exists.
    auto* button = new QPushButton(tr("Switch to %1").arg(origins::productionHost()), banner);
    setButtonKind(button, ButtonKind::Text);
    connect(button, &QPushButton::clicked, this, [this] {
        QPointer<NoticeBar> notices = m_notices;
        detach(confirmSwitchToProduction(this, m_store, [notices](const QString& text) {
            if (notices)
                notices->showNotice(failureNotice(text));
        }));
    });
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(button);
    banner->hide();
    return banner;
}

QWidget* MailHome::buildNoticeStrip() {
    const Palette& colours = tarnwick::palette();
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("noticeStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#noticeStrip { background: %1; border-bottom: 1px solid "
                                        "%2; } #noticeStrip QLabel { color: %3; }")
                             .arg(themeColor(colours.noticeBack).name(),
                                  themeColor(colours.noticeLine).name(),
                                  themeColor(colours.noticeInk).name()));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    auto* icon = new QLabel(strip);
    icon->setPixmap(
        iconPixmap(Icon::Info, themeColor(colours.noticeIcon), 16, devicePixelRatioF()));
    m_stripText = new QLabel(strip);
    m_stripText->setFont(uiFont(12.5));
    m_stripText->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_stripText, 1);
    strip->hide();
    return strip;
}

void MailHome::arrange(HomeLayout layout) {
    // With the layout unchanged, only the list width is updated: resizing a wide window from 1100
    // to 1300 moves the list from 330 to 390.
    if (m_arranged && layout == m_layout) {
        if (layout != HomeLayout::Narrow)
            m_list->setFixedWidth(listWidthFor(width()));
        return;
    }
    m_arranged = true;
    m_layout = layout;
    m_topBar->setLayoutKind(layout);
    if (layout == HomeLayout::Narrow) {
        // The narrow top bar has no search field, so the field moves into the list pane in its
        // light form.
        m_search->setForm(SearchFieldForm::Light);
        m_list->setCompactSearch(m_search);
    } else {
        m_list->setCompactSearch(nullptr);
    }
    if (layout == HomeLayout::Wide) {
        m_slide->close();
        // Adding the sidebar back to the column's layout takes it out of the slide panel and
        // places it in the column.
        m_sidebarColumn->layout()->addWidget(m_sidebar);
        m_sidebar->show();
    } else {
        m_slide->setContent(m_sidebar);
    }
    m_sidebarColumn->setVisible(layout == HomeLayout::Wide);
    m_sidebarDivider->setVisible(layout == HomeLayout::Wide);
    if (layout == HomeLayout::Narrow) {
        // In the narrow layout the list's fixed width is lifted so it fills the body.
        m_list->setMinimumWidth(0);
        m_list->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_list->setFixedWidth(listWidthFor(width()));
    }
    // The reader's hooks are rebuilt on every layout change; onBack is set only in the narrow
    // layout, where the reader covers the list.
    ReaderHooks hooks;
    hooks.onAction = [this](MessageAction action) { respond(action); };
    hooks.onFindMailWith = [this](const QString& text) { findMailWith(text); };
    hooks.showNotice = [this](const Notice& notice) { m_notices->showNotice(notice); };
    hooks.onCompose = [this](const Record& preset) { compose(std::nullopt, preset); };
    if (layout == HomeLayout::Narrow)
        hooks.onBack = [this] {
            m_reading = false;
            showBody();
        };
    m_reader->setHooks(hooks);
    showBody();
}

void MailHome::showBody() {
    const bool narrow = m_layout == HomeLayout::Narrow;
    // The reader replaces the list only when the layout is narrow, a message is being read and one
    // is selected; losing the selection brings the list back.
    const bool readerInstead = narrow && m_reading && selected(m_store).has_value();
    m_list->setVisible(!readerInstead);
    m_reader->setVisible(!narrow || readerInstead);
    m_readerDivider->setVisible(!narrow);
    // Narrow windows have no sidebar button: a floating one sits at the bottom right.
    const bool floating = narrow && !m_reading;
    m_newMailButton->setVisible(floating);
    if (floating) {
        constexpr int margin = 16;
        m_newMailButton->adjustSize();
        // The button is outside every layout, so it is placed by hand 16 pixels from the
        // bottom-right corner, and resizeEvent calls showBody again to keep it there.
        m_newMailButton->move(width() - m_newMailButton->width() - margin,
                              height() - m_newMailButton->height() - margin);
        m_newMailButton->raise();
        m_notices->raise();
    }
}

void MailHome::compose(std::optional<Record> draft, std::optional<Record> preset) {
    openCompose(m_store, this, std::move(draft), std::move(preset));
}

void MailHome::redraw() {
    // The accounts are registered before the parts refresh.
    registerAccounts(m_store.boxes);
    m_topBar->refresh();
    m_sidebar->refresh();
    m_list->refresh();
    const bool legacy = m_store.isLegacyServer();
    m_banner->setVisible(legacy);
    if (legacy) {
        // The banner's text label is found by the object name given to it in buildBanner.
        m_banner->findChild<QLabel*>(QStringLiteral("legacyText"))
            ->setText(tr("This app is still using %1.").arg(m_store.server));
    }
    // The strip is shown only while the store has a status message.
    m_strip->setVisible(!m_store.statusMessage.isEmpty());
    m_stripText->setText(shownText(m_store.statusMessage));
    showBody();
}

void MailHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(homeLayoutFor(width()));
    showBody(); // keeps the floating button in its corner
}

void MailHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keys reach the home screen without a click first.
    if (!focusWidget())
        m_list->view()->setFocus();
}

bool MailHome::sidebarOpen() const {
    return m_slide->isOpen();
}
QString MailHome::noticeStripText() const {
    return m_strip->isHidden() ? QString() : m_stripText->text();
}
int MailHome::listWidth() const {
    return m_list->width();
}

void MailHome::pick(const View& view) {
    // The folder is chosen at once and its server view is opened in the background; the list then
    // scrolls to the top, the reader gives way to the list, and the slide panel closes.
    chooseFolder(m_store, view);
    detach(LiveFolders::openServerView(m_store, view)); // Archive, Junk, Trash, server folders
    m_list->scrollToTop();
    m_reading = false;
    m_slide->close();
    showBody();
}

void MailHome::findMailWith(const QString& text) {
    if (m_search)
        m_search->cancelDebounce();
    // The text is put into the field and searched, then the search is widened to all folders,
    // which searchAll skips for fewer than two characters.
    m_search->setText(text);
    search(m_store, text);
    m_reading = false;
    showBody();
    searchAll();
}

void MailHome::searchAll() {
    // The trimmed query must have at least two characters: " a " trims to "a" and is not searched.
    if (m_store.query.trimmed().size() < 2)
        return;
    m_search->clearFocus();
    detach(LiveFolders::searchEverywhere(m_store));
}

void MailHome::moveSelection(int step) {
    // The local Drafts view ignores the arrow keys.
    if (m_store.folder.kind == ViewKind::Drafts)
        return;
    const std::shared_ptr<const RecordList> shown = visibleNow(m_store);
    const RecordList& visible = *shown;
    if (visible.empty())
        return;
    int position = -1;
    // With no selection, or a selection that is not visible, position stays -1 and the first row
    // opens. Otherwise the step is clamped: Up on row 0 stays on row 0, and Down on the last row
    // stays there.
    for (size_t i = 0; m_store.selectedId && i < visible.size(); ++i) {
        if (visible[i].integer("id") == m_store.selectedId) {
            position = int(i);
            break;
        }
    }
    const int last = int(visible.size()) - 1;
    const int target = position < 0 ? 0 : std::clamp(position + step, 0, last);
    // A row without an id is not opened.
    if (auto id = visible[size_t(target)].integer("id"))
        detach(openMessage(m_store, *id));
}

void MailHome::tapRow(const Record& message) {
    const qint64 id = message.integer("id").value_or(0);
    // On a double click the message opens in its own window, and the reader state is not changed;
    // the first tap has already opened the message in the reader.
    if (classifyTap(m_lastTap, id, now()) == TapKind::DoubleClick) {
        detach(openInWindow(id));
        return;
    }
    detach(openMessage(m_store, id));
    m_reading = true;
    showBody();
}

QCoro::Task<> MailHome::openInWindow(qint64 id) {
    // The notice bar is held in a QPointer before the await, because the screen may be gone when
    // the await resumes.
    QPointer<NoticeBar> notices = m_notices;
    try {
        co_await MessageWindows::openInWindow(m_store, id);
    } catch (...) {
        if (notices)
            notices->showNotice(failureNotice(tr("Could not open the message in a window.")));
    }
}

QCoro::Task<> MailHome::signOut() {
    QPointer<NoticeBar> notices = m_notices;
    try {
        co_await confirmSignOut(m_store, this);
    } catch (const std::exception& failure) {
        if (notices)
            notices->showNotice(failureNotice(noticeText(failure)));
    }
}

void MailHome::respond(MessageAction action) {
    tarnwick::respond(m_store, m_actions, action);
}

void MailHome::lifecycleChanged(Qt::ApplicationState state) {
    const bool resumed = state == Qt::ApplicationActive;
    // The store refreshes only when the app moves into the active state, not on repeated active
    // signals.
    if (resumed && !m_foreground)
        detach(m_store.refreshIfReady());
    m_foreground = resumed;
}

void MailHome::refreshTick() {
    // A tick refreshes only when the screen is visible, and only in the foreground unless
    // background checks are on.
    if ((m_foreground || checksInBackground) && isVisible())
        detach(m_store.refreshIfReady());
}

bool MailHome::eventFilter(QObject* watched, QEvent* event) {
    // Events other than key presses on widgets go to the base class as usual.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* target = static_cast<QWidget*>(watched);
    // Key presses aimed at widgets outside this screen, such as dialogs or message windows, are
    // left untouched.
    if (target != this && !isAncestorOf(target))
        return false;
    // Returning true from messageKey consumes the key, so the focused widget never sees it.
    return messageKey(static_cast<QKeyEvent*>(event), m_keys);
}

} // namespace tarnwick
