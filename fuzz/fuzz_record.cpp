// Parses any bytes as a record and as a list of records, and checks that a record read once
// reads back the same from the JSON it writes.
#include "client/base/record.h"
#include "client/base/record_parse.h"
#include "fuzz/fuzz_input.h"

#include <cstdlib>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzzing::bytesOf(data, size);
    if (std::optional<Record> record = parseRecord(input)) {
        const QByteArray written = record->toJsonText();
        std::optional<Record> again = parseRecord(written);
        if (!again || again->toJsonText() != written)
            std::abort();
    }
    simdjson::dom::parser parser;
    simdjson::padded_string padded(input.constData(), std::size_t(input.size()));
    simdjson::dom::element list;
    if (parser.parse(padded).get(list) == simdjson::SUCCESS) {
        try {
            toJsonText(rowsFromElement(list));
        } catch (const RowsError&) {
            // Not a list of maps: refused as it should be.
        }
    }
    return 0;
}
