#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::service {

// Writes JSON text straight into one string, for the replies that list many records: building
// them as JSON values first held every record twice (the values and the printed text).
// Prints exactly what the JSON values would print, invalid UTF-8 in texts included (each
// broken sequence becomes U+FFFD).
class JsonText {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view name);
    void string(std::string_view value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();

    std::string take() { return std::move(out_); }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);
    void escaped(std::string_view value);

    std::string out_;
    bool needsComma_ = false;
};

} // namespace tarnwick::service
