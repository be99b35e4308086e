#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QFrame>

#include <optional>

class QPushButton;
class QToolButton;

namespace tarnwick {

class MailStore;
class ElidingLabel;

// The bar under the message header: the summary of the message (or of its translation while
// that is shown), folded to one line or in full, with "Summarize" for mail worth it and the
// translate control. It is built from the message's keys each time the reader redraws.
class Summary : public QFrame {
    Q_OBJECT
public:
    Summary(MailStore& store, Record message, QWidget* parent);

    QString headline() const;
    QPushButton* summarizeButton() const { return m_summarize; }
    QPushButton* translateButton() const { return m_translate; }
    QToolButton* languagesButton() const { return m_languages; }
    QToolButton* foldButton() const { return m_fold; }
    // The menu languages: the default first, then the other favourites.
    QStringList menuLanguages() const;
    // What choosing a menu entry does: a language name, or one of the two internal values.
    void chooseMenuEntry(const QString& value);
    static const QString otherLanguage; // "Other language…"
    static const QString setDefault;    // "Set default language…"

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeTranslateButton();
    QString translateLabel() const;

    MailStore& m_store;
    Record m_message;
    qint64 m_id;
    ElidingLabel* m_headline = nullptr;
    QPushButton* m_summarize = nullptr;
    QPushButton* m_translate = nullptr;
    QToolButton* m_languages = nullptr;
    QToolButton* m_fold = nullptr;
};

// Translates the message into `language`, or into the default one when none is given; with
// no default, asks for one first and keeps it as the default and a favourite.
QCoro::Task<> translateMessage(QWidget* window, MailStore& store, qint64 id,
                               std::optional<QString> language);

} // namespace tarnwick
