#pragma once
// Web requests. A request runs while routines wait for it; the frame never blocks on it.

#include <memory>
#include <string>
#include <string_view>

#include "platform/routine.h"

namespace tg {

struct WebResponse {
  bool done = false;
  // No answer at all: no connection, name resolution, refused, timed out, rejected address.
  bool networkError = false;
  std::string error;
  // The body, whatever the status; an error status is not a network error.
  std::string text;
  long status = 0;
  // The answer's Cache-Control and Expires headers, as sent (empty when absent).
  std::string cacheControl;
  std::string expires;
  // The server answered with more than the client keeps: text holds the first part, error
  // says why. Still an answer, not a network error.
  bool truncated = false;
};
using WebRequest = std::shared_ptr<const WebResponse>;

class Web {
 public:
  virtual ~Web() = default;
  // Starts an HTTP GET (http, https and file addresses).
  virtual WebRequest get(std::string_view url) = 0;
  virtual bool internetReachable() const = 0;
};

// co_await completion(request) resumes the routine once the request has completed.
inline detail::UntilAwaiter completion(WebRequest request) {
  return until([request] { return request->done; });
}

}  // namespace tg
