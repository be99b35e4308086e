/*
 * Encrypts the device's mail cache with AES-256-GCM and opens it again. sealCache seals a whole
 * plaintext in memory. CacheFileSealer seals the same layout piece by piece into a ".tmp" file and
 * renames it into place only after the tag is written and the file is synced. The two open
 * functions hand the bytes to a CacheStream, which authenticates the whole ciphertext before
 * parsing it. GcmEncryptor must be started before encrypt, and header is called once after the
 * last piece.
 */
#include "client/store/cache_file.h"

#include "client/store/cache_stream.h"

#include <QBuffer>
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

// Encrypts [from, end) in place, in parts of at most kMaxPart so that each length fits an int; a
// 2.5 GiB buffer goes as 1, 1 and 0.5 GiB. GCM output is exactly as long as its input, so any
// other written count is a failure.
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
        // Each start draws a new nonce, so two files sealed under the same key get different
        // nonces; if no secure source is available, this throws.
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
        // The tag exists only once encryption is finalised. Either failure gives an empty header,
        // which both writers treat as failure.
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

// Forces the written bytes onto the disk before the rename, so the file that replaces the old one
// holds its full contents.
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
    // An empty header means finishing failed; a sealed result is always 28 bytes longer than the
    // plaintext.
    if (!encryptor.start(key) || !encryptor.encrypt(plaintext) ||
        (header = encryptor.header()).isEmpty())
        throw CacheWriteError("sealing failed");
    return header + plaintext;
}

std::optional<CacheSnapshot> openCache(QByteArray file, QByteArray key) {
    auto bytes = std::make_unique<QBuffer>();
    bytes->setData(file);
    if (!bytes->open(QIODevice::ReadOnly))
        return std::nullopt;
    CacheStream stream(std::move(bytes), std::move(key));
    // authenticate checks the tag over all the ciphertext before any of it is parsed.
    if (!stream.authenticate() || !stream.readRest())
        return std::nullopt;
    return stream.snapshot();
}

std::shared_ptr<const CacheSnapshot> openCacheFile(QString path, QByteArray key) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    CacheStream stream(std::move(file), std::move(key));
    if (!stream.authenticate() || !stream.readRest())
        return nullptr;
    return std::make_shared<const CacheSnapshot>(stream.snapshot());
}

// The flag failed is sticky: after the first failure every call does nothing and finish returns
// false.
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
            // Set before the attempt, so a failed open is not retried on the next piece.
            opened = true;
            // The header is written last; until then the file holds a placeholder for it.
            check(encryptor.start(key) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  file.write(QByteArray(cacheLayout::headerSize, '\0')) == cacheLayout::headerSize);
        }
        return !failed;
    }

    // Only the first failure closes and deletes the ".tmp" file; the file at path is left
    // untouched.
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
    // For example, "mail-cache.v1" is written as "mail-cache.v1.tmp" first.
    d->file.setFileName(d->path + QStringLiteral(".tmp"));
}

CacheFileSealer::~CacheFileSealer() = default;

void CacheFileSealer::append(QByteArray& piece) {
    if (d->ready())
        d->check(d->encryptor.encrypt(piece) && d->file.write(piece) == piece.size());
}

// With no piece appended, ready still opens the file, so finish produces a header with empty
// ciphertext.
bool CacheFileSealer::finish() {
    if (!d->ready())
        return false;
    const QByteArray header = d->encryptor.header();
    // The seek back to 0 writes the real header over the placeholder, then flush and sync run
    // before the rename.
    d->check(!header.isEmpty() && d->file.seek(0) && d->file.write(header) == header.size() &&
             d->file.flush() && syncToDisk(d->file.handle()));
    d->file.close();
    if (d->failed)
        return false;
    std::error_code error;
    // The error_code overload reports a failure instead of throwing; a failed rename removes the
    // ".tmp" file through check.
    std::filesystem::rename(d->file.fileName().toStdU16String(), d->path.toStdU16String(), error);
    d->check(!error);
    return !d->failed;
}

QByteArray secureRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    // count is narrowed to int for OpenSSL, and a failure throws rather than returning weak bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw std::runtime_error("no secure random source");
    return bytes;
}

} // namespace tarnwick
