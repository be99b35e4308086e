#include "client/store/cache_stream.h"

#include "client/base/record_parse.h"

#include <QFile>

#include <openssl/evp.h>

#include <cstring>

namespace tarnwick {
namespace {

// The file is decrypted in pieces of this size; a piece is the most plaintext ever held.
constexpr qsizetype kChunkBytes = 4 << 20;
// Records are parsed together once their text reaches about this size, so the parser's
// buffers stay this small whatever the size of the file.
constexpr qsizetype kBatchBytes = 1 << 20;

const char* const kListNames[] = {"boxes", "messages", "drafts"};
enum List { Boxes, Messages, Drafts, NoList };

// AES-256-GCM decryption of the ciphertext that follows the header, one piece at a time.
class GcmDecryptor {
public:
    bool start(const QByteArray& key, const QByteArray& header) {
        m_context.reset(EVP_CIPHER_CTX_new());
        m_tag = header.mid(cacheLayout::nonceSize, cacheLayout::tagSize);
        const auto* nonce = reinterpret_cast<const unsigned char*>(header.constData());
        return m_context && key.size() == cacheLayout::keySize &&
               EVP_DecryptInit_ex(m_context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) ==
                   1 &&
               EVP_DecryptInit_ex(m_context.get(), nullptr, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()),
                                  nonce) == 1;
    }
    bool decrypt(QByteArray& piece) {
        int written = 0;
        auto* data = reinterpret_cast<unsigned char*>(piece.data());
        return EVP_DecryptUpdate(m_context.get(), data, &written, data, int(piece.size())) == 1 &&
               written == piece.size();
    }
    // True when everything decrypted so far carries the file's tag.
    bool authentic() {
        int ignored = 0;
        return EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_SET_TAG, int(m_tag.size()),
                                   m_tag.data()) == 1 &&
               EVP_DecryptFinal_ex(m_context.get(), nullptr, &ignored) == 1;
    }

private:
    struct Free {
        void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    };
    std::unique_ptr<EVP_CIPHER_CTX, Free> m_context;
    QByteArray m_tag;
};

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Where a JSON value is while its bytes go by: inside a string (and after a backslash), and
// how deep in maps and lists.
struct ValueScan {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool scalar = false; // a number or literal: it ends at the next delimiter
};

// Consumes bytes of one value from [p, end) into `out`. Returns where it stopped; `done` is
// set when the value ended there. Strings are skipped with memchr, so the cost is close to a
// copy for the long texts that make up most of a message.
const char* scanValue(const char* p, const char* end, ValueScan& s, QByteArray& out, bool& done) {
    const char* start = p;
    const char* quote = nullptr; // the next '"' at or after p, once looked for
    while (p < end) {
        if (s.inString) {
            if (s.escaped) {
                s.escaped = false;
                ++p;
                continue;
            }
            if (!quote || quote < p) {
                quote = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
                if (!quote)
                    quote = end;
            }
            const char* slash = static_cast<const char*>(std::memchr(p, '\\', size_t(quote - p)));
            if (slash) {
                s.escaped = true;
                p = slash + 1;
                continue;
            }
            p = quote;
            if (p == end)
                break;
            ++p;
            s.inString = false;
            if (s.depth == 0) {
                done = true;
                break;
            }
            continue;
        }
        const char c = *p;
        if (s.scalar) {
            if (c == ',' || c == '}' || c == ']' || isSpace(c)) {
                done = true;
                break;
            }
            ++p;
            continue;
        }
        ++p;
        if (c == '"') {
            s.inString = true;
        } else if (c == '{' || c == '[') {
            ++s.depth;
        } else if (c == '}' || c == ']') {
            if (--s.depth == 0) {
                done = true;
                break;
            }
        }
    }
    out.append(start, p - start);
    return p;
}

// Starts a value at its first byte; false when no JSON value starts with it.
bool beginValue(char c, ValueScan& s) {
    s = ValueScan{};
    if (c == '{' || c == '[' || c == '"')
        return true;
    s.scalar = c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
    return s.scalar;
}

} // namespace

struct CacheStream::State {
    std::unique_ptr<QIODevice> source;
    QByteArray key;
    QByteArray header;
    GcmDecryptor decryptor;
    QByteArray chunk;
    qsizetype position = 0; // in chunk
    bool endOfFile = false;
    bool failed = false;

