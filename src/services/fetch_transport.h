#pragma once
// The web build's transport: the browser's fetch (emscripten_fetch). A server the app asks from
// a page must send CORS headers. Where the runtime has no fetch (node), every request fails at
// its start, as a request to an unreachable server does.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/web_client.h"

namespace tg {

class FetchTransport final : public WebTransport {
 public:
  explicit FetchTransport(const WebSettings& settings);
  ~FetchTransport() override;
  FetchTransport(const FetchTransport&) = delete;
  FetchTransport& operator=(const FetchTransport&) = delete;

  std::optional<std::string> start(const std::shared_ptr<WebResponse>& response,
                                   const std::string& url) override;
  // FIXME: the browser's main thread cannot wait for a fetch, so in virtual time a transfer
  // in flight ends when the browser answers, not before the next frame. Under node, where
  // scripts run, no transfer is ever in flight (requests fail at their start).
  void advance(bool wait, EndedTransfers& ended) override;
  void dropAll() override;
  std::size_t inFlight() const override { return transfers_.size(); }

 private:
  struct Transfer;
  WebSettings settings_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace tg
