#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zubd {

// Must run once before any other function here (initialises libsodium).
bool initSecrets();

// A record identifier: lower-case letters and digits, always starting with a letter so that
// it can never be all digits.
std::string newId();

// A bearer token (256 random bits, URL-safe base64) and the hash under which it is stored.
std::string newToken();
std::string tokenHash(std::string_view token);

// What one argon2id hash costs: passes over its memory, and that memory. The defaults are
// libsodium's interactive limits; a verification costs what the stored hash was made with.
struct PasswordHashCost
{
    unsigned long long passes = 2;
    std::size_t memoryBytes = 64U * 1024U * 1024U;
};

// argon2id in libsodium's self-describing string form. Hashing is expensive by design, so
// at most a couple run at once; the rest wait their turn.
std::string hashPassword(std::string_view password, const PasswordHashCost &cost = {});
bool verifyPassword(std::string_view password, const std::string &stored);

// base64url(SHA-256(text)) without padding, as PKCE's S256 method defines it.
std::string pkceChallenge(std::string_view verifier);

bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace zubd
