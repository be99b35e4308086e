/*
 * Checks both fixed palettes against a table of expected ARGB values, reaching each field through
 * a pointer to member. It also checks that the free colour getters read whichever palette
 * setCurrentPalette last chose. QTest runs the slots in declaration order, so the first slot sees
 * the state before any palette was chosen, and the last slot ends by choosing light again.
 */
#include "client/theme/palette.h"

#include <QtTest>

using namespace tarnwick;

namespace {

using Field = Argb Palette::*;

} // namespace

// Registering the pointer-to-member type lets it serve as a QTest data column.
Q_DECLARE_METATYPE(Field)

class TestPalette : public QObject {
    Q_OBJECT
private slots:
    // Runs first: nothing has chosen a palette yet.
    void startsLightBeforeAnyThemeIsBuilt() {
        // This holds only because no earlier slot has called setCurrentPalette.
        QVERIFY(!isDark());
        QCOMPARE(surface(), Argb(0xFFFFFFFF));
        QCOMPARE(brand(), Argb(0xFF0B6E75));
    }

    void coloursMatchTheTable_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<Argb>("light");
        QTest::addColumn<Argb>("dark");
        // Each row names a field together with its expected light and dark colours, so one test
        // function covers every field.
        auto row = [](const char* name, Field field, Argb light, Argb dark) {
            QTest::newRow(name) << field << light << dark;
        };
        row("brand", &Palette::brand, 0xFF0B6E75, 0xFF3FB3BA);
        row("brandDark", &Palette::brandDark, 0xFF0D3B45, 0xFF0A2A31);
        row("ink", &Palette::ink, 0xFF1C2B33, 0xFFE3E9EC);
        row("sub", &Palette::sub, 0xFF5A6A73, 0xFFA3B1B8);
        row("faint", &Palette::faint, 0xFF8B9AA2, 0xFF7A8A92);
        row("line", &Palette::line, 0xFFE2E7EA, 0xFF2D3A41);
        row("canvas", &Palette::canvas, 0xFFF2F4F5, 0xFF12191D);
        row("rail", &Palette::rail, 0xFFF7F9FA, 0xFF161F24);
        row("selection", &Palette::selection, 0xFFD9EBED, 0xFF1F4A4F);
        row("hoverTint", &Palette::hoverTint, 0xFFEEF3F4, 0xFF1F2A30);
        row("flagRed", &Palette::flagRed, 0xFFC4314B, 0xFFFF6B81);
        row("surface", &Palette::surface, 0xFFFFFFFF, 0xFF1A2328);
        row("rowLine", &Palette::rowLine, 0xFFEDF0F2, 0xFF243036);
        row("fieldLine", &Palette::fieldLine, 0xFFCFD7DB, 0xFF3A4A52);
        row("noticeBack", &Palette::noticeBack, 0xFFFFF6E5, 0xFF3A2F17);
        row("noticeLine", &Palette::noticeLine, 0xFFF3DFB5, 0xFF5A4A22);
        row("noticeInk", &Palette::noticeInk, 0xFF6B4700, 0xFFF3D9A4);
        row("noticeIcon", &Palette::noticeIcon, 0xFF8A5A00, 0xFFE0B45E);
        row("placeholder", &Palette::placeholder, 0xFFB9C7CC, 0xFF4A5A62);
        row("brandTint", &Palette::brandTint, 0xFFEEF6F6, 0xFF1D3236);
        row("errorBack", &Palette::errorBack, 0xFFFDECEE, 0xFF3D1D24);
    }
    void coloursMatchTheTable() {
        QFETCH(Field, field);
        QFETCH(Argb, light);
        QFETCH(Argb, dark);
        // Applying .* reads the field from each palette. For example, the "surface" row reads
        // Palette::light().surface and expects 0xFFFFFFFF.
        QCOMPARE(Palette::light().*field, light);
        QCOMPARE(Palette::dark().*field, dark);
    }

    void gettersFollowTheCurrentPalette() {
        setCurrentPalette(Brightness::dark);
        QVERIFY(isDark());
        QCOMPARE(surface(), Argb(0xFF1A2328));
        const Palette& dark = Palette::dark();
        // Twelve fields with free getters are compared here in one list, so a mismatch shows every
        // value at once.
        const QList<Argb> expected{dark.brand,     dark.brandDark, dark.ink,     dark.sub,
                                   dark.faint,     dark.line,      dark.canvas,  dark.rail,
                                   dark.selection, dark.hoverTint, dark.flagRed, dark.surface};
        const QList<Argb> got{brand(),     brandDark(), ink(),     sub(),
                              faint(),     line(),      canvas(),  rail(),
                              selection(), hoverTint(), flagRed(), surface()};
        QCOMPARE(got, expected);
        // Compares addresses, which shows that palette() returns the dark palette object itself
        // rather than a copy.
        QCOMPARE(&tarnwick::palette(), &Palette::dark());
        // Switches back to light, leaving the state as the first slot found it.
        setCurrentPalette(Brightness::light);
        QVERIFY(!isDark());
        QCOMPARE(ink(), Palette::light().ink);
    }
};

QTEST_GUILESS_MAIN(TestPalette)
#include "test_palette.moc"
