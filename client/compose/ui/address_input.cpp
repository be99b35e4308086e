// The address field with its floating list of suggested contacts.
#include "client/compose/ui/address_input.h"

#include "client/theme/palette.h"
#include "client/theme/ui/theme.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tarnwick {
namespace {

// The row heights must match both the delegate's sizeHint and the height sum in showList.
constexpr int kListMaxWidth = 420;
constexpr int kListMaxHeight = 280;
constexpr int kNamedRowHeight = 48;
constexpr int kBareRowHeight = 34;
constexpr int kSideMargin = 12;
// Suggestions start only once at least two characters of the current address are typed.
constexpr int kMinTokenLength = 2;

enum Role { NameRole = Qt::UserRole, AddressRole };

// A row: the name in bold with the address under it, smaller and muted; or the address
// alone. The highlighted row is tinted.
class ContactRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect box = option.rect;
        if (option.state & QStyle::State_Selected)
            painter->fillRect(box, themeColor(tarnwick::palette().hoverTint));
        const QString name = index.data(NameRole).toString();
        const QString address = index.data(AddressRole).toString();
        const QRect text = box.adjusted(kSideMargin, 0, -kSideMargin, 0);
        painter->setPen(themeColor(ink()));
        if (name.isEmpty()) {
            painter->setFont(uiFont(13.5));
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                              elided(address, uiFont(13.5), text.width()));
        } else {
            // The row is split into halves. With height 48, the name sits at top+6 with height 20
            // and the address at centre+1 with height 18.
            const QRect top(text.left(), box.top() + 6, text.width(), box.height() / 2 - 4);
            const QRect bottom(text.left(), box.center().y() + 1, text.width(),
                               box.height() / 2 - 6);
            painter->setFont(uiFont(13.5, Weight::SemiBold));
            painter->drawText(top, Qt::AlignVCenter | Qt::AlignLeft,
                              elided(name, uiFont(13.5, Weight::SemiBold), text.width()));
            painter->setFont(uiFont(12));
            painter->setPen(themeColor(sub()));
            painter->drawText(bottom, Qt::AlignVCenter | Qt::AlignLeft,
                              elided(address, uiFont(12), text.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const bool named = !index.data(NameRole).toString().isEmpty();
        return {kListMaxWidth, named ? kNamedRowHeight : kBareRowHeight};
    }

private:
    static QString elided(const QString& text, const QFont& font, int width) {
        return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    }
};

// The text before the address being typed, up to its comma or semicolon, with one space
// after it; "" when the field holds only that address.
QString textBeforeToken(const QString& text) {
    const qsizetype separator = std::max(text.lastIndexOf(u','), text.lastIndexOf(u';'));
    if (separator < 0)
        return {};
    QString before = text.left(separator + 1);
    while (!before.isEmpty() && before.back().isSpace())
        before.chop(1);
    return before + u' ';
}

} // namespace

AddressInput::AddressInput(MailStore& store, QWidget* parent) : QLineEdit(parent), m_store(store) {
    // textEdited fires for user edits only, so choose's setText does not trigger another round of
    // suggestions.
    connect(this, &QLineEdit::textEdited, this, &AddressInput::suggest);
}

AddressInput::~AddressInput() {
    // The list is parented to the window, not the field, so the field must delete it itself.
    delete m_list.data(); // it lives on the window, which may outlive the field
}

QString AddressInput::current(const QString& text) {
    const qsizetype separator = std::max(text.lastIndexOf(u','), text.lastIndexOf(u';'));
    QString token = text.mid(separator + 1);
    qsizetype start = 0;
    while (start < token.size() && token[start].isSpace())
        ++start;
    return token.mid(start);
}

bool AddressInput::suggestionsShown() const {
    return m_list && m_list->isVisible();
}

// Runs on every edit: the contacts for the address being typed, leaving out those already
// in the field. None while the user edits earlier addresses.
void AddressInput::suggest() {
    m_text = text();
    m_suggestions.clear();
    const QString token = current(m_text);
    // Suggestions appear only when the cursor or selection ends at the text's end, so editing an
    // earlier address shows none.
    const qsizetype end = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (!isReadOnly() && token.size() >= kMinTokenLength && end == m_text.size()) {
        if (!Contacts::contactsReady(m_store)) {
            // The list is still being built: suggest once it is, if the text is unchanged.
            hideList();
            // The QPointer guards against the field being destroyed before the contacts are ready.
            // The text comparison drops the callback if the user typed on.
            QPointer<AddressInput> self(this);
            Contacts::prepareContacts(m_store, [self, asked = m_text] {
                if (self && self->text() == asked)
                    self->suggest();
            });
            return;
        }
        QSet<QString> present;
        // Addresses already in the field are collected so a contact is not suggested twice.
        for (const Contact& contact : parseContacts(m_text))
            present.insert(contact.address);
        for (Contact& contact : Contacts::suggestContacts(m_store, token))
            if (!present.contains(contact.address))
                m_suggestions.push_back(std::move(contact));
    }
    if (m_suggestions.empty())
        hideList();
    else
        showList();
}

