#pragma once
// The stored form of the passwords of a backup task ("Pass", "MailPass"):
// AES-192 in CFB mode with 8-bit segments, keyed by the SHA-1 digest of
// CipherPassphrase followed by four zero bytes, starting every value from the
// vector that encrypting sixteen zero bytes under that key gives; the n
// cipher bytes are written as standard Base64 with "=" padding. Equal
// passwords give equal texts. Empty in gives empty out, both ways.
#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view CipherPassphrase = "replace this phrase as you wish!";

// The stored text of a password (its 8-bit bytes).
std::string EncryptPassword(const std::string& Password);

// The password of a stored text. Only whole groups of four characters are
// read: a group ending in "==" gives one byte, one ending in "=" two, any
// other three. Texts are not validated: a character outside the Base64
// alphabet counts as "A" and yields some other password, never an error.
std::string DecryptPassword(const std::string& Text);

}  // namespace app
