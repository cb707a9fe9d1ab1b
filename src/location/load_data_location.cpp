#include "location/load_data_location.h"

#include "formats/point_number.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/content_files.h"
#include "platform/jobs.h"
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

std::optional<float> LoadDataLocation::parseNumber(std::string_view f) {
  return parsePointNumber(f);
}

bool LoadDataLocation::takeMainText(std::string_view text) {
  return takeMainText(std::make_shared<const std::string>(text));
}

bool LoadDataLocation::takeMainText(std::shared_ptr<const std::string> text) {
  positionString = TextList::split(std::move(text), ';');
  for (std::size_t k = 0; k < positionString.size() && k < 2; ++k) {
    // A list origin that is not a number ends the parse here, before any pin.
    auto v = parseNumber(positionString[k]);
    if (!v) return false;
    (k == 0 ? latLo : lonLo) = *v;
  }
  loMain = positionString.tail(2);
  return true;
}

bool LoadDataLocation::takePinField(std::string_view field) {
  if (count == 0) {
    nameMainpiont.emplace_back(field);
    count = 1;
    return true;
  }
  const auto v = parseNumber(field);
  if (!v) return false;  // the parse ends at the first field that is not a number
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
  return true;
}

void LoadDataLocation::fillPins() {
  const std::size_t records = loMain.size() / 4 + 1;
  nameMainpiont.reserve(nameMainpiont.size() + records);
  latPin.reserve(latPin.size() + records);
  lonPin.reserve(lonPin.size() + records);
  disPin.reserve(disPin.size() + records);
  std::size_t index = 0;
  // Each step drops one empty field at the end of the text; once the last field holds
  // something no step drops anything more, and the rest is a plain walk.
  for (; index < loMain.size() && loMain.back().empty(); ++index) {
    loMain.pop_back();
    if (index >= loMain.size()) return;
    if (!takePinField(loMain[index])) return;
  }
  loMain.each(index, [this](std::string_view field) { return takePinField(field); });
}

void LoadDataLocation::takeEnviText(std::string_view text) {
  takeEnviText(std::make_shared<const std::string>(text));
}

void LoadDataLocation::takeEnviText(std::shared_ptr<const std::string> text) {
  enviString = TextList::split(std::move(text), ';');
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

namespace {
// Lists this long are split and read on another thread, so their frame stays short.
constexpr std::size_t kOffFrameBytes = 256u << 10;

// The body of an answer, shared with the request rather than copied.
std::shared_ptr<const std::string> bodyOf(const WebRequest& request) {
  return {request, &request->text};
}
}  // namespace

Jobs* LoadDataLocation::jobsFor(std::size_t bytes) const {
  return bytes >= kOffFrameBytes ? context().services.find<Jobs>() : nullptr;
}

std::shared_ptr<const std::string> LoadDataLocation::answerText(const WebRequest& request,
                                                                std::string_view builtin,
                                                                Jobs*& jobs) {
  // A list cut at the body cap would drop pins silently; the built-in list stands in.
  if (request->networkError || request->truncated) {
    context().log.write("Error: " + request->error);
    jobs = nullptr;
    return std::make_shared<const std::string>(builtin);
  }
  auto text = bodyOf(request);
  jobs = jobsFor(text->size());
  // A long answer's log line is put together off the frame too, with the parse.
  if (jobs == nullptr) context().log.write("Received: " + *text);
  return text;
}

Routine LoadDataLocation::LoadStringMain() {
  Web* web = context().services.find<Web>();
  if (web == nullptr) co_return;
  WebRequest request = web->get(resolve(pathMainpoint));
  co_await completion(request);
  // Declared at the routine's top level: GCC 12 ends locals of a block around a co_await early.
  Jobs* jobs = nullptr;
  auto text = answerText(request, kBuiltinMain, jobs);
  request.reset();
  bool origin = false;
  auto scratch = std::make_shared<LoadDataLocation>();
  auto ok = std::make_shared<bool>(false);
  auto line = std::make_shared<std::string>();
  if (jobs != nullptr) {
    Job job = jobs->run([scratch, ok, line, text] {
      *line = "Received: " + *text;
      *ok = scratch->takeMainText(text);
    });
    co_await finished(job);
    context().log.take(std::move(*line));
    positionString = std::move(scratch->positionString);
    loMain = std::move(scratch->loMain);
    latLo = scratch->latLo;
    lonLo = scratch->lonLo;
    origin = *ok;
  } else {
    origin = takeMainText(std::move(text));
  }
  if (origin) start(GetString());
}

Routine LoadDataLocation::LoadStringEnvi() {
  Web* web = context().services.find<Web>();
  if (web == nullptr) co_return;
  WebRequest request = web->get(resolve(pathEnvipoint));
  co_await completion(request);
  Jobs* jobs = nullptr;
  auto text = answerText(request, kBuiltinEnvi, jobs);
  request.reset();
  auto scratch = std::make_shared<LoadDataLocation>();
  auto line = std::make_shared<std::string>();
  if (jobs != nullptr) {
    Job job = jobs->run([scratch, line, text] {
      *line = "Received: " + *text;
      scratch->takeEnviText(text);
    });
    co_await finished(job);
    context().log.take(std::move(*line));
    enviString = std::move(scratch->enviString);
    namePrefab = std::move(scratch->namePrefab);
    latPrefab = std::move(scratch->latPrefab);
    lonPrefab = std::move(scratch->lonPrefab);
  } else {
    takeEnviText(std::move(text));
  }
}

Routine LoadDataLocation::GetString() {
  co_await seconds(0.5);
  Jobs* jobs = jobsFor(loMain.size() * 8);
  auto scratch = std::make_shared<LoadDataLocation>();
  if (jobs != nullptr) {
    // The pins are read on another thread into lists of their own and handed over whole.
    scratch->loMain = loMain;
    scratch->count = count;
    Job job = jobs->run([scratch] { scratch->fillPins(); });
    co_await finished(job);
    loMain = std::move(scratch->loMain);
    count = scratch->count;
    nameMainpiont = std::move(scratch->nameMainpiont);
    latPin = std::move(scratch->latPin);
    lonPin = std::move(scratch->lonPin);
    disPin = std::move(scratch->disPin);
  } else {
    fillPins();
  }
  pinsComplete_ = true;
}

}  // namespace tg
