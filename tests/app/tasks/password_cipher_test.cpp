// Stored passwords, checked against the openssl command line computing the
// same key, vector and cipher on its own.
#include "app/tasks/password_cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

// Standard output of a shell command, which must succeed.
std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buffer[256];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // pclose gives the shell's wait status, so a pipeline whose last command fails throws; trailing
  // newlines and spaces are then stripped so hex digests and base64 text compare as bare strings.
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

class PasswordCipherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The key is the SHA-1 hex digest of the passphrase, 40 hex digits, padded with eight zero
    // digits to 48, that is 24 bytes for AES-192; the vector is one 16-byte zero block encrypted
    // with that key in ECB mode, giving 32 hex digits.
    const std::string digest = Shell("printf '%s' '" + std::string(app::CipherPassphrase) +
                                     "' | openssl dgst -sha1 -r | cut -d' ' -f1");
    key_ = digest + "00000000";
    vector_ = Shell("head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K " + key_ +
                    " | od -An -tx1 | tr -d ' \\n'");
  }

  // The stored text as openssl computes it for these bytes.
  std::string Reference(const std::string& password) const {
    // The password reaches openssl through a binary file, not the command line, so bytes such as
    // \xE9 pass unchanged; CFB8 keeps the cipher text exactly as long as the password.
    const std::string plain = (scratch_.Path() / "plain").string();
    std::ofstream(plain, std::ios::binary) << password;
    return Shell("openssl enc -aes-192-cfb8 -K " + key_ + " -iv " + vector_ + " -in " + plain +
                 " | openssl base64 -A");
  }

  static inline std::string key_;
  static inline std::string vector_;
  testsupport::ScratchFolder scratch_;
};

TEST_F(PasswordCipherTest, DerivedKeyAndVectorHaveTheirSizes) {
  EXPECT_EQ(key_.size(), 48u);
  EXPECT_EQ(key_.substr(40), "00000000");
  EXPECT_EQ(vector_.size(), 32u);
}

TEST_F(PasswordCipherTest, StoredTextsMatchTheIndependentComputation) {
  struct Case {
    std::string password;
    std::size_t length;
    const char* ending;
  };
  // Since the cipher keeps the length, the base64 length is 4 * ceil(n / 3): one byte gives 4
  // characters ending in two '=', two bytes end in one '=', three bytes need none, and the 45-byte
  // password gives 60 characters.
  const Case cases[] = {
      {"m", 4, "=="},
      {"ma", 4, "="},
      {"mas", 4, ""},
      {"masterkey \xE9\xFC with = and / across two blocks!!", 60, ""},
  };
  for (const Case& c : cases) {
    const std::string text = app::EncryptPassword(c.password);
    EXPECT_EQ(text, Reference(c.password)) << c.password;
    EXPECT_EQ(text.size(), c.length);
    const std::string tail = text.substr(text.find_last_not_of('=') + 1);
    EXPECT_EQ(tail, c.ending) << text;
    EXPECT_EQ(app::DecryptPassword(Reference(c.password)), c.password);
    EXPECT_EQ(app::EncryptPassword(c.password), text) << "equal passwords give equal texts";
  }
}

TEST_F(PasswordCipherTest, EmptyInGivesEmptyOut) {
  EXPECT_EQ(app::EncryptPassword(""), "");
  EXPECT_EQ(app::DecryptPassword(""), "");
}

TEST_F(PasswordCipherTest, OnlyWholeGroupsOfFourAreDecoded) {
  // Three bytes encrypt to four characters; the three appended characters form an incomplete group
  // that decoding drops.
  const std::string four = app::EncryptPassword("abc");
  EXPECT_EQ(app::DecryptPassword(four + "QUJ"), "abc") << "a text of seven characters decodes its first four";
  EXPECT_EQ(app::DecryptPassword("QUJ"), "");
}

TEST_F(PasswordCipherTest, TextsOutsideTheAlphabetGiveSomePasswordWithoutError) {
  // Decoding raises no error on any input: every group of four still yields bytes, three for
  // '!!!!' and for 'ab=c' with its inner '=', one for 'a==='.
  EXPECT_EQ(app::DecryptPassword("!!!!").size(), 3u);
  EXPECT_EQ(app::DecryptPassword("a===").size(), 1u);
  EXPECT_EQ(app::DecryptPassword("ab=c").size(), 3u);
}

}  // namespace
