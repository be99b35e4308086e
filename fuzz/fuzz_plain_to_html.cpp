// Turns any text into the HTML of a plain-text body and checks that no markup of its own
// gets through: every angle bracket in the result belongs to an anchor the conversion made.
#include "client/reader/email_document.h"
#include "fuzz/fuzz_input.h"

#include <QRegularExpression>

#include <cstdlib>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString html = plainToHtml(fuzzing::textOf(data, size));
    static const QRegularExpression anchors(
        QStringLiteral(R"(<div class="qz-plain">|</div>|<a href="[^"<>]*">|</a>)"));
    html.remove(anchors);
    if (html.contains(u'<') || html.contains(u'>'))
        std::abort();
    emailDocument(html, PageShade::Light);
    return 0;
}
