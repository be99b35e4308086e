/*
 * Stands in for the hosting screen in tests by storing every request the message actions make,
 * such as notices, reconnect prompts, rule edits, compose and snooze calls, in public lists that a
 * test reads afterwards. Folder picking waits for the offered folder list and then answers with
 * the choice the test preset.
 */
#pragma once

#include "client/actions/action_host.h"
#include "tests/support/await.h"

#include <QList>

namespace tarnwick::testing {

// A hosting screen that records what the message actions ask of it.
class RecordingHost : public ActionHost {
public:
    QList<Notice> notices;
    QList<Record> reconnects;
    QList<Record> rules;
    QList<QPair<QString, qint64>> composed; // action and message id
    QList<QPair<QString, qint64>> snoozed;
    std::optional<Record> folderToPick;
    std::exception_ptr folderFailure;

    void showNotice(Notice notice) override { notices << std::move(notice); }
    void askReconnect(Record mailbox) override { reconnects << mailbox; }
    // Keeps the awaited folders in offeredFolders. If loading them throws, the exception is stored
    // in folderFailure and no folder is chosen, so the failure never reaches the action that
    // asked.
    QCoro::Task<std::optional<Record>> pickFolder(QCoro::Task<RecordList> folders) override {
        try {
            offeredFolders = co_await std::move(folders);
        } catch (...) {
            folderFailure = std::current_exception();
            co_return std::nullopt;
        }
        co_return folderToPick;
    }
    RecordList offeredFolders;
    void editRule(Record rule) override { rules << rule; }
    void snoozeMessage(Record message, MessageAction action) override {
        // A message without an integer id is recorded as 0.
        snoozed << qMakePair(nameOf(action), message.integer("id").value_or(0));
    }
    void compose(Record message, MessageAction action) override {
        composed << qMakePair(nameOf(action), message.integer("id").value_or(0));
    }
};

} // namespace tarnwick::testing
