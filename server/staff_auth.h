#pragma once
// Staff sign-in: salted, deliberately slow password hashes (argon2id through libsodium),
// random session and CSRF tokens, and the throttle that slows guessing.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tg::server {

// libsodium must be ready before any of these; false when it cannot start.
bool startCrypto();

// The argon2id hash in libsodium's string form (salt and cost inside); nothing when memory for
// the hash cannot be had.
std::optional<std::string> hashPassword(std::string_view password);
bool passwordMatches(const std::string& hash, std::string_view password);
// Spends what a real check spends, for a name without an account: the answer's time tells
// nothing about which names exist.
void spendPasswordCheck(std::string_view password);

// 32 random bytes, URL-safe base64 without padding.
std::string randomToken();
// Hex of a text's BLAKE2b digest: what the store keeps of a session token (a stolen database
// holds no usable session), the validators of served files, a request's index key.
std::string textDigest(std::string_view token);
// Equal texts, compared in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// Failed sign-ins by key (the account's name, the client's address): after `maxFailures`
// within `window` seconds, further tries are refused until the window has passed.
class SignInThrottle {
 public:
  SignInThrottle(int maxFailures, std::int64_t window)
      : maxFailures_(maxFailures), window_(window) {}
  // Seconds until a try is heard again; 0 when it may be tried now.
  std::int64_t blockedFor(const std::string& key, std::int64_t now);
  void failed(const std::string& key, std::int64_t now);
  void succeeded(const std::string& key);

 private:
  struct Failures {
    int count = 0;
    std::int64_t first = 0;
  };
  int maxFailures_;
  std::int64_t window_;
  std::mutex mutex_;
  std::map<std::string, Failures> failures_;
};

}  // namespace tg::server
