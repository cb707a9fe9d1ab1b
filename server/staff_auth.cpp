/*
 * Wraps libsodium for password hashes, random tokens, digests and comparisons, and counts failed
 * sign-ins per key in memory. startCrypto has to succeed before the other functions run. The
 * throttle learns of outcomes only through failed and succeeded, and its methods share one map
 * under one mutex, so the counts last no longer than the object.
 */
#include "staff_auth.h"

#include <sodium.h>

namespace tg::server {

bool startCrypto() {
  // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, so a
  // repeated call still succeeds.
  return sodium_init() >= 0;
}

std::optional<std::string> hashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::nullopt;
  return std::string(out);
}

bool passwordMatches(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void spendPasswordCheck(std::string_view password) {
  // Built once and kept: hashing anew on each call would add a second slow computation to the
  // verification.
  static const std::string decoy = hashPassword("no account has this password").value_or("");
  (void)passwordMatches(decoy, password);
}

std::string randomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char out[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

std::string textDigest(std::string_view token) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool sameSecret(std::string_view a, std::string_view b) {
  // sodium_memcmp reads the same number of bytes from both, so lengths must agree first. Two empty
  // texts do not match.
  if (a.size() != b.size() || a.empty()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::int64_t SignInThrottle::blockedFor(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto it = failures_.find(key);
  if (it == failures_.end()) return 0;
  if (now - it->second.first >= window_) {
    failures_.erase(it);
    return 0;
  }
  // The wait runs from the first failure, not the latest. With 5 failures allowed in 900 seconds
  // and the first at 1000, a fifth at 1300 leaves 1000 + 900 - 1300 = 600 seconds.
  return it->second.count >= maxFailures_ ? it->second.first + window_ - now : 0;
}

void SignInThrottle::failed(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // Bounded: a flood of made-up names forgets the oldest entries, never the memory.
  if (failures_.size() > 10000) {
    for (auto it = failures_.begin(); it != failures_.end();) {
      it = now - it->second.first >= window_ ? failures_.erase(it) : std::next(it);
    }
    if (failures_.size() > 10000) failures_.clear();
  }
  auto& f = failures_[key];
  if (f.count == 0 || now - f.first >= window_) f = {0, now};
  ++f.count;
}

void SignInThrottle::succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

}  // namespace tg::server
