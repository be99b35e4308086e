// The words a screen reader hears for a row come from the installed translation, as every
// other screen text does: a word left out of it would stay English in a translated app.
#include "client/home/ui/message_list_model.h"

#include <QTranslator>
#include <QtTest>

using namespace tarnwick;

namespace {

// Marks every text of the list's context it is asked for, so an untranslated one shows.
class MarkingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QLatin1StringView(context) != QLatin1StringView("MessageListModel"))
            return {};
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestRowWords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::installTranslator(&m_translator); }

    void messageStatesAreTranslated() {
        Record message;
        message.setInteger("id", 1);
        message.setText("sender", QStringLiteral("Ann <ann@x.org>"));
        message.setText("subject", QStringLiteral("Figures"));
        message.setBool("is_read", false);
        message.setBool("flagged", true);
        message.setBool("has_attachments", true);
        const QString sentence = messageSentence(message);
        QVERIFY2(sentence.startsWith(QStringLiteral("Ann, Figures")), qPrintable(sentence));
        QVERIFY2(sentence.endsWith(QStringLiteral(", [unread], [flagged], [has attachments]")),
                 qPrintable(sentence));
    }

    void draftSentenceIsTranslated() {
        Record draft;
        draft.setText("recipient", QStringLiteral("bob@x.org"));
        draft.setText("subject", QStringLiteral("Plans"));
        QCOMPARE(draftSentence(draft), QStringLiteral("[Draft to bob@x.org, Plans]"));
    }

private:
    MarkingTranslator m_translator;
};

QTEST_MAIN(TestRowWords)
#include "test_row_words.moc"
