#pragma once
// What both web clients tell from an address before any transfer.

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web.h"

namespace tg::detail {

// "file:" in any letter case: a local read, allowed offline.
inline bool isFileUrl(std::string_view url) {
  constexpr std::string_view kFile = "file:";
  if (url.size() < kFile.size()) return false;
  for (std::size_t i = 0; i < kFile.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kFile[i]) return false;
  }
  return true;
}

// Why a request is refused before it starts, if it is: offline (web addresses only), or an
// address with a zero byte, which a transport would cut short and fetch another address.
inline std::optional<std::string> refusal(std::string_view url, bool internetReachable) {
  if (!internetReachable && !isFileUrl(url)) {
    return "No internet connection: " + std::string(url) + " was not requested";
  }
  if (url.find('\0') != std::string_view::npos) return "URL contains a zero byte";
  return std::nullopt;
}

// Requests refused at the start complete on the next poll, like the others.
using RefusedRequests = std::vector<std::pair<std::shared_ptr<WebResponse>, std::string>>;
inline void completeRefused(RefusedRequests& refused) {
  for (auto& [response, error] : refused) {
    response->networkError = true;
    response->error = std::move(error);
    response->done = true;
  }
  refused.clear();
}

}  // namespace tg::detail
