/*
 * Builds the bar shown under a message header: its summary, the Summarize offer and the translate
 * control, plus the free function that starts a translation. The constructor reads the record once
 * ("summary" or "translated_summary", the error keys, "summarizing", "translating") along with the
 * store's fold setting, and picks the headline, fold button, Summarize button and full text from
 * them. Apart from the translate label, which is recomputed on every resize, nothing in the bar
 * changes after construction. Buttons run detached store operations that capture the store pointer
 * and message id rather than the bar. Every entry of the language menu goes through
 * chooseMenuEntry.
 */
#include "client/reader/ui/summary_bar.h"

#include "client/base/async.h"
#include "client/organize/preferences.h"
#include "client/organize/summaries.h"
#include "client/organize/ui/language_dialog.h"
#include "client/organize/ui/organize_icons.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/eliding_label.h"
#include "client/widgets/text_style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tarnwick {

// The two menu entries that are not languages start with NUL, which no language name does.
const QString Summary::otherLanguage = QString(QChar(0)) + QStringLiteral("other");
const QString Summary::setDefault = QString(QChar(0)) + QStringLiteral("default");

namespace {

// Window width at which the translate button names the default language; it matches the 700 below
// which widthClassOf reports Narrow.
constexpr int wideWindow = 700;
// Tallest the full summary may grow, in pixels; beyond it SummaryScroller scrolls.
constexpr int summaryHeight = 132;

QString textOf(const Record& message, const char* key) {
    return message.text(key);
}

// The summary for what the reader shows: of the translation while that is shown.
QString shownSummary(const Record& message) {
    return textOf(message, message.isTrue("show_translation") ? "translated_summary" : "summary");
}

// The presence of "summary_error", not its text, decides which key is read: a record holding that
// key never shows "translation_error".
QString errorOf(const Record& message) {
    return message.contains("summary_error") ? textOf(message, "summary_error")
                                             : textOf(message, "translation_error");
}

// The bullets of a summary as one line: "• a\n• b" → "a · b".
QString foldedLine(const QString& summary) {
    // Each bullet and the whitespace around it, newlines included, becomes " · ". Trace: "• Call
    // moved\n• Bring slides" gives " · Call moved · Bring slides", trimming gives "· Call moved ·
    // Bring slides", and dropping the leading dot gives "Call moved · Bring slides".
    static const QRegularExpression bullet(QStringLiteral("\\s*•\\s*"));
    QString line = summary;
    line.replace(bullet, QStringLiteral(" · "));
    line = line.trimmed();
    if (line.startsWith(u'·'))
        line = line.mid(1).trimmed();
    return line;
}

// Exactly as tall as the summary needs, up to the bar's limit; taller summaries scroll.
class SummaryScroller : public QScrollArea {
public:
    explicit SummaryScroller(QWidget* parent) : QScrollArea(parent) {
        // Maximum lets the layout shrink the scroller below its hint but never stretch it;
        // height-for-width makes the height follow the wrapped text.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Label height plus 2 pixels, capped: a label needing 60 gives 62, and one needing 300
        // gives 132 and scrolls. widget() must already be set, which summaryText does right after
        // construction.
        return std::min(summaryHeight, widget()->heightForWidth(width) + 2);
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
};

// The summary in full, selectable, scrolling when it is taller than the bar allows.
QWidget* summaryText(const QString& summary, const Record& message, QWidget* parent) {
    auto* scroller = new SummaryScroller(parent);
    scroller->setFrameShape(QFrame::NoFrame);
    // The resizable widget keeps the label as wide as the viewport, so word wrap decides its
    // height; with the horizontal bar off, wrapping is the only way the text fits.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setStyleSheet(QStringLiteral("background: transparent"));
    auto* text = new QLabel(scroller);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Escaping keeps summary text from being read as markup, and newlines become <br> because rich
    // text ignores plain line breaks.
    text->setText(QStringLiteral("<div style=\"line-height:145%\">") +
                  summary.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                  QStringLiteral("</div>"));
    styleText(text, ink(), 13.5);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only a translated summary takes the language's direction; the original summary stays
    // left-aligned.
    if (message.isTrue("show_translation")) {
        const Qt::LayoutDirection direction =
            languageDirection(message.text("translation_language"));
        text->setLayoutDirection(direction);
        text->setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                           Qt::AlignTop);
    }
    scroller->setWidget(text);
    return scroller;
}

QToolButton* iconButton(Icon icon, Argb colour, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(makeIcon(icon, themeColor(colour)));
    button->setToolTip(tip);
    // The tooltip doubles as the accessible name, since these buttons show only an icon.
    button->setAccessibleName(tip);
    return button;
}

QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    setButtonKind(button, ButtonKind::Text);
    return button;
}

