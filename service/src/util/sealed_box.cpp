/*
 * Seals small secrets with AES-256-GCM under a 32-byte key, binding each one to a caller-given
 * context string that is authenticated but never stored. sealSecret draws a fresh random nonce on
 * every call, so sealing the same value twice gives different output. openSecret splits the stored
 * form back into nonce, ciphertext and tag, and returns nullopt whenever GCM verification fails.
 * Both go through startCipher and feed the context before any payload.
 */
#include "util/sealed_box.h"

#include "util/crypto_util.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace tarnwick::service {

namespace {

constexpr char kVersion = 1;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

CipherContext startCipher(std::string_view key, std::string_view nonce, bool encrypt) {
    // Also checked when opening, so a key of the wrong length throws there rather than giving
    // nullopt.
    if (key.size() != kSealingKeyBytes) {
        throw std::invalid_argument("a sealing key has 32 bytes");
    }
    CipherContext cipher(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The nonce length must be set between the two init calls: the first picks the cipher, the
    // second takes the key and nonce.
    if (!cipher ||
        EVP_CipherInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_CipherInit_ex(cipher.get(), nullptr, nullptr, bytes(key), bytes(nonce),
                          encrypt ? 1 : 0) != 1) {
        throw std::runtime_error("AES-GCM could not be set up");
    }
    return cipher;
}

bool addContext(EVP_CIPHER_CTX* cipher, std::string_view context) {
    int unused = 0;
    // A null output buffer makes GCM take these bytes as authenticated data only; they must be fed
    // before the payload.
    return EVP_CipherUpdate(cipher, nullptr, &unused, bytes(context),
                            static_cast<int>(context.size())) == 1;
}

} // namespace

std::string sealSecret(std::string_view key, std::string_view plain, std::string_view context) {
    const std::string nonce = randomBytes(kNonceBytes);
    CipherContext cipher = startCipher(key, nonce, true);
    // GCM adds no padding, so the ciphertext is exactly as long as the plaintext and the final
    // call writes nothing more.
    std::string body(plain.size(), '\0');
    int written = 0;
    int finished = 0;
    std::string tag(kTagBytes, '\0');
    if (!addContext(cipher.get(), context) ||
        EVP_EncryptUpdate(cipher.get(), bytes(body), &written, bytes(plain),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.get(), bytes(body) + written, &finished) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1) {
        throw std::runtime_error("AES-GCM sealing failed");
    }
    // A 5-byte secret becomes 1 + 12 + 5 + 16 = 34 bytes.
    return std::string(1, kVersion) + nonce + body + tag;
}

std::optional<std::string> openSecret(std::string_view key, std::string_view sealed,
                                      std::string_view context) {
    // Anything under 29 bytes cannot hold version, nonce and tag; a different version byte is
    // refused without trying to decrypt.
    if (sealed.size() < 1 + kNonceBytes + kTagBytes || sealed[0] != kVersion) {
        return std::nullopt;
    }
    const std::string_view nonce = sealed.substr(1, kNonceBytes);
    const std::string_view body =
        sealed.substr(1 + kNonceBytes, sealed.size() - 1 - kNonceBytes - kTagBytes);
    std::string tag(sealed.substr(sealed.size() - kTagBytes));
    CipherContext cipher = startCipher(key, nonce, false);
    std::string plain(body.size(), '\0');
    int written = 0;
    int finished = 0;
    if (!addContext(cipher.get(), context) ||
        EVP_DecryptUpdate(cipher.get(), bytes(plain), &written, bytes(body),
                          static_cast<int>(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), bytes(plain) + written, &finished) != 1) {
        return std::nullopt;
    }
    return plain;
}

} // namespace tarnwick::service
