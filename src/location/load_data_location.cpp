#include "location/load_data_location.h"

#include <iterator>

#include "platform/content_files.h"
#include "platform/jobs.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/web.h"

namespace tg {

// Two origin fields, then four per pin: name, latitude, longitude and the number kept in disPin.
// These 14 fields therefore give three pins.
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

// An address such as "content:a.txt" becomes the file URL that ContentFiles gives for "a.txt";
// addresses without the prefix pass through unchanged.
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
  // Offline, neither list is loaded and the built-in ones are not used either; those replace only
  // the answer to a request that was made.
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

// How log lines name a list: the last part of its address ("mainpoint.txt").
std::string listName(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  const auto cut = address.find_last_of("/:");
  const std::string_view last = cut == std::string_view::npos ? address : address.substr(cut + 1);
  return std::string(last.empty() ? address : last);
}

// Appends src to dst, moving the whole list when dst is still empty (the usual case).
template <class T>
void append(std::vector<T>& dst, std::vector<T>&& src) {
  if (dst.empty()) {
    dst = std::move(src);
  } else {
    dst.insert(dst.end(), std::make_move_iterator(src.begin()), std::make_move_iterator(src.end()));
  }
}

// A list read, whichever it is, and its "Received: " line when that is made off the frame.
struct ReadList {
  MainPointList main;
  EnviPointList envi;
  std::string line;
};
}  // namespace

Jobs* LoadDataLocation::jobsFor(std::size_t bytes) const {
  return bytes >= kOffFrameBytes ? context().services.find<Jobs>() : nullptr;
}

// jobs is an output, set on every path. When it comes back non-null, the text has not been logged
// yet and the caller must build that line in its job.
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
  return fetchList(List::Main);
}

Routine LoadDataLocation::LoadStringEnvi() {
  return fetchList(List::Envi);
}

Routine LoadDataLocation::fetchList(List which) {
  Web* web = context().services.find<Web>();
  if (web == nullptr) co_return;
  const bool main = which == List::Main;
  WebRequest request = web->get(resolve(main ? pathMainpoint : pathEnvipoint));
  co_await completion(request);
  const bool builtin = request->networkError || request->truncated;
  const std::string name =
      builtin ? (main ? "the built-in main point list" : "the built-in environment point list")
              : listName(main ? pathMainpoint : pathEnvipoint);
  Jobs* jobs = nullptr;
  auto text = answerText(request, main ? kBuiltinMain : kBuiltinEnvi, jobs);
  request.reset();
  // The read fills a value of its own, so it may run on another thread.
  auto read = std::make_shared<ReadList>();
  auto work = [read, text, main, offFrame = jobs != nullptr] {
    if (offFrame) read->line = "Received: " + *text;
    if (main) {
      read->main = readMainPointList(text);
    } else {
      read->envi = readEnviPointList(text);
    }
  };
  // Declared at the routine's top level: GCC 12 ends locals of a block around a co_await early.
  Job job;
  if (jobs != nullptr) {
    job = jobs->run(work);
    co_await finished(job);
    context().log.take(std::move(read->line));
  } else {
    work();
  }
  if (!main) {
    takeEnviList(std::move(read->envi), name);
  } else if (takeMainList(std::move(read->main), name)) {
    start(GetString());
  }
}

bool LoadDataLocation::takeMainList(MainPointList list, const std::string& name) {
  positionString = std::move(list.fields);
  if (list.latLo) latLo = *list.latLo;
  if (list.lonLo) lonLo = *list.lonLo;
  if (!list.originRead) {
    if (list.bad) context().log.write(list.bad->describe(name));
    return false;
  }
  loMain = list.afterOrigin;
  read_ = std::move(list);
  readName_ = name;
  return true;
}

void LoadDataLocation::fillPins() {
  if (!read_) return;
  MainPointList& list = *read_;
  loMain = std::move(list.read);
  append(nameMainpiont, std::move(list.names));
  append(latPin, std::move(list.latitudes));
  append(lonPin, std::move(list.longitudes));
  append(disPin, std::move(list.radii));
  if (list.bad) context().log.write(list.bad->describe(readName_));
  read_.reset();
}

void LoadDataLocation::takeEnviList(EnviPointList list, const std::string& name) {
  enviString = std::move(list.fields);
  append(namePrefab, std::move(list.kinds));
  append(latPrefab, std::move(list.latitudes));
  append(lonPrefab, std::move(list.longitudes));
  if (list.bad) context().log.write(list.bad->describe(name));
}

Routine LoadDataLocation::GetString() {
  // The pins were read with the list; they are the feed's only now, as the format's reader
  // hands them over half a second later.
  co_await seconds(0.5);
  fillPins();
  pinsComplete_ = true;
}

}  // namespace tg
