#pragma once

#include <QLineEdit>
#include <QTimer>

class QToolButton;

namespace tarnwick {

class MailStore;

// Dark sits on the top bar; Light sits above the compact list.
enum class SearchFieldForm { Dark, Light };

// The search field: filters the current view 160 ms after the last keystroke, hands the text
// to the search in all folders on Enter, and empties the search with its clear button.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    SearchField(MailStore& store, SearchFieldForm form, QWidget* parent = nullptr);

    // Restyles the field for the top bar or for the top of the compact list.
    void setForm(SearchFieldForm form);

    static constexpr int debounceMs = 160;

    // Cancels a pending search, so the text set next reaches the store at once.
    void cancelDebounce() { m_debounce.stop(); }
    bool debouncePending() const { return m_debounce.isActive(); }

signals:
    // Enter was pressed; the store already holds the text.
    void searchAllRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void edited(const QString& text);
    void submit();
    void clearSearch();
    void placeClearButton();

    MailStore& m_store;
    QTimer m_debounce;
    QToolButton* m_clear;
    QAction* m_searchIcon = nullptr;
};

} // namespace tarnwick
