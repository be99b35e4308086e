/*
 * Builds small, valid PDF, PNG and CSV files as byte strings in memory, using only the standard
 * library. makePdf writes a single text page and records the byte offset of each object so the
 * cross-reference table can point at it. makePng lays out raw RGB scanlines, wraps them in a zlib
 * stream of stored blocks and packs the result into checksummed chunks. makeCsv quotes a field
 * only where the field needs it. The helpers in the anonymous namespace carry the format details:
 * string escaping, the CRC-32 and Adler-32 checksums and big-endian integers.
 */
#include "demo/demo_files.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tarnwick::service::demo {

namespace {

std::string pdfEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    }
    return out;
}

std::uint32_t crc32(const std::string& data) {
    // The standard reflected CRC-32 table that PNG chunks use, built once on the first call; each
    // entry is its byte after eight shift-and-xor steps.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    // The register starts as all ones and is inverted at the end, as CRC-32 requires; an empty
    // string gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Adler-32, as the zlib trailer needs it: a is one plus the byte sum and b is the sum of the
// running a values, both modulo 65521, the largest prime below 65536. Empty input gives 1.
std::uint32_t adler32(const std::string& data) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Writes the most significant byte first, as PNG lengths, sizes and checksums require.
void putBigEndian(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// Lays out one chunk: a 4-byte length of the data alone, the 4-character type, the data, then a
// CRC taken over type and data but not over the length.
void pngChunk(std::string& png, const char* type, const std::string& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    putBigEndian(png, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: valid without a compressor.
std::string zlibStored(const std::string& raw) {
    // Two-byte zlib header; read as a big-endian number it is 30721 = 31 × 991, the multiple of 31
    // that the format's check bits demand.
    std::string out = "\x78\x01";
    std::size_t at = 0;
    do {
        // A stored block carries at most 65535 bytes, so 70000 raw bytes become a block of 65535
        // followed by a last block of 4465. For empty input the do-while still writes one empty
        // final block.
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + size >= raw.size();
        // Block header byte: bit 0 marks the final block, and the type bits stay zero for a stored
        // block.
        out.push_back(last ? 1 : 0);
        // LEN is written low byte first, then NLEN, its one's complement, which a reader checks
        // against it.
        out.push_back(static_cast<char>(size & 0xFF));
        out.push_back(static_cast<char>(size >> 8));
        out.push_back(static_cast<char>(~size & 0xFF));
        out.push_back(static_cast<char>((~size >> 8) & 0xFF));
        out.append(raw, at, size);
        at += size;
    } while (at < raw.size());
    // The trailer is the Adler-32 of the uncompressed bytes, big-endian.
    putBigEndian(out, adler32(raw));
    return out;
}

std::string csvField(const std::string& field) {
    // Only fields with a comma, quote or line feed are quoted, and inside the quotes each quote is
    // doubled: Extra, "priority" becomes "Extra, ""priority""".
    if (field.find_first_of(",\"\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (char c : field) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

std::string makePdf(const std::vector<std::string>& lines) {
    // Content stream: begin text, font F1 at 14 points, start 72 points from the left and 760 from
    // the bottom, 18 points between lines; Tj shows each line and T* moves down to the next.
    std::string content = "BT /F1 14 Tf 72 760 Td 18 TL\n";
    for (const std::string& line : lines) {
        content += "(" + pdfEscape(line) + ") Tj T*\n";
    }
    content += "ET\n";
    // Objects 1 to 5 in order: catalog, page tree, the single 612 × 792 page, the content stream
    // with its byte length, and the built-in Helvetica font. The 'N 0 R' references rely on this
    // order.
    const std::array<std::string, 5> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::array<std::size_t, 5> offsets{};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its object is appended, so it points at that object's 'N 0
        // obj' line, as the xref table needs.
        offsets[i] = pdf.size();
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Six entries: the mandatory free entry for object 0 plus the five objects, which matches
    // /Size 6.
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // Every entry must be exactly 20 bytes: ten offset digits, a space, five generation
        // digits, a space, 'n', a space and a line feed. The 24-byte buffer holds that plus the
        // terminator.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref gives the byte offset of the 'xref' keyword recorded above.
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string makePng(int width, int height, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue) {
    std::string raw;
    // Each scanline is one filter-type byte followed by three bytes per pixel.
    raw.reserve(static_cast<std::size_t>((width * 3 + 1) * height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            // Brightness falls from 255 at the top-left towards the bottom-right. For 48 × 32 the
            // last pixel gets 255 - 78 × 96 / 80 = 162, so each channel keeps about 64 percent of
            // its value.
            const int shade = 255 - (x + y) * 96 / (width + height);
            raw.push_back(static_cast<char>(red * shade / 255));
            raw.push_back(static_cast<char>(green * shade / 255));
            raw.push_back(static_cast<char>(blue * shade / 255));
        }
    }
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    // The fixed PNG signature must come first, IHDR must be the first chunk, and IEND, with no
    // data, must be the last.
    std::string png = "\x89PNG\r\n\x1a\n";
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", zlibStored(raw));
    pngChunk(png, "IEND", "");
    return png;
}

std::string makeCsv(const std::vector<std::vector<std::string>>& rows) {
    std::string csv;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Fields are joined by commas, and every row, the last included, ends with CR LF as
            // RFC 4180 describes; an empty row gives just CR LF.
            csv += (i ? "," : "") + csvField(row[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

} // namespace tarnwick::service::demo
