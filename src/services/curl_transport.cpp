/*
 * Runs web requests side by side on one curl multi handle. start() sets up an easy handle and
 * queues it; advance() moves the queued transfers on, during which curl calls onHeader() and
 * onBody() to fill the shared response. takeDone() then turns curl's completion messages into
 * results for the caller and frees each finished transfer. A transfer lives in transfers_ from a
 * successful start() until release() or dropAll().
 */
#include "services/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>

namespace tg {

namespace {

void globalInit() {
  // curl_global_init is not safe to race; a function-local static runs it exactly once.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

CURLM* asMulti(void* p) {
  return static_cast<CURLM*>(p);
}

}  // namespace

// curl keeps raw pointers to this object and its error buffer, so it must stay at one address
// until its easy handle is cleaned up. Holding it by unique_ptr lets transfers_ grow and reorder
// without moving it.
struct CurlTransport::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<WebResponse> response;
  std::string url;
  std::size_t cap = 0;
  bool overCap = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::size_t CurlTransport::onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // The inner min keeps the unsigned subtraction from wrapping. With a cap of 10 and 8 bytes held,
  // a chunk of 5 leaves room for 2: those are kept and the transfer is aborted. A body of exactly
  // the cap passes.
  const std::size_t room = t.cap - std::min(t.cap, t.response->text.size());
  if (n > room) {
    // Keep what fits: an answer over the cap still is an answer.
    t.response->text.append(data, room);
    t.overCap = true;
    // Any count other than n makes curl abort the transfer.
    return n == 0 ? 1 : 0;
  }
  t.response->text.append(data, n);
  return n;
}

// Redirects are followed, so the header lines of the intermediate answers arrive here too, before
// those of the final one.
std::size_t CurlTransport::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  takeHeaderLine(*static_cast<Transfer*>(user)->response, std::string_view(data, size * count));
  return size * count;
}

CurlTransport::CurlTransport(const WebSettings& settings) : settings_(settings) {
  globalInit();
  multi_ = curl_multi_init();
  if (multi_) {
    // At least 1, because curl reads 0 as no limit.
    curl_multi_setopt(asMulti(multi_), CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      std::max(1L, settings_.maxConnections));
  }
}

CurlTransport::~CurlTransport() {
  // The easy handles have to leave the multi handle before it is cleaned up.
  dropAll();
  if (multi_) curl_multi_cleanup(asMulti(multi_));
}

std::optional<std::string> CurlTransport::start(const std::shared_ptr<WebResponse>& response,
                                                const std::string& url) {
  if (!multi_) return "web client could not start";
  auto t = std::make_unique<Transfer>();
  t->url = url;
  t->response = response;
  t->cap = settings_.maxBodyBytes;
  t->easy = curl_easy_init();
  if (!t->easy) return "web client could not start a transfer";
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A server's redirect must never turn a web address into a local file read.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedBytesPerSecond);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, settings_.lowSpeedSeconds);
  // Ends an answer whose announced length is over the cap; onBody() covers those that announce
  // none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  if (!settings_.userAgent.empty())
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // From here the multi handle refers to the easy handle. If queuing fails, the handle is freed by
  // hand, since destroying the Transfer does not do it.
  if (curl_multi_add_handle(asMulti(multi_), e) != CURLM_OK) {
    curl_easy_cleanup(e);
    return "web client could not queue the transfer";
  }
  transfers_.push_back(std::move(t));
  return std::nullopt;
}

void CurlTransport::advance(bool wait, EndedTransfers& ended) {
  if (!multi_) return;
  do {
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);
    takeDone(ended);
    // Sleeps until there is network activity or 100 ms have passed. The emptiness test avoids a
    // pointless sleep once takeDone() has collected the last transfer.
    if (wait && !transfers_.empty()) curl_multi_poll(asMulti(multi_), nullptr, 0, 100, nullptr);
  } while (wait && !transfers_.empty());
}

void CurlTransport::takeDone(EndedTransfers& ended) {
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(asMulti(multi_), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    if (!t) continue;
    // Copied out because the message is no longer valid once release() removes the handle. An HTTP
    // error such as 404 is still CURLE_OK here: it shows in the status, not in `failed`.
    const CURLcode code = msg->data.result;
    TransferEnd end;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &end.status);
    end.failed = code != CURLE_OK;
    end.overCap = t->overCap || code == CURLE_FILESIZE_EXCEEDED;
    // curl's own message names the cause in detail; its code text is the fallback.
    if (end.failed)
      end.error = t->errorBuffer[0] != '\0' ? t->errorBuffer : curl_easy_strerror(code);
    ended.emplace_back(t->response, std::move(end));
    release(*t);
  }
}

void CurlTransport::release(Transfer& t) {
  curl_multi_remove_handle(asMulti(multi_), t.easy);
  curl_easy_cleanup(t.easy);
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&](const auto& p) { return p.get() == &t; });
  if (it != transfers_.end()) {
    // Swapping with the last element avoids shifting the rest, so transfers_ keeps no order. The
    // pop destroys the Transfer, and `t` must not be used afterwards.
    std::swap(*it, transfers_.back());
    transfers_.pop_back();
  }
}

// Reports nothing: dropped transfers never appear in an EndedTransfers list. Without a multi
// handle the list is empty, as start() refuses to add to it.
void CurlTransport::dropAll() {
  for (auto& t : transfers_) {
    curl_multi_remove_handle(asMulti(multi_), t->easy);
    curl_easy_cleanup(t->easy);
  }
  transfers_.clear();
}

}  // namespace tg
