/*
 * A row of editing buttons that act on one QTextEdit. Undo and Redo follow the editor's
 * availability signals. Character styles share one toggle helper, and the usual key combinations
 * click the same buttons. Lists and links work through the editor's QTextCursor. No button takes
 * focus, and each action hands focus back to the editor, so typing carries on at the cursor.
 */
#include "client/compose/ui/editor_toolbar.h"

#include "client/compose/ui/compose_icons.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/tool_button.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

namespace tarnwick {
namespace {

using CharChange = void (*)(QTextCharFormat&, bool on);

} // namespace

EditorToolbar::EditorToolbar(QTextEdit* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("editorToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(2);
    auto button = [&](Icon icon, const QString& label, auto action) {
        auto* made = new ToolButton(icon, label, LabelShown::TooltipOnly, sub(), this);
        // Buttons create their own widgets, parented to the toolbar, and are added to the row in
        // the order they are made.
        made->setFocusPolicy(Qt::NoFocus); // the cursor stays in the text
        connect(made, &QToolButton::clicked, this, action);
        row->addWidget(made);
        return made;
    };
    // A character format toggled on the selection, or on what is typed next.
    auto toggle = [this](CharChange change, auto isOn) {
        // The style is judged by the format at the cursor and then flipped. mergeCurrentCharFormat
        // applies it to the selection, or to text typed next when nothing is selected. A semibold
        // selection counts as bold, since its weight is above Normal, so pressing Bold sets it to
        // Normal.
        return [this, change, isOn] {
            QTextCharFormat format;
            change(format, !isOn(m_editor->currentCharFormat()));
            m_editor->mergeCurrentCharFormat(format);
            m_editor->setFocus();
        };
    };

    auto* undo = button(compose_icons::undo, tr("Undo"), [this] { m_editor->undo(); });
    auto* redo = button(compose_icons::redo, tr("Redo"), [this] { m_editor->redo(); });
    // Both start disabled, because the editor only emits availability when it changes.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(m_editor, &QTextEdit::undoAvailable, undo, &QWidget::setEnabled);
    connect(m_editor, &QTextEdit::redoAvailable, redo, &QWidget::setEnabled);
    auto* bold =
        button(compose_icons::bold, tr("Bold"),
               toggle([](QTextCharFormat& f,
                         bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); },
                      [](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; }));
    auto* italic = button(compose_icons::italic, tr("Italic"),
                          toggle([](QTextCharFormat& f, bool on) { f.setFontItalic(on); },
                                 [](const QTextCharFormat& f) { return f.fontItalic(); }));
    auto* underline = button(compose_icons::underline, tr("Underline"),
                             toggle([](QTextCharFormat& f, bool on) { f.setFontUnderline(on); },
                                    [](const QTextCharFormat& f) { return f.fontUnderline(); }));
    button(compose_icons::strikethrough, tr("Strikethrough"),
           toggle([](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); },
                  [](const QTextCharFormat& f) { return f.fontStrikeOut(); }));
    button(compose_icons::clearFormatting, tr("Clear formatting"), [this] { clearFormatting(); });
    // The usual keys for the usual styles, while the cursor is in the text.
    for (auto [made, keys] :
         {std::pair{bold, QKeySequence::Bold}, std::pair{italic, QKeySequence::Italic},
          std::pair{underline, QKeySequence::Underline}}) {
        // WidgetShortcut limits the keys to the editor itself. Clicking the button sends
        // keystrokes through the same toggle as a press.
        auto* shortcut = new QShortcut(keys, m_editor);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, made, &QToolButton::click);
    }
    row->addWidget(new ToolDivider(this));
    button(compose_icons::numberedList, tr("Numbered list"), [this] { toggleList(true); });
    button(compose_icons::bulletedList, tr("Bulleted list"), [this] { toggleList(false); });
    row->addWidget(new ToolDivider(this));
    button(compose_icons::link, tr("Link"), [this] { addLink(); });
    row->addStretch(1);
}

void EditorToolbar::toggleList(bool numbered) {
    const QTextListFormat::Style style =
        numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    QTextCursor cursor = m_editor->textCursor();
    QTextList* list = cursor.currentList();
    // Pressing the style the list already has takes the selected paragraphs out of it. Pressing
    // the other style restyles the whole list, items outside the selection included.
    if (list && list->format().style() == style) {
        // Pressed again: the paragraphs leave the list.
        QTextBlock block = m_editor->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = m_editor->document()->findBlock(cursor.selectionEnd());
        // Walks from the block at the selection start to the block at its end. Each block is
        // dropped from its list and its indent reset to zero, so it does not stay indented as
        // plain text.
        for (; block.isValid(); block = block.next()) {
            if (QTextList* owner = block.textList())
                owner->remove(block);
            QTextCursor each(block);
            QTextBlockFormat plain = block.blockFormat();
            plain.setIndent(0);
            each.setBlockFormat(plain);
            if (block == last)
                break;
        }
    } else if (list) {
        QTextListFormat format = list->format();
        format.setStyle(style);
        list->setFormat(format);
    } else {
        cursor.createList(style);
    }
    m_editor->setFocus();
}

void EditorToolbar::clearFormatting() {
    QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat plain;
    // A selection is reset to a plain format. The current format is cleared in every case, so text
    // typed next is plain too.
    if (cursor.hasSelection())
        cursor.setCharFormat(plain);
    m_editor->setCurrentCharFormat(plain);
    m_editor->setFocus();
}

void EditorToolbar::addLink() {
    QTextCursor cursor = m_editor->textCursor();
    bool accepted = false;
    const QString address =
        QInputDialog::getText(this, tr("Link"), tr("Web address"), QLineEdit::Normal,
                              QStringLiteral("https://"), &accepted)
            .trimmed();
    if (!accepted || address.isEmpty() || address == QStringLiteral("https://"))
        return;
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(address);
    format.setFontUnderline(true);
    format.setForeground(themeColor(brand()));
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
    } else {
        // With no selection, the address itself becomes the link text. The current format is then
        // reset, so text typed next is not part of the link.
        cursor.insertText(address, format);
        m_editor->setCurrentCharFormat(QTextCharFormat());
    }
    m_editor->setFocus();
}

} // namespace tarnwick
