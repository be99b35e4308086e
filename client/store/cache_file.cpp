#include "client/store/cache_file.h"

#include "client/base/record_parse.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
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

auto* keyBytesOf(const QByteArray& key) {
    return reinterpret_cast<const unsigned char*>(key.constData());
}

// OpenSSL takes lengths as int; a cache beyond 2 GB is processed in parts.
constexpr qsizetype kMaxPart = 1 << 30;

using CryptUpdate = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);

bool cryptInPlace(EVP_CIPHER_CTX* context, QByteArray& buffer, qsizetype from, CryptUpdate update) {
    for (qsizetype offset = from; offset < buffer.size(); offset += kMaxPart) {
        int part = int(std::min(kMaxPart, buffer.size() - offset));
        int written = 0;
        unsigned char* data = bytesOf(buffer, offset);
        if (update(context, data, &written, data, part) != 1 || written != part)
            return false;
    }
    return true;
}

// AES-256-GCM encryption fed one piece after another; the tag covers all of them.
class GcmEncryptor {
public:
    // Starts under `key` with a fresh nonce; false when the key or the cipher is unusable.
    bool start(const QByteArray& key) {
        m_nonce = secureRandomBytes(cacheLayout::nonceSize);
        return m_context && key.size() == cacheLayout::keySize &&
               EVP_EncryptInit_ex(m_context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) ==
                   1 &&
               EVP_EncryptInit_ex(m_context.get(), nullptr, nullptr, keyBytesOf(key),
                                  bytesOf(m_nonce, 0)) == 1;
    }
    bool encrypt(QByteArray& piece, qsizetype from = 0) {
        return cryptInPlace(m_context.get(), piece, from, EVP_EncryptUpdate);
    }
    // The nonce and the tag as they open the file; empty when finishing failed.
    QByteArray header() {
        QByteArray tag(cacheLayout::tagSize, Qt::Uninitialized);
        int ignored = 0;
        if (EVP_EncryptFinal_ex(m_context.get(), nullptr, &ignored) != 1 ||
            EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_GET_TAG, int(tag.size()),
                                bytesOf(tag, 0)) != 1)
            return {};
        return m_nonce + tag;
    }

private:
    CipherContext m_context = newContext();
    QByteArray m_nonce;
};

bool decryptInPlace(QByteArray& file, const QByteArray& key) {
    using namespace cacheLayout;
    CipherContext context = newContext();
    if (!context || key.size() != keySize ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, keyBytesOf(key), bytesOf(file, 0)) !=
            1 ||
        !cryptInPlace(context.get(), file, headerSize, EVP_DecryptUpdate) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize),
                            bytesOf(file, nonceSize)) != 1)
        return false;
    int ignored = 0;
    return EVP_DecryptFinal_ex(context.get(), nullptr, &ignored) == 1;
}

std::optional<RecordList> listOf(simdjson::dom::object snapshot, const char* name) {
    simdjson::dom::element value;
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

QByteArray sealCache(QByteArray key, QByteArray plaintext) {
    GcmEncryptor encryptor;
    QByteArray header;
    if (!encryptor.start(key) || !encryptor.encrypt(plaintext) ||
        (header = encryptor.header()).isEmpty())
        throw CacheWriteError("sealing failed");
    return header + plaintext;
}

std::optional<CacheSnapshot> openCache(QByteArray file, QByteArray key) {
    if (file.size() < cacheLayout::headerSize || !decryptInPlace(file, key))
        return std::nullopt;
    const char* plaintext = file.constData() + cacheLayout::headerSize;
    size_t length = size_t(file.size() - cacheLayout::headerSize);
    bool padded = size_t(file.capacity() - file.size()) >= simdjson::SIMDJSON_PADDING;
    // A parser of its own: its buffers are as large as the file and are freed afterwards.
    simdjson::dom::parser parser;
    simdjson::dom::object root;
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
    bytes.reserve(qsizetype(size) + qsizetype(simdjson::SIMDJSON_PADDING));
    bytes.resize(qsizetype(size));
    if (file.read(bytes.data(), size) != size)
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const CacheSnapshot> openCacheFile(QString path, QByteArray key) {
    std::optional<QByteArray> bytes = readCacheBytes(path);
    if (!bytes)
        return nullptr;
    std::optional<CacheSnapshot> snapshot = openCache(std::move(*bytes), std::move(key));
    if (!snapshot)
        return nullptr;
    return std::make_shared<const CacheSnapshot>(std::move(*snapshot));
}

struct CacheFileSealer::State {
    QByteArray key;
    QString path;
    QFile file;
    GcmEncryptor encryptor;
    bool opened = false;
    bool failed = false;

    // Opens the ".tmp" file on first use; false once anything failed.
    bool ready() {
        if (!opened) {
            opened = true;
            // The header is written last; until then the file holds a placeholder for it.
            check(encryptor.start(key) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  file.write(QByteArray(cacheLayout::headerSize, '\0')) == cacheLayout::headerSize);
        }
        return !failed;
    }

    void check(bool ok) {
        if (ok || failed)
            return;
        failed = true;
        file.close();
        file.remove();
    }
};

CacheFileSealer::CacheFileSealer(QByteArray key, QString path) : d(std::make_unique<State>()) {
    d->key = std::move(key);
    d->path = std::move(path);
    d->file.setFileName(d->path + QStringLiteral(".tmp"));
}

CacheFileSealer::~CacheFileSealer() = default;

void CacheFileSealer::append(QByteArray& piece) {
    if (d->ready())
        d->check(d->encryptor.encrypt(piece) && d->file.write(piece) == piece.size());
}

bool CacheFileSealer::finish() {
    if (!d->ready())
        return false;
    const QByteArray header = d->encryptor.header();
    d->check(!header.isEmpty() && d->file.seek(0) && d->file.write(header) == header.size() &&
             d->file.flush() && syncToDisk(d->file.handle()));
    d->file.close();
    if (d->failed)
        return false;
    std::error_code error;
    std::filesystem::rename(d->file.fileName().toStdU16String(), d->path.toStdU16String(), error);
    d->check(!error);
    return !d->failed;
}

QByteArray secureRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw std::runtime_error("no secure random source");
    return bytes;
}

} // namespace tarnwick
