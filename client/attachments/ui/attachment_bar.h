#pragma once

#include "client/actions/action_host.h"
#include "client/base/record.h"

#include <QWidget>

#include <functional>

class TestReader;

namespace tarnwick {

class MailStore;

// The attachments of the message under the reader's header. It asks for the list once shown,
// and opens a file's link in the browser while the list's links are fresh; an older list is
// fetched again first.
class AttachmentBar : public QWidget {
    Q_OBJECT
public:
    AttachmentBar(MailStore& store, Record message, std::function<void(const Notice&)> showNotice,
                  QWidget* parent);

private:
    friend class ::TestReader; // its tests reach these directly

    // Opens one attachment record.
    QCoro::Task<> open(Record attachment);
    void redraw();
    void clear();
    void showLoading();
    void showFailed();
    void showList(const RecordList& attachments);

    MailStore& m_store;
    Record m_message;
    std::function<void(const Notice&)> m_showNotice;
    QString m_shown;
};

} // namespace tarnwick
