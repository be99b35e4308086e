#include "client/search/normalize.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>

namespace tarnwick {
namespace {

// Characters dropped from search texts: Arabic diacritics, superscript alef and tatweel.
bool isTashkeel(char32_t c) {
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640;
}

char32_t foldArabic(char32_t c) {
    switch (c) {
    case 0x0623: // alef with hamza above
    case 0x0625: // alef with hamza below
    case 0x0622: // alef with madda
    case 0x0671: // alef wasla
        return 0x0627;
    case 0x0649: // alef maksura
    case 0x0626: // yeh with hamza
        return 0x064A;
    case 0x0629: // teh marbuta
        return 0x0647;
    case 0x0624: // waw with hamza
        return 0x0648;
    default:
        return c;
    }
}

int encodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// What one character of the Basic Multilingual Plane becomes, as UTF-8.
struct Folded {
    quint8 size = 0;
    char bytes[7] = {};
};

// Built once from QString::toLower, which lower-cases each character on its own; the one
// rule that depends on neighbours, final sigma, is applied by foldInto.
class FoldTable {
public:
    FoldTable() : m_table(std::make_unique<std::array<Folded, 0x10000>>()) {
        for (char32_t c = 0; c < 0x10000; ++c)
            (*m_table)[c] = build(c);
    }
    const Folded& operator[](char32_t c) const { return (*m_table)[c]; }

private:
    static Folded build(char32_t c) {
        Folded folded;
        if (c >= 0xD800 && c <= 0xDFFF) // lone surrogates never reach here from valid UTF-8
            return folded;
        const QString lower = QString(QChar(char16_t(c))).toLower();
        for (char32_t l : lower.toUcs4()) {
            if (isTashkeel(l))
                continue;
            Q_ASSERT(folded.size + 4 <= int(sizeof folded.bytes));
            folded.size += quint8(encodeUtf8(foldArabic(l), folded.bytes + folded.size));
        }
        return folded;
    }
    std::unique_ptr<std::array<Folded, 0x10000>> m_table;
};

const FoldTable& foldTable() {
    static const FoldTable table;
    return table;
}

// One decoded character and its length in bytes; invalid bytes decode as themselves (length 1,
// value above the Unicode range) so they are copied through unchanged.
struct Decoded {
    char32_t c;
    int size;
};

constexpr char32_t kInvalid = 0x110000;

Decoded decode(const uchar* p, const uchar* end) {
    const uchar b = p[0];
    auto continuation = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (b < 0x80)
        return {b, 1};
    if (b >= 0xC2 && b < 0xE0 && continuation(1))
        return {char32_t(b & 0x1F) << 6 | (p[1] & 0x3F), 2};
    if (b >= 0xE0 && b < 0xF0 && continuation(1) && continuation(2))
        return {char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F), 3};
    if (b >= 0xF0 && b < 0xF5 && continuation(1) && continuation(2) && continuation(3))
        return {char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                    char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F),
                4};
    return {kInvalid, 1};
}

bool isSpace(char32_t c) {
    return c < kInvalid && QChar::isSpace(c);
}

// Letters that have a case, and the characters that do not interrupt a word for the final
// sigma rule (combining marks, format characters, modifiers, apostrophes and word-inner
// punctuation), as Unicode's case mapping defines them.
bool isCased(char32_t c) {
    return c < kInvalid && (QChar::isLower(c) || QChar::isUpper(c) || QChar::isTitleCase(c));
}

bool isCaseIgnorable(char32_t c) {
    if (c >= kInvalid)
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        break;
    }
    // Apostrophes and the punctuation that may stand inside a word.
    static constexpr char32_t insideWords[] = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F,
                                               0x05F4, 0x2018, 0x2019, 0x2024, 0x2027, 0xFE13,
                                               0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};
    return std::find(std::begin(insideWords), std::end(insideWords), c) != std::end(insideWords);
}

