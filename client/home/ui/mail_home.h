#pragma once

#include "client/actions/message_action.h"
#include "client/base/record.h"
#include "client/base/view.h"
#include "client/home/ui/home_layout.h"
#include "client/home/ui/keyboard.h"
#include "client/home/ui/search_field.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

class TestMailHome;

namespace tarnwick {

class AccountActions;
class ActionHost;
class MailStore;
class MessageListPane;
class NoticeBar;
class Reader;
class Sidebar;
class SlidePanel;
class TopBar;

// The time and message of the last tap on a row, to tell a double click.
struct LastTap {
    QDateTime at;
    qint64 id = 0;
};

// What a tap on a row is: a plain open, or the second tap of a double click (same row,
// less than 400 ms after the first).
enum class TapKind { Open, DoubleClick };
TapKind classifyTap(std::optional<LastTap>& lastTap, qint64 id, const QDateTime& now);

// The home screen of a signed-in user: top bar, sidebar, message list and reader, arranged
// by the window's width; window-wide keys; the periodic refresh.
class MailHome : public QWidget {
    Q_OBJECT
public:
    explicit MailHome(MailStore& store, QWidget* parent = nullptr);
    ~MailHome() override;

    // True on the desktop: the window keeps checking for mail while in the background.
    static constexpr bool checksInBackground = true;
    static constexpr int doubleClickMs = 400;

    // The reader's search for all mail with a person.
    void findMailWith(const QString& text);
    // Opens the compose window over the home screen: a new message, a draft to continue, or
    // a preset of starting values.
    void compose(std::optional<Record> draft = std::nullopt,
                 std::optional<Record> preset = std::nullopt);

    HomeLayout layoutKind() const { return m_layout; }
    bool reading() const { return m_reading; }
    MessageListPane* listPane() const { return m_list; }
    Sidebar* sidebar() const { return m_sidebar; }
    SearchField* searchField() const { return m_search; }
    NoticeBar* notices() const { return m_notices; }
    TopBar* topBar() const { return m_topBar; }
    AccountActions* accountActions() const { return m_accountActions; }
    bool sidebarOpen() const;
    QString noticeStripText() const;
    int listWidth() const;
    QTimer& refreshTimer() { return m_refreshTimer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ::TestMailHome; // its tests reach these directly

    // The sidebar's way to change view.
    void pick(const View& view);
    // Hands the search text to the search in all folders.
    void searchAll();
    // Opens the next (1) or previous (-1) message of the view.
    void moveSelection(int step);

    void buildWindow();
    QWidget* buildBanner();
    QWidget* buildNoticeStrip();
    void buildShortcuts();
    KeyBindings singleKeys();
    void arrange(HomeLayout layout);
    void redraw();
    void showBody();
    void tapRow(const Record& message);
    // Opens the message in a window of its own; a failure shows as a notice.
    QCoro::Task<> openInWindow(qint64 id);
    void respond(MessageAction action);
    QCoro::Task<> signOut();
    void lifecycleChanged(Qt::ApplicationState state);
    void refreshTick();

    MailStore& m_store;
    std::shared_ptr<ActionHost> m_actions;
    AccountActions* m_accountActions = nullptr;
    HomeLayout m_layout = HomeLayout::Wide;
    bool m_arranged = false;

    // The home screen's own state
    bool m_reading = false;
    std::optional<LastTap> m_lastTap;
    bool m_foreground = true;
    QTimer m_refreshTimer;
    bool m_tabOrderQueued = false; // the tab order is to follow the screen again

    TopBar* m_topBar = nullptr;
    QPointer<SearchField> m_search;
    QWidget* m_banner = nullptr;
    QWidget* m_strip = nullptr;
    QLabel* m_stripText = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_sidebarColumn = nullptr;
    QWidget* m_sidebarDivider = nullptr;
    QWidget* m_readerDivider = nullptr;
    Sidebar* m_sidebar = nullptr;
    SlidePanel* m_slide = nullptr;
    MessageListPane* m_list = nullptr;
    Reader* m_reader = nullptr;
    QPushButton* m_newMailButton = nullptr;
    NoticeBar* m_notices = nullptr;
    KeyBindings m_keys;
};

} // namespace tarnwick
