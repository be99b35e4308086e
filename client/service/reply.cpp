/*
 * Turns a reply's raw body into UTF-8 by the charset in its Content-Type, and from there into text
 * or a JSON map. charsetOf picks one of three decodings, and utf8Body checks or converts the bytes
 * by it. decodeBody and jsonMap both go through utf8Body, so a malformed body gives nullopt from
 * either.
 */
#include "client/service/reply.h"

#include <QStringDecoder>

namespace tarnwick {
namespace {

enum class Charset { Utf8, Latin1, Ascii };

// Parts after the first ';' are parameters and part 0 is the media type; the first charset
// parameter decides. For example, "text/html; Charset=\"UTF-8\"" is lowercased and unquoted to
// utf-8, which gives Utf8.
Charset charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QByteArray parameter = parts[i].trimmed();
        qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray name = parameter.mid(equals + 1).trimmed().toLower();
        // The size check stops a lone '"' from counting as both the opening and the closing quote.
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        if (name == "utf-8" || name == "utf8")
            return Charset::Utf8;
        if (name == "us-ascii" || name == "ascii")
            return Charset::Ascii;
        return Charset::Latin1; // Latin-1 itself, and every charset we do not know
    }
    // With no charset parameter, only application/json is UTF-8. An absent header gives an empty
    // media type and so Latin-1.
    QByteArray mediaType = parts.value(0).trimmed().toLower();
    return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isValidUtf8(const QByteArray& bytes) {
    // The whole body is decoded in one call, and hasError then reports any malformed sequence in
    // it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

std::optional<QByteArray> utf8Body(const Reply& reply) {
    switch (charsetOf(reply.contentType)) {
    case Charset::Utf8:
        if (!isValidUtf8(reply.body))
            return std::nullopt;
        return reply.body;
    case Charset::Ascii:
        if (!isAscii(reply.body))
            return std::nullopt;
        return reply.body;
    case Charset::Latin1:
        // ASCII bytes are the same in Latin-1 and UTF-8, so they pass unchanged. Otherwise each
        // byte becomes one character and is re-encoded: byte 0xE9 becomes the two bytes 0xC3 0xA9.
        if (isAscii(reply.body))
            return reply.body;
        return QString::fromLatin1(reply.body).toUtf8();
    }
    return std::nullopt;
}

std::optional<QString> decodeBody(const Reply& reply) {
    auto utf8 = utf8Body(reply);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

std::optional<Record> jsonMap(const Reply& reply) {
    auto utf8 = utf8Body(reply);
    if (!utf8)
        return std::nullopt;
    return Record::parse(*utf8);
}

} // namespace tarnwick