// Whether the capital sigma at `at` ends a word, and so lower-cases to final sigma: a cased
// letter comes before it and none after it, looking past case-ignorable characters.
bool endsWord(const uchar* begin, const uchar* at, const uchar* end) {
    bool casedBefore = false;
    for (const uchar* q = at; q > begin;) {
        const uchar* lead = q - 1;
        while (lead > begin && (*lead & 0xC0) == 0x80 && q - lead < 4)
            --lead;
        const Decoded d = decode(lead, end);
        const char32_t c = lead + d.size == q ? d.c : kInvalid;
        if (isCaseIgnorable(c)) {
            q = lead;
            continue;
        }
        casedBefore = isCased(c);
        break;
    }
    if (!casedBefore)
        return false;
    for (const uchar* q = at + 2; q < end;) { // capital sigma is two bytes
        const Decoded d = decode(q, end);
        if (!isCaseIgnorable(d.c))
            return !isCased(d.c);
        q += d.size;
    }
    return true;
}

// Writes the folded form of the UTF-8 text at `out`; returns the end of what was written.
// `out` must have room for twice the input (lower-casing grows a character by at most that).
// Lower-cases eight ASCII bytes at once: each byte from 'A' to 'Z' gains 0x20.
quint64 lowerAsciiWord(quint64 word) {
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 atLeastA = word + ones * (0x80 - 'A');
    const quint64 aboveZ = word + ones * (0x7F - 'Z');
    const quint64 upper = atLeastA & ~aboveZ & (ones * 0x80);
    return word | (upper >> 2);
}

char* foldInto(const uchar* p, const uchar* end, char* out) {
    const FoldTable& table = foldTable();
    const uchar* const begin = p;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) { // eight ASCII bytes
                word = lowerAsciiWord(word);
                std::memcpy(out, &word, 8);
                p += 8;
                out += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            const uchar b = *p++;
            *out++ = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
            continue;
        }
        const Decoded d = decode(p, end);
        if (d.c == kInvalid) {
            *out++ = char(*p);
        } else if (d.c == 0x03A3 && endsWord(begin, p, end)) {
            out += encodeUtf8(0x03C2, out); // final sigma
        } else if (d.c < 0x10000) {
            const Folded& f = table[d.c];
            std::memcpy(out, f.bytes, f.size);
            out += f.size;
        } else {
            out += encodeUtf8(QChar::toLower(d.c), out); // no special casing outside the BMP
        }
        p += d.size;
    }
    return out;
}

// The bounds of a UTF-8 text without white space at either end.
QByteArrayView trimmed(QByteArrayView text) {
    auto begin = reinterpret_cast<const uchar*>(text.data());
    auto end = begin + text.size();
    while (begin < end) {
        const Decoded d = decode(begin, end);
        if (!isSpace(d.c))
            break;
        begin += d.size;
    }
    while (end > begin) {
        const uchar* lead = end - 1;
        while (lead > begin && (*lead & 0xC0) == 0x80)
            --lead;
        const Decoded d = decode(lead, end);
        if (lead + d.size != end || !isSpace(d.c))
            break;
        end = lead;
    }
    return QByteArrayView(reinterpret_cast<const char*>(begin), end - begin);
}

} // namespace

void appendNormalized(QByteArrayView utf8, QByteArray& out) {
    thread_local QByteArray scratch;
    if (scratch.size() < 2 * utf8.size())
        scratch.resize(2 * utf8.size());
    auto in = reinterpret_cast<const uchar*>(utf8.data());
    char* end = foldInto(in, in + utf8.size(), scratch.data());
    out.append(trimmed(QByteArrayView(scratch.constData(), end - scratch.constData())));
}

QString normalizeSearch(const QString& text) {
    QByteArray out;
    appendNormalized(text.toUtf8(), out);
    // A byte-order mark at the start belongs to the text; QString::fromUtf8 would drop it.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(out);
}

qsizetype utf8PrefixOfUtf16Units(QByteArrayView utf8, qsizetype units) {
    auto bytes = reinterpret_cast<const uchar*>(utf8.data());
    qsizetype at = 0;
    while (at < utf8.size() && units > 0) {
        const uchar lead = bytes[at];
        const int width = lead >= 0xF0 ? 2 : 1;
        if (width > units)
            break;
        units -= width;
        ++at;
        while (at < utf8.size() && (bytes[at] & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

} // namespace tarnwick
