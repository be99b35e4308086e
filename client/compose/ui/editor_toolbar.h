#pragma once

#include <QWidget>

class QTextEdit;

namespace tarnwick {

// The formatting toolbar of the message editor, in three groups: undo, redo, bold, italic,
// underline, strikethrough and clear formatting; numbered and bulleted lists; link.
class EditorToolbar : public QWidget {
    Q_OBJECT
public:
    EditorToolbar(QTextEdit* editor, QWidget* parent);

private:
    void toggleList(bool numbered);
    void clearFormatting();
    void addLink();

    QTextEdit* m_editor;
};

} // namespace tarnwick
