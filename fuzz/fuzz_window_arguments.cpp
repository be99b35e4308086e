// Reads any text as the argument a message window is started with.
#include "client/base/window_arguments.h"
#include "fuzz/fuzz_input.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::optional<MessageWindowArguments> arguments =
            messageWindowArguments(fuzzing::textOf(data, size)))
        arguments->message.toJsonText();
    return 0;
}
