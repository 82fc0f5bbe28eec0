/*
 * Enciphers and deciphers stored passwords. Each call derives the key from the passphrase and
 * makes the starting vector by encrypting one ECB block, then runs CFB8 over the bytes. The result
 * is carried as Base64. Decoding goes group by group, so malformed text still yields bytes.
 */
#include "app/tasks/password_cipher.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace app {

namespace {

using Key = std::array<unsigned char, 24>;

// Lets unique_ptr free the OpenSSL context on every path, including when Fail throws.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

[[noreturn]] void Fail() { throw std::runtime_error("The password cipher is not available"); }

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// SHA-1 of the passphrase (20 bytes), then four zero bytes.
Key CipherKey() {
  // Zero-initialised so that the last four of the 24 key bytes stay zero after the 20-byte digest.
  Key key{};
  unsigned int size = 0;
  if (EVP_Digest(CipherPassphrase.data(), CipherPassphrase.size(), key.data(), &size, EVP_sha1(), nullptr) != 1 ||
      size != 20) {
    Fail();
  }
  return key;
}

std::string RunCipher(const EVP_CIPHER* cipher, const Key& key, const unsigned char* vector, bool encrypt,
                      const std::string& input) {
  const CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), vector, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    Fail();
  }
  // Leaves room for one extra block. With padding off and CFB8, written plus final equals the
  // input size.
  std::string output(input.size() + EVP_MAX_BLOCK_LENGTH, '\0');
  int written = 0;
  int final = 0;
  if (EVP_CipherUpdate(context.get(), Bytes(output), &written, Bytes(input), static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), Bytes(output) + written, &final) != 1) {
    Fail();
  }
  output.resize(static_cast<std::size_t>(written + final));
  return output;
}

// Every value starts from the single-block encryption of sixteen zero bytes.
std::string Transform(const std::string& input, bool encrypt) {
  const Key key = CipherKey();
  // ECB takes no vector, so the 16 output bytes, the same for every value, become the CFB vector.
  const std::string vector = RunCipher(EVP_aes_192_ecb(), key, nullptr, true, std::string(16, '\0'));
  return RunCipher(EVP_aes_192_cfb8(), key, Bytes(vector), encrypt, input);
}

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string EncodeBase64(const std::string& bytes) {
  // Needs four characters per started group of three bytes, plus one for the terminator that
  // EVP_EncodeBlock writes: 5 bytes need 4*2+1=9.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(Bytes(text), Bytes(bytes), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string DecodeBase64(const std::string& text) {
  std::string bytes;
  // Trailing characters that do not fill a group of four are ignored.
  for (std::size_t at = 0; at + 4 <= text.size(); at += 4) {
    std::string group = text.substr(at, 4);
    // count is the number of bytes kept from the group: "ab==" keeps 1, "abc=" keeps 2, "abcd"
    // keeps 3.
    const std::size_t count = group.ends_with("==") ? 1 : group.ends_with("=") ? 2 : 3;
    // Only the count+1 data characters are checked; "=" padding is left as it is.
    for (std::size_t i = 0; i <= count; ++i) {
      if (!IsBase64Character(group[i])) group[i] = 'A';
    }
    std::string decoded(3, '\0');
    if (EVP_DecodeBlock(Bytes(decoded), Bytes(group), 4) != 3) Fail();
    bytes.append(decoded, 0, count);
  }
  return bytes;
}

}  // namespace

std::string EncryptPassword(const std::string& Password) {
  if (Password.empty()) return {};
  return EncodeBase64(Transform(Password, true));
}

std::string DecryptPassword(const std::string& Text) {
  const std::string bytes = DecodeBase64(Text);
  // Text shorter than four characters decodes to nothing and gives an empty password.
  if (bytes.empty()) return {};
  return Transform(bytes, false);
}

}  // namespace app