    // Where the scanner is in the snapshot's text.
    enum class Step {
        Open,         // before '{'
        KeyOrClose,   // after '{'
        Key,          // inside a key
        Colon,        // after a key
        Value,        // after ':'
        CommaOrClose, // after a value
        NextKey,      // after ','
        ItemOrClose,  // after '['
        Item,         // inside a list item
        ItemCommaOrClose,
        NextItem, // after ',' in a list
        Other,    // inside the value of a key that is none of the lists
        Done,     // after the closing '}'
    } step = Step::Open;
    ValueScan scan;
    QByteArray keyText; // the key being read, quotes included
    QByteArray other;   // the value of another key, checked as JSON when it ends
    List list = NoList;
    bool seen[3] = {false, false, false};
    bool closed[3] = {false, false, false};

    QByteArray batch; // "[" and the current batch's items, separated by commas
    qsizetype batchItems = 0;
    simdjson::dom::parser parser;
    CacheSnapshot snapshot;

    RecordList& records(List which) {
        return which == Boxes      ? snapshot.boxes
               : which == Messages ? snapshot.messages
                                   : snapshot.drafts;
    }

    // Parses a key or another value on its own (the parser copies it into a padded buffer).
    bool parseOther(QByteArrayView text, simdjson::dom::element& value) {
        return !parser.parse(text.data(), size_t(text.size()), true).get(value);
    }

    // Which list a key names; the first of two equal keys counts, as in any JSON reader.
    bool takeKey() {
        simdjson::dom::element value;
        std::string_view name;
        if (!parseOther(keyText, value) || value.get_string().get(name))
            return false;
        list = NoList;
        for (int i = 0; i < 3; ++i)
            if (name == kListNames[i] && !seen[i]) {
                seen[i] = true;
                list = List(i);
            }
        return true;
    }

