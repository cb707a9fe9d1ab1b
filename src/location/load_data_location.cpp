#include "location/load_data_location.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/content_files.h"
#include "platform/log.h"
#include "platform/number_chars.h"
#include "platform/services.h"
#include "platform/web.h"

namespace tg {

const std::string_view LoadDataLocation::kBuiltinMain =
    "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;0.05;OC_Corn_Hat;"
    "14.0904655456543;99.3074798583984;0.015;OC_Flower_Hat;14.0903873443604;99.3056869506836;"
    "0.020";

const std::string_view LoadDataLocation::kBuiltinEnvi =
    "tree03;14.090878;99.304575;"
    "tree01;14.090175;99.305028;"
    "tree02;14.090696;99.305435;"
    "tree01;14.0902423858643;99.3046188354492;"
    "tree02;14.0917644500732;99.3054962158203;"
    "tree03;14.0909671783447;99.306526184082;"
    "tree01;14.0909671783447;99.3074035644531;"
    "tree02;14.0901336669922;99.307746887207;"
    "tree03;14.0902061462402;99.3067932128906;"
    "tree01;14.0907859802246;99.3059539794922;"
    "tree02;14.0904598236084;99.3064880371094;"
    "tree03;14.091402053833;99.3068695068359;"
    "tree01;14.0907497406006;99.3078231811523";

void LoadDataLocation::describe(TypeBuilder<LoadDataLocation>& t) {
  t.field("pathMainpoint", &LoadDataLocation::pathMainpoint)
      .field("pathEnvipoint", &LoadDataLocation::pathEnvipoint)
      .field("pathMainpointTest", &LoadDataLocation::pathMainpointTest)
      .field("pathEnvipointTest", &LoadDataLocation::pathEnvipointTest)
      .field("isTestURL", &LoadDataLocation::isTestURL)
      .field("positionString", &LoadDataLocation::positionString)
      .field("enviString", &LoadDataLocation::enviString)
      .field("latPrefab", &LoadDataLocation::latPrefab)
      .field("lonPrefab", &LoadDataLocation::lonPrefab)
      .field("namePrefab", &LoadDataLocation::namePrefab)
      .field("nameMainpiont", &LoadDataLocation::nameMainpiont)
      .field("loMain", &LoadDataLocation::loMain)
      .field("latPin", &LoadDataLocation::latPin)
      .field("lonPin", &LoadDataLocation::lonPin)
      .field("disPin", &LoadDataLocation::disPin)
      .field("latLo", &LoadDataLocation::latLo)
      .field("lonLo", &LoadDataLocation::lonLo);
}

namespace {
bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool digit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::optional<float> LoadDataLocation::parseNumber(std::string_view f) {
  // Most fields are bare numbers: no space to trim, no plus sign.
  if (!f.empty() && (digit(f.front()) || (f.front() == '-' && f.size() > 1 && digit(f[1]))) &&
      digit(f.back())) {
    float v = 0;
    const auto [end, ec] = tg::fromChars(f.data(), f.data() + f.size(), v);
    if (ec == std::errc{} && end == f.data() + f.size()) return v;
    return std::nullopt;
  }
  while (!f.empty() && space(f.front())) f.remove_prefix(1);
  while (!f.empty() && space(f.back())) f.remove_suffix(1);
  bool negative = false;
  if (!f.empty() && (f.front() == '+' || f.front() == '-')) {
    negative = f.front() == '-';
    f.remove_prefix(1);
  }
  // Digits or a point must follow: no second sign, no "inf" or "nan", no hexadecimal.
  if (f.empty() || !(digit(f.front()) || f.front() == '.')) return std::nullopt;
  float v = 0;
  const auto [end, ec] = tg::fromChars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc{} || end != f.data() + f.size()) return std::nullopt;
  return negative ? -v : v;
}

bool LoadDataLocation::takeMainText(std::string_view text) {
  positionString = TextList::split(text, ';');
  for (std::size_t k = 0; k < positionString.size() && k < 2; ++k) {
    // A list origin that is not a number ends the parse here, before any pin.
    auto v = parseNumber(positionString[k]);
    if (!v) return false;
    (k == 0 ? latLo : lonLo) = *v;
  }
  loMain = positionString.tail(2);
  return true;
}

void LoadDataLocation::fillPins() {
  const std::size_t records = loMain.size() / 4 + 1;
  nameMainpiont.reserve(records);
  latPin.reserve(records);
  lonPin.reserve(records);
  disPin.reserve(records);
  for (std::size_t index = 0; index < loMain.size(); ++index) {
    if (!loMain.empty() && loMain.back().empty()) loMain.pop_back();
    if (index >= loMain.size()) return;
    const std::string_view field = loMain[index];
    if (count == 0) {
      nameMainpiont.emplace_back(field);
      count = 1;
      continue;
    }
    auto v = parseNumber(field);
    if (!v) return;  // the parse ends at the first field that is not a number
    switch (count) {
      case 1:
        latPin.push_back(*v);
        count = 2;
        break;
      case 2:
        lonPin.push_back(*v);
        count = 3;
        break;
      default:
        disPin.push_back(*v);
        count = 0;
        break;
    }
  }
}

void LoadDataLocation::takeEnviText(std::string_view text) {
  enviString = TextList::split(text, ';');
  for (std::size_t k = 0; k < enviString.size(); ++k) {
    if (k % 3 == 0) {
      namePrefab.emplace_back(enviString[k]);
      continue;
    }
    auto v = parseNumber(enviString[k]);
    if (!v) return;
    (k % 3 == 1 ? latPrefab : lonPrefab).push_back(*v);
  }
}

std::string LoadDataLocation::resolve(const std::string& address) const {
  constexpr std::string_view kContent = "content:";
  if (address.compare(0, kContent.size(), kContent) != 0) return address;
  const auto* files = context().services.find<ContentFiles>();
  if (!files) return address;
  auto url = files->fileUrl(std::string_view(address).substr(kContent.size()));
  // An unresolvable address goes out as it is and fails as a request.
  return url ? *url : address;
}

void LoadDataLocation::onStart() {
  if (isTestURL) {
    pathMainpoint = pathMainpointTest;
    pathEnvipoint = pathEnvipointTest;
  }
  const Web* web = context().services.find<Web>();
  if (web == nullptr || !web->internetReachable()) {
    context().log.write("Error!. Please Check Internet Connection");
    return;
  }
  start(LoadStringMain());
  start(LoadStringEnvi());
  context().log.write("Internet Connected");
}

Routine LoadDataLocation::LoadStringMain() {
  Web* web = context().services.find<Web>();
  if (web == nullptr) co_return;
  WebRequest request = web->get(resolve(pathMainpoint));
  co_await completion(request);
  std::string_view text = kBuiltinMain;
  if (request->networkError) {
    context().log.write("Error: " + request->error);
  } else {
    context().log.write("Received: " + request->text);
    text = request->text;
  }
  // The lists keep their own copy of the text, so the request can go.
  const bool origin = takeMainText(text);
  request.reset();
  if (origin) start(GetString());
}

Routine LoadDataLocation::LoadStringEnvi() {
  Web* web = context().services.find<Web>();
  if (web == nullptr) co_return;
  WebRequest request = web->get(resolve(pathEnvipoint));
  co_await completion(request);
  std::string_view text = kBuiltinEnvi;
  if (request->networkError) {
    context().log.write("Error: " + request->error);
  } else {
    context().log.write("Received: " + request->text);
    text = request->text;
  }
  // The lists keep their own copy of the text, so the request can go.
  takeEnviText(text);
  request.reset();
}

Routine LoadDataLocation::GetString() {
  co_await seconds(0.5);
  fillPins();
}

}  // namespace tg
