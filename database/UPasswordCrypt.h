// Saved passwords: DES under a key derived at run time from a fixed seed,
// stored as upper-case hexadecimal text. This keeps settings files from
// casual reading only: the key is the same in every installation.
#pragma once

#include <string>
#include <string_view>

// Callers pass non-empty texts; an empty password is stored as the empty text.
std::string EncryptPassword(std::string_view plain);
std::string DecryptPassword(std::string_view stored);
// The key text: the MD5 digest of the seed as 32 lower-case hexadecimal digits.
std::string PasswordKeyText();
