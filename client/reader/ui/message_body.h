#pragma once

#include <QTextEdit>

#include <optional>

namespace tarnwick {

// The body of a message. The desktop build has no embedded HTML view, so it shows the plain
// text, selectable; it still builds the locked-down page so that a build with an HTML view
// shows that instead without other changes.
class MessageBody : public QTextEdit {
    Q_OBJECT
public:
    MessageBody(std::optional<QString> html, QString body, QWidget* parent);

    // Takes new contents; the page is built again only when they differ.
    void setContents(std::optional<QString> html, QString body);

    // The page last produced.
    const std::optional<QString>& lastDocument() const { return m_lastDocument; }

private:
    QString htmlDocument() const;
    bool darkPage() const;
    void load();
    void showText();

    std::optional<QString> m_html;
    QString m_body;
    std::optional<QString> m_lastDocument;
};

} // namespace tarnwick
