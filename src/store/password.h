// The stored Password value and the typed texts that lead to it: hashing, checking, wiping.
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// The stored form of a typed password: empty for an empty one, else a salted Argon2id hash
// ("$argon2id$..."). If no hash can be made (no memory for it), the typed text comes back
// as it is: a plain value, which checkPassword accepts and saveAll keeps out of the profile.
std::string makePasswordValue(std::string_view typed);
// Whether `typed` opens the gate guarded by the non-empty stored value `stored`: the hash
// form is verified, any other value is a plain password of earlier versions and is compared
// byte for byte in constant time. Nothing of `typed` is kept.
bool checkPassword(std::string_view typed, std::string_view stored);
// Whether a stored Password value is in the hash form.
bool isPasswordHash(std::string_view stored);

// Overwrites the text's whole buffer before emptying it.
void wipe(std::string& secret);

}  // namespace varnel