void AddressInput::showList() {
    QWidget* host = window();
    if (!m_list) {
        // Parented to the window so the list can float over widgets below the field instead of
        // being clipped by it.
        m_list = new QListWidget(host);
        m_list->setObjectName(QStringLiteral("suggestions"));
        m_list->setAccessibleName(tr("Suggestions"));
        // NoFocus keeps the keyboard on the field, so its key handlers can drive the list.
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setItemDelegate(new ContactRowDelegate(m_list));
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setStyleSheet(QStringLiteral("QListWidget#suggestions { border: 1px solid %1; "
                                             "border-radius: 6px; background: %2; }")
                                  .arg(themeColor(tarnwick::palette().line).name(),
                                       themeColor(tarnwick::palette().surface).name()));
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // Rows map to m_suggestions because the list is filled in the same order; the bounds
            // check covers a click arriving after the vector changed.
            const int row = m_list->row(item);
            if (row >= 0 && row < int(m_suggestions.size()))
                choose(m_suggestions[size_t(row)]);
        });
    }
    m_list->clear();
    // The 2 covers the 1px border top and bottom. Two named rows and one bare give 2+48+48+34 =
    // 132, under the 280 cap.
    int height = 2;
    for (const Contact& contact : m_suggestions) {
        auto* item = new QListWidgetItem(contact.name.isEmpty() ? contact.address : contact.name);
        item->setData(NameRole, contact.name);
        item->setData(AddressRole, contact.address);
        item->setToolTip(contact.address);
        m_list->addItem(item);
        height += contact.name.isEmpty() ? kBareRowHeight : kNamedRowHeight;
    }
    // Highlighting the first row lets Enter or Tab take it right away.
    m_list->setCurrentRow(0);
    const QPoint below = mapTo(host, QPoint(0, this->height() + 2));
    // The width follows the field, but stays at least 240 and at most 420.
    const int listWidth = std::min(kListMaxWidth, std::max(width(), 240));
    m_list->setGeometry(below.x(), below.y(), listWidth, std::min(kListMaxHeight, height));
    m_list->raise();
    m_list->show();
}

void AddressInput::hideList() {
    if (m_list)
        m_list->hide();
}

void AddressInput::moveHighlight(int step) {
    const int count = m_list->count();
    // The clamp stops at the first and last row instead of wrapping.
    const int row = std::clamp(m_list->currentRow() + step, 0, count - 1);
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
}

bool AddressInput::chooseHighlighted() {
    const int row = m_list->currentRow();
    // false lets Enter fall through to the line edit's own handling.
    if (row < 0 || row >= int(m_suggestions.size()))
        return false;
    choose(m_suggestions[size_t(row)]);
    return true;
}

void AddressInput::choose(const Contact& contact) {
    hideList();
    m_suggestions.clear();
    setText(textBeforeToken(text()) + contactText(contact) + QStringLiteral(", "));
    m_text = text();
}

// Tab takes the highlighted contact instead of moving the focus while the list is open.
bool AddressInput::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && suggestionsShown()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled in event() because QWidget::event uses a plain Tab for focus change before
        // keyPressEvent sees it.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && chooseHighlighted())
            return true;
    }
    return QLineEdit::event(event);
}

void AddressInput::keyPressEvent(QKeyEvent* event) {
    // Ctrl combinations are not treated as list keys, so they reach the line edit.
    if (suggestionsShown() && !(event->modifiers() & Qt::ControlModifier)) {
        switch (event->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            return;
        case Qt::Key_Up:
            moveHighlight(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (chooseHighlighted())
                return;
            break;
        case Qt::Key_Escape: // closes the list, not the window
            hideList();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// The contact list is made ready while the user reaches for the keys.
void AddressInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Contacts::prepareContacts(m_store);
}

void AddressInput::focusOutEvent(QFocusEvent* event) {
    // A list left open would float over the window after focus moves elsewhere.
    hideList();
    QLineEdit::focusOutEvent(event);
}

void AddressInput::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    // Only the first show takes focus; showing the field again later leaves focus where it is.
    if (m_autofocus && !m_shownOnce)
        setFocus();
    m_shownOnce = true;
}

} // namespace tarnwick
