/*
 * Seals and opens the on-disk mail cache with AES-256-GCM, working in place on one buffer, and
 * parses the decrypted JSON into boxes, messages and drafts. The buffer starts with a header
 * holding the nonce at offset 0 and the tag at nonceSize, and the payload follows from headerSize.
 * Sealing writes a fresh random nonce into the caller's framed buffer, encrypts the payload and
 * stores the tag there; opening sets the stored tag and parses only when GCM verification
 * succeeds. Writing goes through flush and fsync or _commit, so a true from sealToFile means the
 * bytes reached the disk.
 */
#include "client/main/cache_file.h"

#include "client/main/record_parse.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <memory>

namespace tarnwick {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
}

auto* bytesOf(QByteArray& buffer, qsizetype offset) {
    return reinterpret_cast<unsigned char*>(buffer.data() + offset);
}

// OpenSSL takes lengths as int; a cache beyond 2 GB is processed in parts.
constexpr qsizetype kMaxPart = 1 << 30;

// Input and output are the same pointer, since GCM writes exactly as many bytes as it reads.
// Example: a payload of 2.5 GiB after the header runs three updates of 1 GiB, 1 GiB and 0.5 GiB.
bool cryptInPlace(EVP_CIPHER_CTX* context, QByteArray& buffer, qsizetype from,
                  int (*update)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int)) {
    for (qsizetype offset = from; offset < buffer.size(); offset += kMaxPart) {
        int part = int(std::min(kMaxPart, buffer.size() - offset));
        int written = 0;
        unsigned char* data = bytesOf(buffer, offset);
        if (update(context, data, &written, data, part) != 1 || written != part)
            return false;
    }
    return true;
}

bool decryptInPlace(QByteArray& file, const QByteArray& key) {
    using namespace cacheLayout;
    CipherContext context = newContext();
    auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    // The key length is checked before its bytes are used. The tag is set after all the ciphertext
    // has passed and before Final, where GCM verification happens, and any failing step gives
    // false.
    if (!context || key.size() != keySize ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, keyBytes, bytesOf(file, 0)) != 1 ||
        !cryptInPlace(context.get(), file, headerSize, EVP_DecryptUpdate) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize),
                            bytesOf(file, nonceSize)) != 1)
        return false;
    int ignored = 0;
    // Final produces no output in GCM, so the output buffer can be null; a result other than 1
    // means the tag did not match.
    return EVP_DecryptFinal_ex(context.get(), nullptr, &ignored) == 1;
}

std::optional<RecordList> listOf(simdjson::dom::object snapshot, const char* name) {
    simdjson::dom::element value;
    // A missing list counts as empty; otherwise rowsFromElement reads the rows.
    if (snapshot[name].get(value) == simdjson::NO_SUCH_FIELD)
        return RecordList{};
    return rowsFromElement(value);
}

bool syncToDisk(int descriptor) {
#ifdef Q_OS_WIN
    return ::_commit(descriptor) == 0;
#else
    return ::fsync(descriptor) == 0;
#endif
}

} // namespace

QByteArray _sealCache(QByteArray key, QByteArray framed) {
    using namespace cacheLayout;
    // Checked before the nonce is copied, so the header region is known to exist.
    if (key.size() != keySize || framed.size() < headerSize)
        throw CacheWriteError("bad cache key or buffer");
    QByteArray nonce = secureRandomBytes(nonceSize);
    // A new random nonce on every seal, because GCM must never reuse a nonce under the same key.
    std::copy(nonce.begin(), nonce.end(), framed.begin());
    CipherContext context = newContext();
    auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    int ignored = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, keyBytes, bytesOf(framed, 0)) != 1 ||
        !cryptInPlace(context.get(), framed, headerSize, EVP_EncryptUpdate) ||
        EVP_EncryptFinal_ex(context.get(), nullptr, &ignored) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize),
                            bytesOf(framed, nonceSize)) != 1)
        throw CacheWriteError("sealing failed");
    return framed;
}

std::optional<CacheSnapshot> _openCache(QByteArray file, QByteArray key) {
    if (file.size() < cacheLayout::headerSize || !decryptInPlace(file, key))
        return std::nullopt;
    const char* plaintext = file.constData() + cacheLayout::headerSize;
    size_t length = size_t(file.size() - cacheLayout::headerSize);
    // simdjson needs SIMDJSON_PADDING readable bytes after the data. readCacheBytes reserves that
    // much capacity, so usually no copy is made; otherwise the parser is told to copy.
    bool padded = size_t(file.capacity() - file.size()) >= simdjson::SIMDJSON_PADDING;
    // A parser of its own: its buffers are as large as the file and are freed afterwards.
    simdjson::dom::parser parser;
    simdjson::dom::object root;
    // get returns an error code, and a nonzero code means the text is not a JSON object.
    if (parser.parse(plaintext, length, !padded).get_object().get(root))
        return std::nullopt;
    try {
        auto boxes = listOf(root, "boxes");
        auto messages = listOf(root, "messages");
        auto drafts = listOf(root, "drafts");
        return CacheSnapshot{std::move(*boxes), std::move(*messages), std::move(*drafts)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> readCacheBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 size = file.size();
    QByteArray bytes;
    // Reserving the padding up front is what lets _openCache parse without a copy.
    bytes.reserve(qsizetype(size) + qsizetype(simdjson::SIMDJSON_PADDING));
    bytes.resize(qsizetype(size));
    // A short read counts as a failure, not a truncated cache.
    if (file.read(bytes.data(), size) != size)
        return std::nullopt;
    return bytes;
}

void writeDurably(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CacheWriteError("cannot create the cache file");
    // flush moves Qt's buffer to the operating system, and syncToDisk forces it onto the disk; any
    // failure throws.
    if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file.handle()))
        throw CacheWriteError("cannot write the cache file");
    file.close();
}

// Yields null for a missing file, an unreadable file, a wrong key, a failed tag check or bad JSON,
// without telling these apart.
std::shared_ptr<const CacheSnapshot> openCacheFile(QString path, QByteArray key) {
    std::optional<QByteArray> bytes = readCacheBytes(path);
    if (!bytes)
        return nullptr;
    std::optional<CacheSnapshot> snapshot = _openCache(std::move(*bytes), std::move(key));
    if (!snapshot)
        return nullptr;
    return std::make_shared<const CacheSnapshot>(std::move(*snapshot));
}

bool sealToFile(QByteArray key, QByteArray framed, QString path) {
    try {
        // Sealing errors, including a missing random source, and write errors all become false
        // here.
        writeDurably(path, _sealCache(std::move(key), std::move(framed)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray secureRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    // Throws instead of returning unfilled bytes; count must fit in an int.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw std::runtime_error("no secure random source");
    return bytes;
}

} // namespace tarnwick
