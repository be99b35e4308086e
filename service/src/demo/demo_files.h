#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::service::demo {

// Small but real files for demo attachments, made in code: they open in any viewer.

// A one-page PDF that shows the given lines of ASCII text.
std::string makePdf(const std::vector<std::string>& lines);

// A PNG picture of width × height pixels: a soft diagonal gradient in the given colour.
std::string makePng(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// A CSV table with a header row and the given rows.
std::string makeCsv(const std::vector<std::vector<std::string>>& rows);

} // namespace tarnwick::service::demo
