// Reads any text as address lists and as one person, the way headers and address fields are
// read.
#include "client/base/person.h"
#include "fuzz/fuzz_input.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzing::textOf(data, size);
    parsePerson(text);
    parsePeople(text);
    return 0;
}
