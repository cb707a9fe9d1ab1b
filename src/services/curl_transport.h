#pragma once
// The desktop's transport: one libcurl multi handle. Transfers advance only inside advance(),
// which never waits on the network unless asked to: name resolution runs on curl's resolver
// thread, and every read and write is non-blocking.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/web_client.h"

namespace tg {

class CurlTransport final : public WebTransport {
 public:
  explicit CurlTransport(const WebSettings& settings);
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  std::optional<std::string> start(const std::shared_ptr<WebResponse>& response,
                                   const std::string& url) override;
  // With wait, until every transfer has ended by itself: curl's connect, low-speed and total
  // limits bound the wait.
  void advance(bool wait, EndedTransfers& ended) override;
  void dropAll() override;
  std::size_t inFlight() const override { return transfers_.size(); }

 private:
  struct Transfer;
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);
  // Reports the transfers curl says have finished, and lets them go.
  void takeDone(EndedTransfers& ended);
  void release(Transfer& t);

  WebSettings settings_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace tg
