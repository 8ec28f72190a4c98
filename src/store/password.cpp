// The stored Password value: libsodium's Argon2id string, or a plain text of earlier versions.
#include "store/password.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace varnel {

namespace {

constexpr std::string_view kHashPrefix = "$argon2id$";

// sodium_init is idempotent and thread-safe; the static only spares the repeated call.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Byte-for-byte comparison whose time depends on the stored length only: the typed text is
// cut or padded to that length first, and a length difference is folded in at the end.
bool plainMatches(std::string_view typed, std::string_view stored) {
  std::string candidate(stored.size(), '\0');
  const std::size_t common = std::min(typed.size(), stored.size());
  if (common > 0) std::memcpy(candidate.data(), typed.data(), common);
  const bool sameBytes = sodium_memcmp(candidate.data(), stored.data(), stored.size()) == 0;
  wipe(candidate);
  return sameBytes & (typed.size() == stored.size());
}

}  // namespace

bool isPasswordHash(std::string_view stored) {
  return stored.starts_with(kHashPrefix);
}

std::string makePasswordValue(std::string_view typed) {
  if (typed.empty()) return {};
  if (sodiumReady()) {
    char hashed[crypto_pwhash_STRBYTES];
    // The algorithm is named rather than left to the library's default, so the value always
    // carries the prefix that isPasswordHash looks for.
    if (crypto_pwhash_str_alg(
            hashed, typed.data(), typed.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) == 0) {
      return std::string(hashed);
    }
  }
  return std::string(typed);
}

bool checkPassword(std::string_view typed, std::string_view stored) {
  if (!isPasswordHash(stored)) return plainMatches(typed, stored);
  if (!sodiumReady()) return false;
  const std::string terminated(stored);
  return crypto_pwhash_str_verify(terminated.c_str(), typed.empty() ? "" : typed.data(),
                                  typed.size()) == 0;
}

void wipe(std::string& secret) {
  // Up to the capacity: a shorter text may have left bytes of a longer one behind.
  secret.resize(secret.capacity());
  sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace varnel
