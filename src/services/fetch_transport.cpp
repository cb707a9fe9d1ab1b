#include "services/fetch_transport.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tg {

namespace {

// Node has no XMLHttpRequest, which emscripten_fetch needs; asking it there would throw.
// clang-format off
EM_JS(int, tg_fetch_available, (), { return typeof XMLHttpRequest !== 'undefined' ? 1 : 0; });
// clang-format on

}  // namespace

struct FetchTransport::Transfer {
  emscripten_fetch_t* fetch = nullptr;
  std::shared_ptr<WebResponse> response;
  std::size_t cap = 0;
  // Set by the fetch's callback, reported by the next advance().
  bool finished = false;
  TransferEnd end;
  std::string url;
};

FetchTransport::FetchTransport(const WebSettings& settings) : settings_(settings) {}

FetchTransport::~FetchTransport() {
  dropAll();
}

std::optional<std::string> FetchTransport::start(const std::shared_ptr<WebResponse>& response,
                                                 const std::string& url) {
  if (!tg_fetch_available()) return "Couldn't connect to server: no fetch in this runtime";
  auto t = std::make_unique<Transfer>();
  t->response = response;
  t->cap = settings_.maxBodyBytes;
  t->url = url;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  // FIXME: the whole answer is held by the browser before the cap applies; streaming it
  // (EMSCRIPTEN_FETCH_STREAM_DATA) would stop reading at the cap as the desktop does.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, settings_.totalTimeoutMs));
  // Both ends land here; a lambda, to reach the transfer's private type.
  void (*done)(emscripten_fetch_t*) = [](emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // A transfer dropped with its scene: emscripten_fetch_close is already under way.
    if (t == nullptr) return;
    t->finished = true;
    t->end.status = fetch->status;
    // An error status is still an answer; status 0 is no answer at all.
    if (fetch->status == 0) {
      t->end.failed = true;
      t->end.error = "Couldn't connect to server: " + t->url;
    } else {
      const std::size_t n = static_cast<std::size_t>(fetch->numBytes);
      t->end.overCap = n > t->cap;
      if (fetch->data != nullptr) t->response->text.assign(fetch->data, std::min(n, t->cap));
      // The headers of the answer, as the desktop's transport reads them line by line.
      const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
      std::string headers(length + 1, '\0');
      emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
      headers.resize(length);
      for (std::string_view rest = headers; !rest.empty();) {
        const auto eol = rest.find('\n');
        takeHeaderLine(*t->response, rest.substr(0, eol));
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
      }
    }
    t->fetch = nullptr;
    fetch->userData = nullptr;
    emscripten_fetch_close(fetch);
  };
  attr.onsuccess = done;
  attr.onerror = done;
  attr.userData = t.get();
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  // A fetch that failed at once has been through the callback and closed already.
  if (!t->finished) {
    if (fetch == nullptr) return "web client could not start a transfer";
    t->fetch = fetch;
  }
  transfers_.push_back(std::move(t));
  return std::nullopt;
}

void FetchTransport::advance(bool, EndedTransfers& ended) {
  for (std::size_t i = 0; i < transfers_.size();) {
    Transfer& t = *transfers_[i];
    if (!t.finished) {
      ++i;
      continue;
    }
    ended.emplace_back(t.response, std::move(t.end));
    std::swap(transfers_[i], transfers_.back());
    transfers_.pop_back();
  }
}

void FetchTransport::dropAll() {
  for (auto& t : transfers_) {
    if (t->fetch == nullptr) continue;
    emscripten_fetch_t* fetch = t->fetch;
    t->fetch = nullptr;
    fetch->userData = nullptr;
    emscripten_fetch_close(fetch);
  }
  transfers_.clear();
}

}  // namespace tg
