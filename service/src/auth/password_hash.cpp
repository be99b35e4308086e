/*
 * Hashes and checks passwords with scrypt through OpenSSL. hashPassword draws a fresh salt,
 * derives a 32-byte key with the fixed cost settings and joins both into the six-part stored
 * string. verifyPassword splits that string, reads the cost settings back from it, derives again
 * with them and compares in constant time. Both paths go through derive, which every thread shares
 * through one two-slot semaphore.
 */
#include "auth/password_hash.h"

#include "auth/tokens.h"
#include "util/crypto_util.h"

#include <openssl/evp.h>

#include <charconv>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <vector>

namespace tarnwick::service {

namespace {

// One of OWASP's equivalent scrypt settings: 16 MiB of memory, parallelism 5.
constexpr std::uint64_t kCostN = 1 << 14;
constexpr std::uint64_t kBlockR = 8;
constexpr std::uint64_t kParallelP = 5;
// The most memory one derivation may use; a stored hash whose N, r or p need more makes
// EVP_PBE_scrypt fail, and verifyPassword turns that into false.
constexpr std::uint64_t kMaxMemory = 64ull * 1024 * 1024;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Process-wide: a third concurrent caller blocks in acquire until one running derivation releases
// its slot.
std::counting_semaphore<2> derivationSlots(2);

struct Parameters {
    std::uint64_t n, r, p;
};

std::string derive(std::string_view password, std::string_view salt, Parameters params) {
    std::string out(kHashBytes, '\0');
    derivationSlots.acquire();
    const int ok = EVP_PBE_scrypt(password.data(), password.size(),
                                  reinterpret_cast<const unsigned char*>(salt.data()), salt.size(),
                                  params.n, params.r, params.p, kMaxMemory,
                                  reinterpret_cast<unsigned char*>(out.data()), out.size());
    derivationSlots.release();
    if (ok != 1) {
        throw std::runtime_error("password derivation failed");
    }
    return out;
}

// Keeps empty parts and the text after the last separator: "a$$b" gives "a", "", "b", and text
// with no separator gives one part, so an extra "$" fails the six-part check.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Accepts only a whole decimal number above zero that fits 64 bits: "16384" passes; "16384x",
// "-1", "0" and an overflowing value fail.
bool readNumber(std::string_view text, std::uint64_t& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out > 0;
}

} // namespace

std::string hashPassword(std::string_view password) {
    const std::string salt = randomBytes(kSaltBytes);
    const Parameters params{kCostN, kBlockR, kParallelP};
    return "scrypt$" + std::to_string(params.n) + "$" + std::to_string(params.r) + "$" +
           std::to_string(params.p) + "$" + base64Encode(salt) + "$" +
           base64Encode(derive(password, salt, params));
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    const auto parts = split(stored, '$');
    Parameters params{};
    if (parts.size() != 6 || parts[0] != "scrypt" || !readNumber(parts[1], params.n) ||
        !readNumber(parts[2], params.r) || !readNumber(parts[3], params.p)) {
        return false;
    }
    const auto salt = base64Decode(parts[4]);
    const auto expected = base64Decode(parts[5]);
    if (!salt || !expected || expected->size() != kHashBytes) {
        return false;
    }
    try {
        return constantTimeEquals(derive(password, *salt, params), *expected);
    } catch (const std::runtime_error&) {
        return false; // parameters beyond the memory limit: not a hash this service wrote
    }
}

bool verifyPasswordOrDecoy(std::string_view password, const std::optional<std::string>& stored) {
    static std::once_flag once;
    static std::string decoy;
    if (!stored) {
        // The decoy is built on the first miss only, from a random token as password; call_once
        // keeps concurrent first misses from building it twice.
        std::call_once(once, [] { decoy = hashPassword(newSessionToken()); });
        // The result is ignored: the call is made for the time it takes, and a missing account
        // always answers false.
        verifyPassword(password, decoy);
        return false;
    }
    return verifyPassword(password, *stored);
}

} // namespace tarnwick::service