    bool flushBatch() {
        if (batchItems == 0)
            return true;
        batch.append(']');
        batch.reserve(batch.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        simdjson::dom::element root;
        if (parser.parse(batch.constData(), size_t(batch.size()), false).get(root))
            return false;
        try {
            RecordList parsed = rowsFromElement(root);
            RecordList& into = records(list);
            into.insert(into.end(), std::make_move_iterator(parsed.begin()),
                        std::make_move_iterator(parsed.end()));
        } catch (const RowsError&) {
            return false;
        }
        batch.resize(0);
        batchItems = 0;
        return true;
    }

    qsizetype messagesIn() const {
        return qsizetype(snapshot.messages.size()) + (list == Messages ? batchItems : 0);
    }

    // Reads and decrypts the next piece; at the end of the file, checks the tag.
    bool nextChunk() {
        chunk.resize(kChunkBytes);
        const qint64 read = source->read(chunk.data(), kChunkBytes);
        if (read < 0)
            return false;
        chunk.resize(qsizetype(read));
        position = 0;
        if (read == 0) {
            endOfFile = true;
            return decryptor.authentic();
        }
        return decryptor.decrypt(chunk);
    }

    // Moves the scanner over the bytes of the current chunk until `pause` holds after an
    // item, or the chunk is used up. False on a damaged text.
    template <typename Pause> bool scanChunk(Pause pause) {
        const char* begin = chunk.constData();
        const char* end = begin + chunk.size();
        const char* p = begin + position;
        while (p < end) {
            const char c = *p;
            switch (step) {
            case Step::Open:
            case Step::KeyOrClose:
            case Step::Colon:
            case Step::Value:
            case Step::CommaOrClose:
            case Step::NextKey:
            case Step::ItemOrClose:
            case Step::ItemCommaOrClose:
            case Step::NextItem:
            case Step::Done:
                if (isSpace(c)) {
                    ++p;
                    continue;
                }
                if (!structural(c, p))
                    return false;
                break;
            case Step::Key:
            case Step::Item:
            case Step::Other: {
                QByteArray& out = step == Step::Key ? keyText : step == Step::Item ? batch : other;
                bool done = false;
                p = scanValue(p, end, scan, out, done);
                if (!done)
                    break;
                if (!valueEnded())
                    return false;
                if (step == Step::ItemCommaOrClose && pause()) {
                    position = p - begin;
                    return true;
                }
                break;
            }
            }
        }
        position = p - begin;
        return true;
    }

    // One structural byte outside any value; advances p past it (or leaves it to a value).
    bool structural(char c, const char*& p) {
        switch (step) {
        case Step::Open:
            if (c != '{')
                return false;
            step = Step::KeyOrClose;
            ++p;
            return true;
        case Step::KeyOrClose:
        case Step::NextKey:
            if (c == '}' && step == Step::KeyOrClose) {
                step = Step::Done;
                ++p;
                return true;
            }
            if (c != '"')
                return false;
            keyText.resize(0);
            beginValue(c, scan);
            step = Step::Key;
            return true;
        case Step::Colon:
            if (c != ':')
                return false;
            step = Step::Value;
            ++p;
            return true;
        case Step::Value:
            if (list != NoList) {
                if (c != '[')
                    return false;
                step = Step::ItemOrClose;
                ++p;
                return true;
            }
            if (!beginValue(c, scan))
                return false;
            other.resize(0);
            step = Step::Other;
            return true;
        case Step::CommaOrClose:
            if (c != ',' && c != '}')
                return false;
            step = c == ',' ? Step::NextKey : Step::Done;
            ++p;
            return true;
        case Step::ItemOrClose:
        case Step::NextItem:
            if (c == ']' && step == Step::ItemOrClose)
                return closeList(p);
            if (c != '{')
                return false;
            beginValue(c, scan);
            batch.append(batchItems == 0 ? '[' : ',');
            step = Step::Item;
            return true;
        case Step::ItemCommaOrClose:
            if (c == ']')
                return closeList(p);
            if (c != ',')
                return false;
            step = Step::NextItem;
            ++p;
            return true;
        default:
            return false; // anything after the closing '}'
        }
    }

    bool closeList(const char*& p) {
        if (!flushBatch())
            return false;
        closed[list] = true;
        list = NoList;
        step = Step::CommaOrClose;
        ++p;
        return true;
    }

    // A key, an item or another value has just ended.
    bool valueEnded() {
        switch (step) {
        case Step::Key:
            step = Step::Colon;
            return takeKey();
        case Step::Item:
            ++batchItems;
            step = Step::ItemCommaOrClose;
            return batch.size() < kBatchBytes || flushBatch();
        default: {
            simdjson::dom::element ignored;
            step = Step::CommaOrClose;
            return parseOther(other, ignored);
        }
        }
    }

    // Reads until `pause` holds after an item, or to the end of the file.
    template <typename Pause> bool readUntil(Pause pause) {
        if (failed)
            return false;
        bool paused = false;
        auto pauseHere = [&] { return paused = pause(); };
        while (!paused) {
            if (position == chunk.size()) {
                if (endOfFile)
                    break;
                if (!nextChunk()) {
                    failed = true;
                    return false;
                }
                continue;
            }
            if (!scanChunk(pauseHere)) {
                failed = true;
                return false;
            }
        }
        const bool whole = paused ? flushBatch() : step == Step::Done;
        failed = !whole;
        return whole;
    }
};

CacheStream::CacheStream(std::unique_ptr<QIODevice> source, QByteArray key)
    : d(std::make_unique<State>()) {
    d->source = std::move(source);
    d->key = std::move(key);
}

CacheStream::~CacheStream() = default;

bool CacheStream::authenticate() {
    d->header = d->source->read(cacheLayout::headerSize);
    if (d->header.size() != cacheLayout::headerSize || !d->decryptor.start(d->key, d->header))
        return false;
    while (!d->endOfFile)
        if (!d->nextChunk())
            return false;
    // Read again from the start of the ciphertext, now to parse it.
    d->chunk = QByteArray();
    d->position = 0;
    d->endOfFile = false;
    return d->source->seek(cacheLayout::headerSize) && d->decryptor.start(d->key, d->header);
}

bool CacheStream::readFirst(qsizetype count) {
    return d->readUntil([&] { return d->closed[Boxes] && d->messagesIn() >= count; });
}

bool CacheStream::readRest() {
    return d->readUntil([] { return false; });
}

bool CacheStream::complete() const {
    return d->step == State::Step::Done && d->endOfFile;
}

const CacheSnapshot& CacheStream::snapshot() const {
    return d->snapshot;
}

std::shared_ptr<CacheStream> openCacheStream(QString path, QByteArray key) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    auto stream = std::make_shared<CacheStream>(std::move(file), std::move(key));
    if (!stream->authenticate() || !stream->readFirst(kFirstScreenMessages))
        return nullptr;
    return stream;
}

} // namespace tarnwick
