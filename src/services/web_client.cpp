/*
 * Turns each address passed to get() into a WebResponse filled in by libcurl. get() configures an
 * easy handle, joins it to the shared multi handle and parks its Transfer in transfers_; requests
 * that fail earlier wait in failed_. poll() drives both: curl calls onHeader and onBody as data
 * arrives, then finishDone() hands each ended transfer to finish(), which settles the result, and
 * release(), which frees it. Results pass through deliver(), which sets done at once or parks them
 * in held_.
 */
#include "services/web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "services/web_address.h"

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

// Has no destructor for easy, so code that drops a Transfer must clean the handle up first. curl
// holds raw pointers to this object and its errorBuffer, so it has to stay at one address while
// the handle lives.
struct WebClient::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<WebResponse> response;
  std::string url;
  std::size_t cap = 0;
  bool overCap = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Appends a chunk of the body until cap is reached. With a cap of 10 and 8 bytes stored, a chunk
// of 5 has room for 2: those are kept, overCap is set and the transfer stops.
std::size_t WebClient::onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // min() keeps the unsigned subtraction from wrapping.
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

// Picks the two caching headers out of the header lines, which curl passes one at a time. Every
// path returns n, since another count would abort the transfer. A repeated header overwrites the
// earlier value.
std::size_t WebClient::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& r = *static_cast<Transfer*>(user)->response;
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // Each answer of a redirect chain starts with its status line; only the last one's count.
  if (line.starts_with("HTTP/")) {
    r.cacheControl.clear();
    r.expires.clear();
  }
  // Status lines such as "HTTP/1.1 200 OK" and the blank line ending the headers have no colon and
  // stop here.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string name(line.substr(0, colon));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  if (name == "cache-control") r.cacheControl = value;
  if (name == "expires") r.expires = value;
  return n;
}

WebClient::WebClient(Trace& trace, WebSettings settings)
    : trace_(trace), settings_(std::move(settings)) {
  globalInit();
  multi_ = curl_multi_init();
  // The floor of 1 matters because curl reads 0 as no limit.
  if (multi_) {
    curl_multi_setopt(asMulti(multi_), CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      std::max(1L, settings_.maxConnections));
  }
}

// Easy handles must leave the multi handle before it is cleaned up.
WebClient::~WebClient() {
  sceneUnloading();
  if (multi_) curl_multi_cleanup(asMulti(multi_));
}

// Refused requests are traced too, and still return a response that is not done yet, so callers
// handle failure only through a later poll().
WebRequest WebClient::get(std::string_view url) {
  trace_.record("web-get " + std::string(url));
  auto response = std::make_shared<WebResponse>();
  auto fail = [&](std::string error) -> WebRequest {
    failed_.emplace_back(response, std::move(error));
    return response;
  };
  if (auto refused = detail::refusal(url, settings_.internetReachable)) return fail(*refused);
  if (!multi_) return fail("web client could not start");

  auto t = std::make_unique<Transfer>();
  t->url = std::string(url);
  t->response = response;
  t->cap = settings_.maxBodyBytes;
  t->easy = curl_easy_init();
  if (!t->easy) return fail("web client could not start a transfer");
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A server's redirect must never turn a web address into a local file read.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedBytesPerSecond);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, settings_.lowSpeedSeconds);
  // Stops early when the server declares too large a size. onBody still has to count, because the
  // size may be undeclared, or be that of a compressed body.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  // The pointer survives the move into transfers_ below, which moves the unique_ptr and not the
  // Transfer.
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  if (!settings_.userAgent.empty())
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // Adding only queues the handle; network work starts in poll().
  if (curl_multi_add_handle(asMulti(multi_), e) != CURLM_OK) {
    curl_easy_cleanup(e);
    return fail("web client could not queue the transfer");
  }
  transfers_.push_back(std::move(t));
  return response;
}

