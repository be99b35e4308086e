// Reads any text as a search: the query parser, the normalisation and the match against a
// message whose fields are the same text.
#include "client/search/normalize.h"
#include "client/search/search_match.h"
#include "client/search/search_query.h"
#include "fuzz/fuzz_input.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzing::textOf(data, size);
    const QString normalized = normalizeSearch(text);
    QByteArray appended;
    appendNormalized(fuzzing::bytesOf(data, size), appended);
    utf8PrefixOfUtf16Units(fuzzing::bytesOf(data, size), text.size() / 2);
    Record message;
    message.setText("subject", text);
    message.setText("sender", text);
    message.setText("recipients", normalized);
    message.setText("body", text);
    message.setBool("has_attachments", size % 2 == 0);
    matchesSearch(message, SearchQuery::parse(text));
    return 0;
}
