// The compose window's signature follows the From mailbox.
#include "client/compose/ui/compose_window.h"

#include "client/compose/signatures.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace tarnwick {

// Swaps the block the window put in for the new mailbox's one. A block the user has edited
// is no longer found and stays as it is; a continued draft never gains a signature.
void Compose::swapSignature(const QString& mailboxId) {
    const QString block = signatureBlock(Signatures::signatureFor(m_store, mailboxId));
    if (block == m_signature)
        return;
    QTextDocument* document = m_editor->document();
    const QString plain = document->toPlainText();
    QTextCursor cursor(document);
    if (!m_signature.isEmpty()) {
        const qsizetype at = plain.indexOf(m_signature);
        if (at < 0)
            return;
        cursor.setPosition(int(at));
        cursor.setPosition(int(at + m_signature.size()), QTextCursor::KeepAnchor);
        cursor.insertText(block);
        m_signature = block;
        return;
    }
    if (block.isEmpty() || m_continuesDraft)
        return;
    if (plain.startsWith(QStringLiteral("\n\n"))) {
        cursor.setPosition(2);
        cursor.insertText(block + u'\n');
    } else {
        cursor.setPosition(0);
        cursor.insertText(QStringLiteral("\n\n") + block + u'\n');
    }
    m_signature = block;
}

} // namespace tarnwick
