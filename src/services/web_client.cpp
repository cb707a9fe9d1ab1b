/*
 * Accepts web and file requests and completes their results inside poll(). get() only sorts a
 * request: a refused one goes to refused_, a file address to files_, the rest to the transport,
 * and a transfer that cannot start joins refused_. poll() counts down held_, then empties the two
 * queues, then advances the transport. File reads and ended transfers go through finish(), which
 * turns a TransferEnd into the response's fields; deliver() then sets done or parks the response
 * in held_. Caller and queues share the response, so done comes last, once the other fields are
 * final.
 */
#include "services/web_client.h"

#include <algorithm>
#include <cctype>

#include "formats/regular_file.h"

#ifdef __EMSCRIPTEN__
#include "services/fetch_transport.h"
#else
#include "services/curl_transport.h"
#endif

namespace tg {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The scheme in lower case ("http"), empty when the address has none.
std::string schemeOf(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  return lower(url.substr(0, colon));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of file:///p, file://localhost/p and file:/p, percent-decoded; empty for
// another host.
std::string filePath(std::string_view url) {
  // Skips "file:" in either case. The address must have that scheme, which get() has checked
  // before it queues one; a string shorter than five characters would make substr throw.
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const auto host = rest.substr(0, slash);
    if (!host.empty() && lower(host) != "localhost") return {};
    // The slash stays as the root of the path: "//localhost/a" gives "/a". A host with no slash
    // after it leaves an empty path, which readFile() reports as not a local file.
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two hex digits after the percent sign: "%20" gives 2 * 16 + 0 = 32, a space.
    // An incomplete or malformed one, as in "100%", is copied as it stands.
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

// Why a request is refused before it starts, if it is: an address with a zero byte (which a
// transport would cut short and fetch another address), a scheme other than http, https and
// file, or offline (web addresses only).
std::optional<std::string> refusal(std::string_view url, bool internetReachable) {
  if (url.find('\0') != std::string_view::npos) return "URL contains a zero byte";
  const std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != "file")
    return "Protocol \"" + scheme + "\" not supported";
  // Comes after the scheme test, so an unsupported scheme gets the same message online and
  // offline.
  if (!internetReachable && scheme != "file")
    return "No internet connection: " + std::string(url) + " was not requested";
  return std::nullopt;
}

std::string capMessage(std::size_t cap) {
  return "Response body larger than the cap of " + std::to_string(cap) + " bytes";
}

std::unique_ptr<WebTransport> buildTransport(const WebSettings& settings) {
#ifdef __EMSCRIPTEN__
  return std::make_unique<FetchTransport>(settings);
#else
  return std::make_unique<CurlTransport>(settings);
#endif
}

}  // namespace

void takeHeaderLine(WebResponse& r, std::string_view line) {
  // A redirect answered with max-age=60 and then a final answer without Cache-Control must leave
  // cacheControl empty, so both fields are cleared at each status line.
  if (line.starts_with("HTTP/")) {
    r.cacheControl.clear();
    r.expires.clear();
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  // Header names are case-insensitive, so the name is compared in lower case; the value keeps its
  // case.
  const std::string name = lower(line.substr(0, colon));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t'))
    value.remove_suffix(1);
  if (name == "cache-control") r.cacheControl = value;
  if (name == "expires") r.expires = value;
}

// settings is copied here, not moved: buildTransport() reads it too, and the order in which the
// arguments are evaluated is unspecified.
WebClient::WebClient(Trace& trace, WebSettings settings)
    : WebClient(trace, settings, buildTransport(settings)) {}

WebClient::WebClient(Trace& trace, WebSettings settings, std::unique_ptr<WebTransport> transport)
    : trace_(trace), settings_(std::move(settings)), transport_(std::move(transport)) {}

WebClient::~WebClient() {
  sceneUnloading();
}

WebRequest WebClient::get(std::string_view url) {
  trace_.record("web-get " + std::string(url));
  auto response = std::make_shared<WebResponse>();
  if (auto refused = refusal(url, settings_.internetReachable)) {
    refused_.emplace_back(response, std::move(*refused));
  } else if (schemeOf(url) == "file") {
    files_.emplace_back(response, std::string(url));
  } else if (auto failed = transport_->start(response, std::string(url))) {
    refused_.emplace_back(response, std::move(*failed));
  }
  return response;
}

std::size_t WebClient::inFlight() const {
  return transport_->inFlight() + refused_.size() + files_.size() + held_.size();
}

void WebClient::readFile(const std::shared_ptr<WebResponse>& response, const std::string& url) {
  TransferEnd end;
  const std::string path = filePath(url);
  std::string why = "not a local file";
  bool overCap = false;
  std::optional<std::string> text;
  // Fills why and overCap when no text comes back. An empty file still yields a text, so the test
  // below is on the optional, not on its length.
  if (!path.empty()) text = readRegularFile(path, settings_.maxBodyBytes, why, &overCap);
  if (text) {
    response->text = std::move(*text);
  } else {
    end.failed = true;
    end.overCap = overCap;
    end.error = "Couldn't open file " + path + ": " + why;
  }
  finish(response, end);
}

void WebClient::deliver(std::shared_ptr<WebResponse> response) {
  if (settings_.virtualTime && settings_.deliveryFrames > 0) {
    held_.emplace_back(std::move(response), settings_.deliveryFrames);
  } else {
    response->done = true;
  }
}

void WebClient::poll() {
  // Held completions count down first, so a delay of K frames means K more polls.
  for (std::size_t i = 0; i < held_.size();) {
    // With deliveryFrames 2, the next poll leaves 1 and the one after it reaches 0 and completes
    // the response. Responses delivered later in this same poll are not counted down until the
    // next.
    if (--held_[i].second > 0) {
      ++i;
      continue;
    }
    held_[i].first->done = true;
    // Erasing in place keeps the order of the remaining entries; i stays put because the next
    // entry has moved into its slot.
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The queue is emptied into a local before its entries are delivered; the clear() makes the
  // moved-from vector certainly empty.
  auto refused = std::move(refused_);
  refused_.clear();
  for (auto& [response, error] : refused) {
    response->networkError = true;
    response->error = std::move(error);
    deliver(response);
  }
  auto files = std::move(files_);
  files_.clear();
  for (const auto& [response, url] : files) readFile(response, url);
  if (transport_->inFlight() == 0) return;
  EndedTransfers ended;
  transport_->advance(settings_.virtualTime, ended);
  for (const auto& [response, end] : ended) finish(response, end);
}

// A cap hit counts as an answer only with an HTTP status. An oversized file has status 0, so it
// takes the last branch: a network error with the cap message, and end.error is not used.
void WebClient::finish(const std::shared_ptr<WebResponse>& response, const TransferEnd& end) {
  WebResponse& r = *response;
  r.status = end.status;
  if (!end.failed && !end.overCap) {
    r.networkError = false;
  } else if (end.overCap && end.status > 0) {
    // The server answered; the client stopped reading at the cap.
    r.networkError = false;
    r.truncated = true;
    r.error = capMessage(settings_.maxBodyBytes);
    if (r.text.size() > settings_.maxBodyBytes) r.text.resize(settings_.maxBodyBytes);
  } else {
    r.networkError = true;
    r.error = end.overCap ? capMessage(settings_.maxBodyBytes) : end.error;
    // A failed transfer's partial body is not an answer.
    r.text.clear();
    // clear() alone keeps the buffer, which can be as large as the cap, for as long as a caller
    // holds the response.
    r.text.shrink_to_fit();
  }
  deliver(response);
}

// Dropped responses keep done false for good, so a caller that still holds one must not wait for
// it. The destructor calls this too, while transport_ still exists.
void WebClient::sceneUnloading() {
  transport_->dropAll();
  refused_.clear();
  files_.clear();
  held_.clear();
}

}  // namespace tg