// Keeps `language` as the default and among the favourites; a refusal simply springs back.
void keepAsDefault(MailStore& store, const QString& language) {
    // The language is appended only when it is missing, so the favourites never hold duplicates.
    // The default and the favourites are saved as one preferences change.
    QStringList favourites = Organizing::favouriteLanguages(store);
    if (!favourites.contains(language))
        favourites << language;
    detach(Organizing::savePreferences(
        store, QJsonObject{{"translate_to", language},
                           {"translate_languages", QJsonArray::fromStringList(favourites)}}));
}

// The bar is rebuilt whenever the store changes (starring a language does), so "still shown"
// means the message is still the one being read.
QCoro::Task<> pickAndTranslate(QPointer<QWidget> window, MailStore& store, qint64 id) {
    // A language picked after the user moved to another message is dropped without translating
    // anything.
    std::optional<QString> language = co_await pickLanguage(window, store);
    if (language && store.selectedId == id)
        co_await translateMessage(window, store, id, *language);
}

// Unlike keepAsDefault, this changes only "translate_to" and leaves the favourites as they are.
QCoro::Task<> pickDefault(QPointer<QWidget> window, MailStore& store) {
    std::optional<QString> language = co_await pickLanguage(
        window, store, QCoreApplication::translate("Summary", "Default translation language"));
    if (!language)
        co_return;
    QJsonObject change;
    change.insert(QStringLiteral("translate_to"), *language);
    detach(Organizing::savePreferences(store, std::move(change)));
}

} // namespace

QCoro::Task<> translateMessage(QWidget* window, MailStore& store, qint64 id,
                               std::optional<QString> language) {
    // An explicit language wins, then the stored default. Only an empty default leads to the
    // prompt.
    QString chosen = language.value_or(Organizing::translateTo(store));
    if (chosen.isEmpty()) {
        std::optional<QString> picked = co_await pickLanguage(
            window, store, QCoreApplication::translate("Summary", "Translate messages to"));
        // Cancelling the prompt ends here with nothing saved and nothing translated.
        if (!picked)
            co_return;
        chosen = *picked;
        // The pick is saved as the default before translating, so later translations don't ask
        // again. The save is detached, so the translation does not wait for it.
        keepAsDefault(store, chosen);
    }
    co_await Organizing::translate(store, id, chosen);
}

Summary::Summary(MailStore& store, Record message, QWidget* parent)
    : QFrame(parent), m_store(store), m_message(std::move(message)),
      m_id(m_message.integer("id").value_or(0)) {
    setObjectName(QStringLiteral("summaryBar"));
    // The rule is scoped to the bar's object name so child widgets don't inherit the tinted
    // background; the brand colour is used at 7% alpha.
    setStyleSheet(QStringLiteral("#summaryBar { background: %1; border-radius: 8px; }")
                      .arg(withAlpha(brand(), 0.07).name(QColor::HexArgb)));
    const QString summary = shownSummary(m_message);
    const QString error = errorOf(m_message);
    // Folding needs a summary to fold: with the store setting on but no summary, the bar shows the
    // error or offer headline instead.
    const bool folded = m_store.summaryFolded && !summary.isEmpty();
    const bool worth = worthSummarizing(m_message);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 8, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* sparkle = new QLabel(this);
    sparkle->setPixmap(
        iconPixmap(organize_icons::sparkle, themeColor(brand()), 16, devicePixelRatioF()));
    row->addWidget(sparkle);
    QString headline;
    Argb colour = sub();
    TextWeight weight = TextWeight::Regular;
    // Priority is error, folded line, "Summary" title, then the offer. With both an error and a
    // summary, the headline is the error in red, yet the fold button and full text still appear,
    // since they depend only on the summary.
    if (!error.isEmpty()) {
        headline = error;
        colour = flagRed();
    } else if (folded) {
        headline = foldedLine(summary);
        colour = ink();
    } else if (!summary.isEmpty()) {
        headline = QCoreApplication::translate("Summary", "Summary");
        colour = brand();
        weight = TextWeight::Bold;
    } else {
        // Short mail offers translation only.
        headline = worth ? QCoreApplication::translate("Summary", "Long message?")
                         : QCoreApplication::translate("Summary", "Translation");
    }
    m_headline = new ElidingLabel(headline, this);
    styleText(m_headline, colour, 13, weight);
    row->addWidget(m_headline, 1);
    if (!summary.isEmpty()) {
        m_fold = folded ? iconButton(Icon::ExpandMore, sub(),
                                     QCoreApplication::translate("Summary", "Show summary"), this)
                        : iconButton(Icon::ExpandLess, sub(),
                                     QCoreApplication::translate("Summary", "Hide summary"), this);
        // The lambda captures the store pointer and the folded value from construction, not the
        // bar; a click saves the opposite of the state this bar was built with.
        MailStore* shared = &m_store;
        connect(m_fold, &QToolButton::clicked, this,
                [shared, folded] { detach(Organizing::foldSummaries(*shared, !folded)); });
        row->addWidget(m_fold);
    }
    // Offered only for mail worth summarizing that has no summary yet. While "summarizing" is true
    // the button shows progress and is disabled, so repeated clicks cannot start a second run.
    if (worth && summary.isEmpty()) {
        const bool running = m_message.isTrue("summarizing");
        m_summarize = textButton(running ? QCoreApplication::translate("Summary", "Summarizing…")
                                         : QCoreApplication::translate("Summary", "Summarize"),
                                 this);
        m_summarize->setEnabled(!running);
        MailStore* shared = &m_store;
        connect(m_summarize, &QPushButton::clicked, this,
                [shared, id = m_id] { detach(Organizing::summarize(*shared, id)); });
        row->addWidget(m_summarize);
    }
    row->addWidget(makeTranslateButton());
    column->addLayout(row);

    // The full text appears only when unfolded; folded, the summary lives in the one-line
    // headline.
    if (!summary.isEmpty() && !folded)
        column->addWidget(summaryText(summary, m_message, this));
}

