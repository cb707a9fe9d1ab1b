#pragma once
// Web requests on one libcurl multi handle. Transfers advance only inside poll(), once per
// frame, which never waits on the network: name resolution runs on curl's resolver thread,
// and every read and write is non-blocking.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/web.h"

#ifndef TG_VERSION
#define TG_VERSION "0"
#endif

namespace tg {

struct WebSettings {
  long connectTimeoutMs = 10'000;
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds in a row has stalled.
  long lowSpeedBytesPerSecond = 1;
  long lowSpeedSeconds = 30;
  // Whole transfer, from start to the last byte.
  long totalTimeoutMs = 120'000;
  // Largest body kept; reading stops there and the answer is marked truncated.
  std::size_t maxBodyBytes = 64u << 20;
  // Transfers run at once; the rest wait in curl's queue.
  long maxConnections = 16;
  bool internetReachable = true;
  // Sent with every http and https request: this app's name and version.
  std::string userAgent = "tourguide/" TG_VERSION;
  // Virtual time (scripted and headless runs): each poll waits until every transfer has
  // finished (within the limits above), so a request sent in frame N is complete before
  // frame N+1; deliveryFrames holds each completion back that many more frames.
  bool virtualTime = false;
  int deliveryFrames = 0;
};

class WebClient final : public Web, public FrameService {
 public:
  // Each request started is recorded in the trace as "web-get " followed by the address.
  explicit WebClient(Trace& trace, WebSettings settings = {});
  ~WebClient() override;
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // http, https and file addresses; anything else fails as a network error. The result is
  // filled in by a later poll(). Offline, http and https fail at once (file still reads).
  // status is the HTTP status (0 for file addresses and for requests with no answer).
  WebRequest get(std::string_view url) override;
  bool internetReachable() const override { return settings_.internetReachable; }
  void setInternetReachable(bool reachable) { settings_.internetReachable = reachable; }

  void poll() override;
  // Every transfer in flight is dropped; its request is never completed.
  void sceneUnloading() override;

  std::size_t inFlight() const { return transfers_.size() + failed_.size() + held_.size(); }
  bool busy() const override { return inFlight() > 0; }
  const WebSettings& settings() const { return settings_; }

 private:
  struct Transfer;
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);
  void finish(Transfer& t, int curlCode);
  // Marks the response complete now, or after deliveryFrames more polls in virtual time.
  void deliver(std::shared_ptr<WebResponse> response);
  void runToCompletion();
  // Completes the transfers curl reports finished.
  void finishDone();
  void release(Transfer& t);

  Trace& trace_;
  WebSettings settings_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::unique_ptr<Transfer>> transfers_;
  // Requests that failed before reaching curl; completed on the next poll, like the others.
  std::vector<std::pair<std::shared_ptr<WebResponse>, std::string>> failed_;
  // Completed responses waiting out their delivery frames, with the polls still to go.
  std::vector<std::pair<std::shared_ptr<WebResponse>, int>> held_;
};

}  // namespace tg
