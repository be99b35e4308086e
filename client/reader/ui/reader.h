#pragma once

#include "client/actions/action_host.h"
#include "client/base/record.h"
#include "client/reader/ui/toolbar_plan.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarnwick {

class MailStore;
class MessageBody;
class AttachmentBar;

// What the screen that shows the reader gives it.
struct ReaderHooks {
    // Carries out an action on the selected message.
    std::function<void(MessageAction)> onAction;
    // Returns to the list; given when the reader replaces the list in a narrow window.
    std::function<void()> onBack;
    // Searches the mail for an address; absent in message windows.
    std::function<void(const QString&)> onFindMailWith;
    // Opens the compose window with a preset (a draft-shaped record without "id").
    std::function<void(const Record&)> onCompose;
    // Shows a brief notice at the bottom of the window.
    std::function<void(const Notice&)> showNotice;
    ReaderPlace place = ReaderPlace::Pane;
};

// The reader pane: the selected message with its toolbar, header, attachments, conversation
// and body. It holds no mail of its own: it is rebuilt from the store whenever the store
// changes, and acts through the hosting screen's hooks or the store's operations.
class Reader : public QWidget {
    Q_OBJECT
public:
    Reader(MailStore& store, QWidget* parent);

    void setHooks(ReaderHooks hooks);

    // Opens the compose window on a new message to `address` from the selected message's
    // mailbox.
    void onRespondTo(const QString& address);

    // The message shown: the selection, except in the "Drafts" view.
    std::optional<Record> shownMessage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildEmptyState();
    QWidget* buildPage(const Record& message);
    QWidget* buildToolbar(const Record& message);
    QWidget* buildRestrictedNotice(const Record& message);
    QWidget* buildHeader(const Record& message);
    void runState(const Record& message, StateAction state);
    void showMore(QWidget* anchor, const QList<ToolEntry>& entries, const Record& message);
    QWidget* toolButton(const ToolEntry& entry, bool showLabel, const Record& message);
    void copyAddress(const QString& address);
    int windowWidth() const;

    MailStore& m_store;
    ReaderHooks m_hooks;
    QPointer<QWidget> m_page;
    QPointer<MessageBody> m_body;
    QPointer<QWidget> m_attachmentBar;
    std::optional<qint64> m_shownId;
    bool m_conversationExpanded = false;
    std::optional<WidthClass> m_widthClass;
    bool m_wideHeader = true;
};

} // namespace tarnwick
