/*
 * Checks that building a theme also makes its brightness the current palette and feeds the
 * palette's colours into the QPalette and the style sheet. It also checks that portal
 * colour-scheme numbers map to a brightness, and that the bundled icon font contains the listed
 * glyphs and draws visible ink.
 */
#include "client/theme/ui/system_brightness.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/icons.h"

#include <QFontMetrics>
#include <QRawFont>
#include <QtTest>

using namespace tarnwick;

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void buildingAThemeChoosesThePalette() {
        Theme dark = tarnwickTheme(Brightness::dark);
        QVERIFY(isDark());
        QCOMPARE(surface(), Argb(0xFF1A2328));
        // The window colour equals the dark canvas value listed in the palette test.
        QCOMPARE(dark.palette.color(QPalette::Window), QColor::fromRgba(0xFF12191D));
        QCOMPARE(dark.palette.color(QPalette::HighlightedText), QColor::fromRgba(0xFF04262A));
        // The dark brand value 0xFF3FB3BA appears in the style sheet in decimal form: 0x3F is 63,
        // 0xB3 is 179 and 0xBA is 186.
        QVERIFY(dark.styleSheet.contains(QStringLiteral("rgba(63,179,186,255)"))); // brand
        Theme light = tarnwickTheme(Brightness::light);
        QVERIFY(!isDark());
        // The light surface 0xFFFFFFFF becomes the base colour, and the light ink becomes the text
        // colour.
        QCOMPARE(light.palette.color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(light.palette.color(QPalette::Text), QColor::fromRgba(0xFF1C2B33));
    }

    void portalColourSchemes() {
        QCOMPARE(brightnessFromColorScheme(1), Brightness::dark);
        QCOMPARE(brightnessFromColorScheme(2), Brightness::light);
        // A scheme value of 0 gives no brightness at all.
        QCOMPARE(brightnessFromColorScheme(0), std::nullopt);
    }

    // The icons come from the font inside the app, with a glyph for each one used.
    void iconFontShipsEveryGlyph() {
        QFont font(iconFontFamily());
        QRawFont raw = QRawFont::fromFont(font);
        // Fails when the font resolved to some other family, and prints the family actually found.
        QVERIFY2(raw.familyName() == iconFontFamily(), qPrintable(raw.familyName()));
        for (Icon icon : {Icon::Mail, Icon::SearchOff, Icon::Logout, Icon::Rule, Icon::CloudOff,
                          Icon::DoneAll, Icon::AtSign, Icon::Workspaces, Icon::MarkUnread})
            QVERIFY2(raw.supportsCharacter(QChar(char16_t(icon))),
                     qPrintable(QString::number(int(icon), 16)));
        QImage drawn = iconPixmap(Icon::Mail, Qt::black, 24).toImage();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        // Counts pixels with any alpha. More than 50 of them shows the glyph actually drew
        // something.
        QVERIFY(inked > 50);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
