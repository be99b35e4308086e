#include "client/organize/ui/language_dialog.h"

#include "client/base/async.h"
#include "client/organize/preferences.h"
#include "client/organize/summaries.h"
#include "client/organize/ui/dialog_parts.h"
#include "client/organize/ui/organize_icons.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/focus_ring.h"
#include "client/widgets/text_style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tarnwick {

namespace {

constexpr QSize dialogSize(340, 420);

bool isReturn(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// One language: its name, "Default" under the default one, and its star. A button, so a
// screen reader speaks it as one and the keyboard chooses it (Space, Return); its labels draw
// its face, and it draws only its focus ring.
class LanguageRow : public QAbstractButton {
public:
    LanguageRow(const QString& language, bool isDefault, bool favourite,
                std::function<void()> choose, std::function<void()> star, QWidget* parent)
        : QAbstractButton(parent), m_language(language) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(language);
        connect(this, &QAbstractButton::clicked, this, std::move(choose));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(8, 4, 4, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(language, this);
        styleText(name, ink(), 13.5);
        texts->addWidget(name);
        if (isDefault) {
            auto* mark = new QLabel(QCoreApplication::translate("LanguageDialog", "Default"), this);
            styleText(mark, brand(), 11.5);
            texts->addWidget(mark);
        }
        line->addLayout(texts, 1);
        auto* button = new QToolButton(this);
        m_star = button;
        button->setAutoRaise(true);
        button->setIcon(favourite ? makeIcon(organize_icons::star, themeColor(brand()))
                                  : makeIcon(organize_icons::starOutline, themeColor(faint())));
        const QString tip =
            favourite ? QCoreApplication::translate("LanguageDialog", "Remove from favourites")
                      : QCoreApplication::translate("LanguageDialog", "Add to favourites");
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAccessibleDescription(language); // which language the star is for
        QObject::connect(button, &QToolButton::clicked, std::move(star));
        button->installEventFilter(this);
        line->addWidget(button);
    }

    const QString& language() const { return m_language; }
    QToolButton* star() const { return m_star; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, *this);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (isReturn(event)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // Return on the star stars the language, as Space does, rather than reaching the dialog's
    // default button.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_star && event->type() == QEvent::KeyPress &&
            isReturn(static_cast<QKeyEvent*>(event))) {
            m_star->click();
            return true;
        }
        return QAbstractButton::eventFilter(watched, event);
    }

private:
    QString m_language;
    QToolButton* m_star = nullptr;
};

// The language whose row (or star) has the keyboard, and whether it is the star, so a list
// rebuilt by starring keeps the keyboard where it was.
struct KeyboardPlace {
    QString language;
    bool onStar = false;
};

std::optional<KeyboardPlace> keyboardPlace(const QVBoxLayout* rows) {
    for (int index = 0; index < rows->count(); ++index) {
        auto* row = dynamic_cast<LanguageRow*>(rows->itemAt(index)->widget());
        if (row && (row->hasFocus() || row->star()->hasFocus()))
            return KeyboardPlace{row->language(), row->star()->hasFocus()};
    }
    return std::nullopt;
}

// Favourites in their order, then the other languages in the fixed order.
QStringList languagesInOrder(const MailStore& store) {
    QStringList order = Organizing::favouriteLanguages(store);
    for (const QString& language : translationLanguages()) {
        if (!order.contains(language))
            order << language;
    }
    return order;
}

void fillRows(QVBoxLayout* rows, MailStore& store, QDialog* dialog,
              std::shared_ptr<std::optional<QString>> chosen) {
    const std::optional<KeyboardPlace> place = keyboardPlace(rows);
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater(); // a star's click may be running this
        delete item;
    }
    const QString byDefault = Organizing::translateTo(store);
    const QStringList favourites = Organizing::favouriteLanguages(store);
    QWidget* holder = rows->parentWidget();
    for (const QString& language : languagesInOrder(store)) {
        auto choose = [dialog, chosen, language] {
            *chosen = language;
            dialog->accept();
        };
        auto star = [&store, language] {
            detach(Organizing::toggleFavouriteLanguage(store, language));
        };
        auto* row = new LanguageRow(language, language == byDefault, favourites.contains(language),
                                    choose, star, holder);
        rows->addWidget(row);
        if (place && place->language == language)
            (place->onStar ? static_cast<QWidget*>(row->star()) : row)->setFocus();
    }
    rows->addStretch(1);
}

} // namespace

QCoro::Task<std::optional<QString>> pickLanguage(QWidget* parent, MailStore& store, QString title) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setFixedSize(dialogSize);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(dialogTitle(title, dialog));
    auto* scroller = new QScrollArea(dialog);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard (and scroll into view); the area is no stop of its own.
    scroller->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidget(scroller);
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroller->setWidget(holder);
    column->addWidget(scroller, 1);
    auto* cancel = new QPushButton(QCoreApplication::translate("LanguageDialog", "Cancel"), dialog);
    setButtonKind(cancel, ButtonKind::Text);
    column->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto chosen = std::make_shared<std::optional<QString>>();
    QDialog* shown = dialog;
    fillRows(rows, store, shown, chosen);
    // Starring changes the preferences; the list shows it at once.
    QObject::connect(&store, &MailStore::storeChanged, dialog,
                     [rows, &store, shown, chosen] { fillRows(rows, store, shown, chosen); });
    dialog->open();
    co_await untilClosed(dialog);
    co_return *chosen;
}

} // namespace tarnwick