QString Summary::headline() const {
    return m_headline->text();
}

QStringList Summary::menuLanguages() const {
    // Example: default "German" with favourites ["French", "German"] gives ["German", "French"];
    // an empty default gives the favourites unchanged.
    const QString byDefault = Organizing::translateTo(m_store);
    QStringList languages;
    if (!byDefault.isEmpty())
        languages << byDefault;
    for (const QString& favourite : Organizing::favouriteLanguages(m_store)) {
        if (favourite != byDefault)
            languages << favourite;
    }
    return languages;
}

QString Summary::translateLabel() const {
    // The presence of "translating" counts, whatever its value; the same test disables both
    // buttons in makeTranslateButton.
    if (m_message.contains("translating"))
        return QCoreApplication::translate("Summary", "Translating…");
    const QString byDefault = Organizing::translateTo(m_store);
    // Width is that of the top-level window, not the bar: at 650 the label is "Translate", and at
    // 800 with default Spanish it is "Translate to Spanish".
    if (!byDefault.isEmpty() && window()->width() >= wideWindow)
        return QCoreApplication::translate("Summary", "Translate to %1").arg(byDefault);
    return QCoreApplication::translate("Summary", "Translate");
}

QWidget* Summary::makeTranslateButton() {
    auto* control = new QWidget(this);
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const bool translating = m_message.contains("translating");
    m_translate = textButton(translateLabel(), control);
    m_translate->setEnabled(!translating);
    QPointer<QWidget> window = this->window();
    MailStore* shared = &m_store;
    connect(m_translate, &QPushButton::clicked, this, [window, shared, id = m_id] {
        detach(translateMessage(window, *shared, id, std::nullopt));
    });
    line->addWidget(m_translate);
    m_languages = iconButton(organize_icons::dropDown, brand(),
                             QCoreApplication::translate("Summary", "Other languages"), control);
    m_languages->setEnabled(!translating);
    connect(m_languages, &QToolButton::clicked, this, [this] {
        // The menu is rebuilt on each click, so it reflects the current default and favourites. It
        // belongs to the window and deletes itself on close.
        auto* menu = new QMenu(this->window());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString byDefault = Organizing::translateTo(m_store);
        const QStringList languages = menuLanguages();
        for (const QString& language : languages) {
            QString label = language;
            if (language == byDefault)
                label += QStringLiteral("   Default");
            menu->addAction(label)->setData(language);
        }
        // A separator is added only when languages sit above the two fixed entries.
        if (!languages.isEmpty())
            menu->addSeparator();
        menu->addAction(QCoreApplication::translate("Summary", "Other language…"))
            ->setData(otherLanguage);
        menu->addAction(QCoreApplication::translate("Summary", "Set default language…"))
            ->setData(setDefault);
        // The menu belongs to the window and can outlive the bar, so the QPointer turns a choice
        // made after the bar is gone into nothing.
        QPointer<Summary> bar(this);
        connect(menu, &QMenu::triggered, menu, [bar](QAction* chosen) {
            if (bar)
                bar->chooseMenuEntry(chosen->data().toString());
        });
        // The menu opens just below the dropdown button's bottom edge.
        menu->popup(m_languages->mapToGlobal(QPoint(0, m_languages->height())));
    });
    line->addWidget(m_languages);
    return control;
}

void Summary::chooseMenuEntry(const QString& value) {
    QPointer<QWidget> window = this->window();
    // The two NUL-prefixed values are matched first; any other value is taken as a language name.
    if (value == otherLanguage)
        detach(pickAndTranslate(window, m_store, m_id));
    else if (value == setDefault)
        detach(pickDefault(window, m_store));
    else
        detach(translateMessage(window, m_store, m_id, value));
}

void Summary::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The label depends on the window width, so it is recomputed here; it changes only when this
    // bar itself receives a resize.
    m_translate->setText(translateLabel());
}

} // namespace tarnwick