void WebClient::deliver(std::shared_ptr<WebResponse> response) {
  if (settings_.virtualTime && settings_.deliveryFrames > 0) {
    held_.emplace_back(std::move(response), settings_.deliveryFrames);
  } else {
    response->done = true;
  }
}

// With deliveryFrames at 2, a response held in this poll is counted down to 1 in the next and done
// in the one after.
void WebClient::poll() {
  // Held completions count down first, so a delay of K frames means K more polls.
  for (std::size_t i = 0; i < held_.size();) {
    if (--held_[i].second > 0) {
      ++i;
      continue;
    }
    held_[i].first->done = true;
    // The next entry slides into index i, so i stays put.
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  auto failed = std::move(failed_);
  failed_.clear();
  for (auto& [response, error] : failed) {
    response->networkError = true;
    response->error = std::move(error);
    deliver(response);
  }
  if (!multi_ || transfers_.empty()) return;
  if (settings_.virtualTime) {
    runToCompletion();
    return;
  }
  int running = 0;
  curl_multi_perform(asMulti(multi_), &running);
  finishDone();
}

void WebClient::finishDone() {
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(asMulti(multi_), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    // Read before release(), because removing the handle invalidates msg.
    const int code = msg->data.result;
    if (t) {
      finish(*t, code);
      release(*t);
    }
  }
}

void WebClient::runToCompletion() {
  // Every transfer ends by itself: curl's connect, low-speed and total limits bound the wait.
  while (!transfers_.empty()) {
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);
    finishDone();
    // Sleeps until there is activity or 100 ms pass, instead of spinning.
    if (!transfers_.empty()) curl_multi_poll(asMulti(multi_), nullptr, 0, 100, nullptr);
  }
}

// Sorts the outcome into answer, truncated answer or network error. A 404 arrives with CURLE_OK
// and so counts as an answer.
void WebClient::finish(Transfer& t, int curlCode) {
  WebResponse& r = *t.response;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  const auto code = static_cast<CURLcode>(curlCode);
  // The flag is needed because an abort from onBody reaches here as a general write error. A file
  // address over the cap has status 0 and so ends as a network error.
  const bool overCap = t.overCap || code == CURLE_FILESIZE_EXCEEDED;
  if (code == CURLE_OK) {
    r.networkError = false;
  } else if (overCap && status > 0) {
    // The server answered; the client stopped reading at the cap.
    r.networkError = false;
    r.truncated = true;
    r.error =
        "Response body larger than the cap of " + std::to_string(settings_.maxBodyBytes) + " bytes";
  } else {
    r.networkError = true;
    if (overCap) {
      r.error = "Response body larger than the cap of " + std::to_string(settings_.maxBodyBytes) +
                " bytes";
    } else {
      // curl's own message names the cause in detail; its code text is the fallback.
      r.error = t.errorBuffer[0] != '\0' ? t.errorBuffer : curl_easy_strerror(code);
    }
    // A failed transfer's partial body is not an answer.
    r.text.clear();
    // clear() alone would keep the buffer allocated for as long as the caller holds the response.
    r.text.shrink_to_fit();
  }
  deliver(t.response);
}

// Destroys t, so callers must not touch it afterwards. Swapping with the last entry avoids
// shifting the rest, but changes the order of transfers_.
void WebClient::release(Transfer& t) {
  curl_multi_remove_handle(asMulti(multi_), t.easy);
  curl_easy_cleanup(t.easy);
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&](const auto& p) { return p.get() == &t; });
  if (it != transfers_.end()) {
    std::swap(*it, transfers_.back());
    transfers_.pop_back();
  }
}

// Handles are cleaned up here directly, as release() would shrink transfers_ during the loop.
// Callers still holding a dropped response see done stay false. The multi handle remains usable
// for later requests.
void WebClient::sceneUnloading() {
  for (auto& t : transfers_) {
    curl_multi_remove_handle(asMulti(multi_), t->easy);
    curl_easy_cleanup(t->easy);
  }
  transfers_.clear();
  failed_.clear();
  held_.clear();
}

}  // namespace tg
