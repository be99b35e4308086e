#include "client/organize/ui/language_dialog.h"

#include "client/base/async.h"
#include "client/organize/preferences.h"
#include "client/organize/summaries.h"
#include "client/organize/ui/dialog_parts.h"
#include "client/organize/ui/organize_icons.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/text_style.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tarnwick {

namespace {

constexpr QSize dialogSize(340, 420);

// One language: its name, "Default" under the default one, and its star.
class LanguageRow : public QFrame {
public:
    LanguageRow(const QString& language, bool isDefault, bool favourite,
                std::function<void()> choose, std::function<void()> star, QWidget* parent)
        : QFrame(parent), m_choose(std::move(choose)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(language);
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
        button->setAutoRaise(true);
        button->setIcon(favourite ? makeIcon(organize_icons::star, themeColor(brand()))
                                  : makeIcon(organize_icons::starOutline, themeColor(faint())));
        const QString tip =
            favourite ? QCoreApplication::translate("LanguageDialog", "Remove from favourites")
                      : QCoreApplication::translate("LanguageDialog", "Add to favourites");
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        QObject::connect(button, &QToolButton::clicked, std::move(star));
        line->addWidget(button);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_choose();
    }

private:
    std::function<void()> m_choose;
};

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
        rows->addWidget(new LanguageRow(language, language == byDefault,
                                        favourites.contains(language), choose, star, holder));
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
