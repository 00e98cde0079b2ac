/*
 * Wraps libsodium for the server's random record ids, bearer tokens and their hashes, argon2id
 * password hashing and checking, PKCE S256 challenges and constant-time comparison. Each hash or
 * check holds a GateTurn for its whole run; the turn waits on one process-wide HashGate until
 * fewer than two are in progress. initSecrets must have succeeded before any other function here
 * is called.
 */
#include "server/src/auth/secrets.h"

#include <sodium.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace zubd {

namespace {

std::string toBase64Url(const unsigned char *data, std::size_t size)
{
    // libsodium's encoded length counts a terminating NUL, so the buffer is one longer than the
    // text; the resize below cuts it back to the characters actually written.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// Each argon2id hash takes tens of megabytes; bounding the concurrency keeps a burst of
// sign-ins from exhausting memory.
class HashGate
{
public:
    void enter()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] {
            // At most two hashes run at once; a third caller blocks here until leave() frees a
            // slot.
            return m_running < 2;
        });
        ++m_running;
    }
    void leave()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        // Notifying after the lock is released lets the woken waiter take it straight away; one
        // waiter is enough because one slot was freed.
        m_cv.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_running = 0;
};

HashGate &hashGate()
{
    // A function-local static is built once, on first use, with thread-safe initialisation, and
    // every caller shares it.
    static HashGate gate;
    return gate;
}

struct GateTurn
{
    // Entering in the constructor and leaving in the destructor frees the slot even when the hash
    // throws; copying is deleted so a turn cannot be left twice.
    GateTurn() { hashGate().enter(); }
    ~GateTurn() { hashGate().leave(); }
    GateTurn(const GateTurn &) = delete;
    GateTurn &operator=(const GateTurn &) = delete;
};

} // namespace

bool initSecrets()
{
    return sodium_init() >= 0;
}

std::string newId()
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    id.reserve(20);
    // The first character comes from the 26 letters only and the other 19 from all 36 characters,
    // giving 20 in all.
    id.push_back(letters[randombytes_uniform(static_cast<uint32_t>(letters.size()))]);
    while (id.size() < 20)
        id.push_back(alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))]);
    return id;
}

std::string newToken()
{
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toBase64Url(bytes.data(), bytes.size());
}

std::string tokenHash(std::string_view token)
{
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char *>(token.data()),
                       token.size(), nullptr, 0);
    // Two hex digits per byte plus one for the NUL that sodium_bin2hex writes; pop_back drops it,
    // leaving 64 characters for the 32-byte digest.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

// Keeps the header's plain-number defaults equal to libsodium's interactive limits, so the header
// needs no sodium include and the two cannot drift apart.
static_assert(PasswordHashCost{}.passes == crypto_pwhash_OPSLIMIT_INTERACTIVE);
static_assert(PasswordHashCost{}.memoryBytes == crypto_pwhash_MEMLIMIT_INTERACTIVE);

std::string hashPassword(std::string_view password, const PasswordHashCost &cost)
{
    GateTurn turn;
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // Any nonzero result is reported as running out of memory.
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), cost.passes, cost.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return std::string(out.data());
}

bool verifyPassword(std::string_view password, const std::string &stored)
{
    GateTurn turn;
    // The passes and memory are read from the stored string itself, so hashes made with any cost
    // setting still verify.
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string pkceChallenge(std::string_view verifier)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(verifier.data()), verifier.size());
    return toBase64Url(digest.data(), digest.size());
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // A length mismatch returns at once; two empty strings are equal without calling
    // sodium_memcmp.
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace zubd
