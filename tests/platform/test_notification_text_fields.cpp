// Alert text goes into the fixed-size fields of the Windows shell; what does not fit is cut
// without breaking a character or the terminating zero.
#include "client/platform/fixed_text_field.h"

#include <QtTest>

#include <string>

using namespace tarnwick;

namespace {

// UTF-16 code units spelled out, so the cases mean the same on every platform's wchar_t.
constexpr wchar_t high = 0xD83D;
constexpr wchar_t low = 0xDCE7;

struct Case {
    const char* name;
    std::wstring text;
    std::wstring expected;
};

} // namespace

class TestNotificationTextFields : public QObject {
    Q_OBJECT

private slots:
    void cutsToTheFieldWithoutSplittingACharacter() {
        // A five-unit field holds four units of text and the terminating zero.
        const Case cases[] = {
            {"short text is kept", L"ab", L"ab"},
            {"text that just fits is kept", L"abcd", L"abcd"},
            {"longer text is cut", L"abcdef", L"abcd"},
            {"a pair cut in half is dropped", std::wstring{L'a', L'b', L'c', high, low}, L"abc"},
            {"a pair that fits is kept", std::wstring{L'a', L'b', high, low, L'c'},
             std::wstring{L'a', L'b', high, low}},
            {"empty text", L"", L""},
        };
        for (const Case& c : cases) {
            wchar_t field[5];
            std::fill(std::begin(field), std::end(field), L'x');
            copyTruncated(c.text, field);
            const std::wstring written(field, std::find(std::begin(field), std::end(field), L'\0'));
            QVERIFY2(written == c.expected, c.name);
        }
    }
};

QTEST_GUILESS_MAIN(TestNotificationTextFields)
#include "test_notification_text_fields.moc"
