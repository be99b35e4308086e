#pragma once

#include "client/compose/contacts.h"

#include <QLineEdit>
#include <QPointer>

#include <vector>

class QListWidget;

namespace tarnwick {

class MailStore;

// An address field that suggests contacts for the address being typed, in a floating list
// under the field. Down and Up move the highlight, Enter or Tab take the highlighted contact,
// Escape closes the list; a click takes a row. Taking a contact replaces the address being
// typed with it and a ", " ready for the next one.
class AddressInput : public QLineEdit {
    Q_OBJECT
public:
    AddressInput(MailStore& store, QWidget* parent);
    ~AddressInput() override;

    // The address being typed: the text after the last comma or semicolon, without leading
    // white space.
    static QString current(const QString& text);

    // Takes the focus the first time the field is shown.
    void setAutofocus(bool autofocus) { m_autofocus = autofocus; }

    const std::vector<Contact>& suggestions() const { return m_suggestions; }
    bool suggestionsShown() const;
    // Puts the contact in place of the address being typed.
    void choose(const Contact& contact);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void suggest();
    void showList();
    void hideList();
    void moveHighlight(int step);
    bool chooseHighlighted();

    MailStore& m_store;
    QString m_text; // the whole text at the last edit
    std::vector<Contact> m_suggestions;
    QPointer<QListWidget> m_list; // floats over the window, made when first needed
    bool m_autofocus = false;
    bool m_shownOnce = false;
};

} // namespace tarnwick
