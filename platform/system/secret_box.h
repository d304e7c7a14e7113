// Secrets at rest (login codes, Wi-Fi keys kept in the user's files): AES-256-GCM with a random
// per-user key. A protected value is text: a marker prefix, then base64 of nonce, cipher text
// and tag. Texts without the marker are values written before protection existed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace velmora::platform {

class SecretBox {
 public:
  static constexpr std::string_view kMarker = "vprot1:";

  enum class Status {
    kOk = 0,
    kNotProtected,  // no marker: the text is a legacy clear value
    kTampered,      // marker present, but the value does not decrypt (changed, cut or foreign)
    kNoKey,         // the key file cannot be read or made
  };

  // Uses (and on first use creates) the key file `key_path`; its folder is made 0700 and the
  // file 0600, created exclusively so two processes never end up with different keys.
  explicit SecretBox(std::string key_path);
  // The user's box: key file in ProgramConfigFolder()/keys.
  static SecretBox& User();

  static bool IsProtected(std::string_view text) { return text.starts_with(kMarker); }
  // Tells boxes apart for the life of the process, where an address may be reused.
  uint64_t instance_id() const { return instance_id_; }

  // The protected form of `clear`, or kNoKey.
  Status Protect(std::string_view clear, std::string* protected_text);
  // The clear value of a protected text. kNotProtected leaves `clear` empty: the caller decides
  // whether a legacy clear value is acceptable.
  Status Unprotect(std::string_view protected_text, std::string* clear);

 private:
  bool LoadKey();

  const uint64_t instance_id_;
  std::mutex key_mutex_;  // the key is loaded on first use, from any thread
  std::string key_path_;
  std::string key_;  // 32 bytes once loaded
};

}  // namespace velmora::platform
