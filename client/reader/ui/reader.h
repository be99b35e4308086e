#pragma once

#include "client/actions/action_host.h"
#include "client/base/record.h"
#include "client/reader/ui/toolbar_plan.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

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
    // Reply, Reply all and Forward are offered; false where no compose window can open.
    bool offersResponses = true;
};

// The reader pane: the selected message with its toolbar, header, attachments, conversation
// and body. It holds no mail of its own: on every store notification each part is compared
// with what it shows and redrawn only when its inputs changed, so the body keeps its scroll
// position and selection. It acts through the hosting screen's hooks or the store's
// operations.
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
    // One part of the page: its widget and the inputs it was drawn from.
    struct Part {
        QPointer<QWidget> widget;
        QString inputs;
    };

    void follow();
    void showEmptyState();
    void showPage(const Record& message);
    void updateToolbar(const Record& message, qint64 id);
    void updateBody(const Record& message);
    void updatePart(Part& part, const QString& inputs, const std::function<QWidget*()>& build);
    void fillToolbar(const ToolbarPlan& plan, qint64 id);
    QWidget* buildRestrictedNotice(const Record& message);
    QWidget* buildHeader(const Record& message);
    QWidget* buildConversation(const Record& message);
    QString restrictedAddress(const Record& message) const;
    QString headerInputs(const Record& message) const;
    QString conversationInputs(const Record& message) const;
    QString assistanceInputs(const Record& message) const;
    void updateAssistance(const Record& message);
    void runState(qint64 id, StateAction state);
    void showMore(QWidget* anchor, const QList<ToolEntry>& entries, qint64 id);
    QWidget* toolButton(const ToolEntry& entry, bool showLabel, qint64 id, QWidget* bar);
    void copyAddress(const QString& address);
    int windowWidth() const;

    MailStore& m_store;
    ReaderHooks m_hooks;
    QPointer<QWidget> m_emptyState;
    QPointer<QWidget> m_page;
    QVBoxLayout* m_column = nullptr; // the page's parts, top to bottom
    QPointer<QWidget> m_toolbar;     // stays; its controls change with the plan
    std::optional<ToolbarPlan> m_toolbarPlan;
    Part m_notice;
    Part m_header;
    Part m_summary;     // the summary bar under the header, for synchronised mail
    Part m_translation; // the translated message, in place of the body while shown
    Part m_conversation;
    QPointer<MessageBody> m_body;
    QPointer<QWidget> m_attachmentBar;
    std::optional<qint64> m_shownId;
    bool m_conversationExpanded = false;
    std::optional<WidthClass> m_widthClass;
    bool m_wideHeader = true;
};

} // namespace tarnwick
