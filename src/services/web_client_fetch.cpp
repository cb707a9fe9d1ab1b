// Web requests through the browser's fetch (emscripten_fetch), for the web build. The
// requests and their results are those of the desktop client: completed only inside poll(),
// the same body cap, the same texts for refused and failed requests. file: addresses read the
// build's own file system. A server the app asks from a page must send CORS headers.

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "services/web_address.h"
#include "services/web_client.h"

namespace tg {

namespace {

// Node has no XMLHttpRequest, which emscripten_fetch needs; asking it there would throw.
// clang-format off
EM_JS(int, tg_fetch_available, (), { return typeof XMLHttpRequest !== 'undefined' ? 1 : 0; });
// clang-format on

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of file:///p, file://localhost/p and file:/p; empty for another host.
std::string filePath(std::string_view url) {
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const auto host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

}  // namespace

struct WebClient::Transfer {
  emscripten_fetch_t* fetch = nullptr;
  std::shared_ptr<WebResponse> response;
  std::string url;
  std::size_t cap = 0;
  // Filled in by the fetch callbacks, handed to the request by the next poll().
  bool finished = false;
  bool answered = false;
  bool overCap = false;
  long status = 0;
  std::string body;
};

std::size_t WebClient::onBody(char*, std::size_t, std::size_t, void*) {
  return 0;
}

WebClient::WebClient(Trace& trace, WebSettings settings)
    : trace_(trace), settings_(std::move(settings)) {}

WebClient::~WebClient() {
  sceneUnloading();
}

WebRequest WebClient::get(std::string_view url) {
  trace_.record("web-get " + std::string(url));
  auto response = std::make_shared<WebResponse>();
  auto fail = [&](std::string error) -> WebRequest {
    failed_.emplace_back(response, std::move(error));
    return response;
  };
  const bool file = detail::isFileUrl(url);
  if (auto refused = detail::refusal(url, settings_.internetReachable)) return fail(*refused);

  auto t = std::make_unique<Transfer>();
  t->url = std::string(url);
  t->response = response;
  t->cap = settings_.maxBodyBytes;
  if (file) {
    const std::string path = filePath(url);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) return fail("Couldn't open file " + path);
    t->body.assign(std::istreambuf_iterator<char>(in), {});
    t->overCap = t->body.size() > t->cap;
    t->answered = true;
    t->finished = true;
    transfers_.push_back(std::move(t));
    return response;
  }
  if (t->url.rfind("http://", 0) != 0 && t->url.rfind("https://", 0) != 0) {
    return fail("Protocol \"" + t->url.substr(0, t->url.find(':')) + "\" not supported");
  }
  if (!tg_fetch_available()) return fail("Couldn't connect to server: no fetch in this runtime");

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, settings_.totalTimeoutMs));
  // Both ends land here; a lambda, to reach the transfer's private type.
  void (*done)(emscripten_fetch_t*) = [](emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // A transfer dropped with its scene: emscripten_fetch_close is already under way.
    if (t == nullptr) return;
    t->finished = true;
    t->status = fetch->status;
    // An error status is still an answer; status 0 is no answer at all.
    t->answered = fetch->status != 0;
    if (t->answered) {
      const auto n = static_cast<std::size_t>(fetch->numBytes);
      if (n > t->cap) {
        t->overCap = true;
      } else if (fetch->data != nullptr) {
        t->body.assign(fetch->data, n);
      }
    }
    t->fetch = nullptr;
    fetch->userData = nullptr;
    emscripten_fetch_close(fetch);
  };
  attr.onsuccess = done;
  attr.onerror = done;
  attr.userData = t.get();
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, t->url.c_str());
  // A fetch that failed at once has been through the callback and closed already.
  if (!t->finished) {
    if (fetch == nullptr) return fail("web client could not start a transfer");
    t->fetch = fetch;
  }
  transfers_.push_back(std::move(t));
  return response;
}

void WebClient::poll() {
  detail::completeRefused(failed_);
  for (std::size_t i = 0; i < transfers_.size();) {
    Transfer& t = *transfers_[i];
    if (!t.finished) {
      ++i;
      continue;
    }
    finish(t, 0);
    std::swap(transfers_[i], transfers_.back());
    transfers_.pop_back();
  }
}

void WebClient::finish(Transfer& t, int) {
  WebResponse& r = *t.response;
  r.status = t.status;
  if (t.overCap) {
    r.networkError = true;
    r.error =
        "Response body larger than the cap of " + std::to_string(settings_.maxBodyBytes) + " bytes";
  } else if (!t.answered) {
    r.networkError = true;
    r.error = "Couldn't connect to server: " + t.url;
  } else {
    r.networkError = false;
    r.text = std::move(t.body);
  }
  r.done = true;
}

void WebClient::release(Transfer& t) {
  if (t.fetch == nullptr) return;
  emscripten_fetch_t* fetch = t.fetch;
  t.fetch = nullptr;
  fetch->userData = nullptr;
  emscripten_fetch_close(fetch);
}

void WebClient::sceneUnloading() {
  for (auto& t : transfers_) release(*t);
  transfers_.clear();
  failed_.clear();
}

}  // namespace tg
