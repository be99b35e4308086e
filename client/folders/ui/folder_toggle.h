#pragma once

#include "client/base/record.h"

#include <QWidget>

class QToolButton;

namespace tarnwick {

class BusySpinner;
class MailStore;

// The control at the right of a mailbox's sidebar row that shows or hides its server
// folders: a spinner while the list loads, else an arrow up (shown) or down (hidden). It
// follows the store by itself, so the row around it need not be rebuilt.
class FolderToggle : public QWidget {
    Q_OBJECT
public:
    FolderToggle(MailStore& store, QString address, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }
    bool isLoading() const;

private:
    void refresh();
    std::optional<Record> mailbox() const;

    MailStore& m_store;
    QString m_address;
    QToolButton* m_button;
    BusySpinner* m_spinner;
};

} // namespace tarnwick
