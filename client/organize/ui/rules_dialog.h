#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tarnwick {

class MailStore;

// The list of the user's mail rules, as the service holds them: switch each on or off, run
// it now, delete it, open it in the editor, or make a new one. The list is loaded when the
// dialog opens and again after every change; the store keeps no rules.
class RulesDialog : public QDialog {
    Q_OBJECT
public:
    RulesDialog(MailStore& store, QWidget* parent);

    // Absent until the first load has ended.
    const std::optional<RecordList>& rules() const { return m_rules; }
    QString errorText() const { return m_errorText; }
    QString noticeText() const { return m_noticeText; }

    // What the rows do, for the row of the rule at `index`.
    void switchRule(size_t index, bool enabled);
    void applyNow(size_t index);
    void deleteRule(size_t index);
    QCoro::Task<> edit(std::optional<Record> rule);
    QCoro::Task<> reload();

signals:
    // Every load, guarded action and edit ends with a reload; tests wait for it.
    void reloaded();

private:
    QCoro::Task<> guarded(std::function<QCoro::Task<>()> action);
    void showRules();
    QWidget* ruleRow(const Record& rule, size_t index, QWidget* parent);

    MailStore& m_store;
    std::optional<RecordList> m_rules;
    QString m_errorText;
    QString m_noticeText;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_notice = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace tarnwick
