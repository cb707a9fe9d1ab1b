#pragma once
// Web requests, the same in every build: one client that decides what a request's result means
// (refused addresses, files, the body cap, virtual time, answers held back), over a transport
// that only moves bytes: libcurl on the desktop (curl_transport.h), the browser's fetch in the
// web build (fetch_transport.h). Results are completed only inside poll(), once per frame,
// which never waits on the network in real time.

#include <cstddef>
#include <memory>
#include <optional>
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
  // Transfers run at once; the rest wait in the transport's queue.
  long maxConnections = 16;
  bool internetReachable = true;
  // Sent with every http and https request where the transport may set it: this app's name
  // and version.
  std::string userAgent = "tourguide/" TG_VERSION;
  // Virtual time (scripted and headless runs): each poll waits until every transfer has
  // finished (within the limits above), so a request sent in frame N is complete before
  // frame N+1; deliveryFrames holds each completion back that many more frames.
  bool virtualTime = false;
  int deliveryFrames = 0;
};

// How a transfer ended, as its transport tells it.
struct TransferEnd {
  // The answer's HTTP status; 0 when no answer came.
  long status = 0;
  // The transfer did not end with a whole answer (no answer, a timeout, a broken connection,
  // reading stopped at the cap).
  bool failed = false;
  // Reading stopped at the body cap: the body holds the first maxBodyBytes.
  bool overCap = false;
  // The transport's reason when it failed for another cause than the cap.
  std::string error;
};
using EndedTransfers = std::vector<std::pair<std::shared_ptr<WebResponse>, TransferEnd>>;

// Moves the bytes of http and https requests. The client hands it only addresses it has
// accepted; the transport fills the response's body (at most maxBodyBytes of it) and headers
// (through takeHeaderLine) and reports each end, never completing a request itself.
class WebTransport {
 public:
  virtual ~WebTransport() = default;
  // Starts a transfer; the reason when it cannot start.
  virtual std::optional<std::string> start(const std::shared_ptr<WebResponse>& response,
                                           const std::string& url) = 0;
  // Moves the transfers on without waiting (with wait, until each has ended, where the
  // transport can wait) and appends those that ended.
  virtual void advance(bool wait, EndedTransfers& ended) = 0;
  // Drops every transfer in flight; none is reported.
  virtual void dropAll() = 0;
  virtual std::size_t inFlight() const = 0;
};

// One header line of an answer ("Cache-Control: max-age=60\r\n") into the response: a status
// line starts a new answer of a redirect chain, whose headers replace the last one's.
void takeHeaderLine(WebResponse& response, std::string_view line);

class WebClient final : public Web, public FrameService {
 public:
  // Over this build's transport. Each request started is recorded in the trace as "web-get "
  // followed by the address.
  explicit WebClient(Trace& trace, WebSettings settings = {});
  WebClient(Trace& trace, WebSettings settings, std::unique_ptr<WebTransport> transport);
  ~WebClient() override;
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // http, https and file addresses; anything else fails as a network error. The result is
  // filled in by a later poll(). Offline, http and https fail at once (file still reads).
  // status is the HTTP status (0 for file addresses and for requests with no answer). Files
  // are read by the client itself, regular files only.
  WebRequest get(std::string_view url) override;
  bool internetReachable() const override { return settings_.internetReachable; }
  void setInternetReachable(bool reachable) { settings_.internetReachable = reachable; }

  void poll() override;
  // Every transfer in flight is dropped; its request is never completed.
  void sceneUnloading() override;

  std::size_t inFlight() const;
  bool busy() const override { return inFlight() > 0; }
  const WebSettings& settings() const { return settings_; }

 private:
  // The one rule for what an end means: an answer, an answer cut at the cap, or a network
  // error.
  void finish(const std::shared_ptr<WebResponse>& response, const TransferEnd& end);
  // Marks the response complete now, or after deliveryFrames more polls in virtual time.
  void deliver(std::shared_ptr<WebResponse> response);
  void readFile(const std::shared_ptr<WebResponse>& response, const std::string& url);

  Trace& trace_;
  WebSettings settings_;
  std::unique_ptr<WebTransport> transport_;
  // Requests refused before any transfer, with the reason; completed on the next poll.
  std::vector<std::pair<std::shared_ptr<WebResponse>, std::string>> refused_;
  // File addresses, read on the next poll.
  std::vector<std::pair<std::shared_ptr<WebResponse>, std::string>> files_;
  // Completed responses waiting out their delivery frames, with the polls still to go.
  std::vector<std::pair<std::shared_ptr<WebResponse>, int>> held_;
};

}  // namespace tg
