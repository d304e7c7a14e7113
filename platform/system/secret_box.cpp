/*
 * Encrypts short texts into a printable form and back. Both directions get the key from LoadKey,
 * which reads or creates the key file and keeps the key in memory. Once loaded, key_ does not
 * change, so the cipher calls read it without holding the mutex. Protect lays out one buffer as
 * nonce, cipher text and tag, and Unprotect cuts it at the same offsets, so the two must change
 * together.
 */
#include "platform/system/secret_box.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cctype>
#include <memory>

#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"

namespace velmora::platform {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Base64Encode(std::string_view bytes) {
  // Each started group of 3 bytes gives 4 characters: 28 bytes give 40. The extra byte takes the
  // terminator that EVP_EncodeBlock writes, and the resize removes it again.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, std::string* bytes) {
  if (text.size() % 4 != 0)
    return false;
  // EVP_DecodeBlock tolerates white space around the text, so anything outside the base64 alphabet
  // is refused first.
  for (const char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
      return false;
  bytes->assign(text.size() / 4 * 3 + 1, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes->data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0)
    return false;
  // EVP_DecodeBlock counts padding as decoded zero bytes. "QQ==" gives n = 3, and taking off 2
  // leaves the one real byte.
  size_t padding = 0;
  if (text.ends_with("=="))
    padding = 2;
  else if (text.ends_with("="))
    padding = 1;
  bytes->resize(static_cast<size_t>(n) - padding);
  return true;
}

// Creates the key file with a new key, unless another process got there first: the key file
// appears whole or not at all.
bool CreateKeyFile(const std::string& path) {
  unsigned char key[kKeyBytes];
  if (RAND_bytes(key, sizeof key) != 1)
    return false;
  const int rc = CreateFileExclusively(
      path, std::string_view(reinterpret_cast<const char*>(key), sizeof key), 0600);
  // -EEXIST means another process made the file first, which is as good: LoadKey then reads that
  // key.
  return rc == 0 || rc == -EEXIST;
}

uint64_t NextInstanceId() {
  static std::atomic<uint64_t> next{1};
  // Relaxed order is enough, as the ids only have to differ and order no other memory.
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

SecretBox::SecretBox(std::string key_path)
    : instance_id_(NextInstanceId()), key_path_(std::move(key_path)) {}

SecretBox& SecretBox::User() {
  static SecretBox box(ProgramConfigFolder() + "/keys/secrets.key");
  return box;
}

bool SecretBox::LoadKey() {
  std::lock_guard lock(key_mutex_);
  if (key_.size() == kKeyBytes)
    return true;
  const std::string folder = ParentFolder(key_path_);
  // CreateFolders leaves the mode of an existing folder alone, hence the chmod that follows.
  if (CreateFolders(folder, 0700) != 0)
    return false;
  ::chmod(folder.c_str(), 0700);
  std::string key;
  int rc = ReadWholeFile(key_path_, &key);
  if (rc == -ENOENT) {
    if (!CreateKeyFile(key_path_))
      return false;
    // The key is read back from the file, so the process that lost the race to create it uses the
    // winner's key too.
    rc = ReadWholeFile(key_path_, &key);
  }
  struct stat st;
  // A key others could read protects nothing; refuse it rather than use it.
  if (rc != 0 || key.size() != kKeyBytes || ::stat(key_path_.c_str(), &st) != 0 ||
      (st.st_mode & 077) != 0 || st.st_uid != ::getuid())
    return false;
  // Set only after all checks have passed; after a failure key_ stays empty and the next call
  // tries again.
  key_ = std::move(key);
  return true;
}

SecretBox::Status SecretBox::Protect(std::string_view clear, std::string* protected_text) {
  protected_text->clear();
  if (!LoadKey())
    return Status::kNoKey;
  // GCM adds no padding, so the cipher text is as long as the clear text: 5 bytes give 12 + 5 + 16
  // = 33.
  std::string sealed(kNonceBytes + clear.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // Each call needs a fresh nonce, because repeating one under the same key breaks GCM. Equal
  // texts therefore give different results.
  if (RAND_bytes(out, kNonceBytes) != 1)
    return Status::kNoKey;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  // The chain stops at the first failing step. The tag exists only after EVP_EncryptFinal_ex, so
  // it is fetched last.
  const bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key_.data()), out) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out + kNonceBytes, &len,
                        reinterpret_cast<const unsigned char*>(clear.data()),
                        static_cast<int>(clear.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out + kNonceBytes + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                          out + kNonceBytes + clear.size()) == 1;
  if (!ok)
    return Status::kNoKey;
  *protected_text = std::string(kMarker) + Base64Encode(sealed);
  return Status::kOk;
}

SecretBox::Status SecretBox::Unprotect(std::string_view protected_text, std::string* clear) {
  clear->clear();
  if (!IsProtected(protected_text))
    return Status::kNotProtected;
  std::string sealed;
  if (!Base64Decode(protected_text.substr(kMarker.size()), &sealed) ||
      sealed.size() < kNonceBytes + kTagBytes)
    return Status::kTampered;
  if (!LoadKey())
    return Status::kNoKey;
  // The size check above keeps this from wrapping below zero. Exactly 28 bytes give a body of 0, a
  // protected empty text.
  const size_t body = sealed.size() - kNonceBytes - kTagBytes;
  auto* in = reinterpret_cast<unsigned char*>(sealed.data());
  std::string plain(body, '\0');
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  // EVP_DecryptFinal_ex checks the tag, so the tag must be set before it. Until then the decrypted
  // bytes are unverified, which is why they stay in `plain` and reach `clear` only on success.
  const bool ok =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key_.data()), in) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        in + kNonceBytes, static_cast<int>(body)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, in + kNonceBytes + body) ==
          1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) ==
          1;
  if (!ok)
    return Status::kTampered;
  *clear = std::move(plain);
  return Status::kOk;
}

}  // namespace velmora::platform
