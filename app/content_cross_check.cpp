/*
 * Follows names from one piece of content to another: from a button to its panorama, from a guide
 * to its timeline and voice clips, from a passport to the pins a feed delivers. collect() takes
 * one component at a time, in any scene order, and stores copies of what it names. Only the Thai
 * and English comparison is settled there, because both halves sit on the same component. report()
 * joins the gathered lists, so it must wait until the last scene was collected; before that, a
 * panorama could seem unlisted only because its viewer had not been met. It reads the feeds before
 * judging the passports, whose limit is the pin count.
 */
#include "app/content_cross_check.h"

#include <nlohmann/json.hpp>

#include "content/button_route_info.h"
#include "content/passport_manager.h"
#include "formats/point_list.h"
#include "formats/regular_file.h"
#include "formats/sound_clip.h"
#include "location/load_data_location.h"
#include "location/timeline_control.h"
#include "platform/reflect.h"
#include "services/web_client.h"
#include "viewer/button_image_control.h"
#include "viewer/demo_scene_manager.h"

namespace tg::app {

namespace {

namespace fs = std::filesystem;

// Larger than any timeline a talk needs.
constexpr std::size_t kLongestContentFile = 64u << 20;

// How much a field holds: entries of a list, 1 for a set value, 0 for an empty one.
std::size_t held(const FieldValue& v) {
  if (const auto* l = std::get_if<FieldList>(&v.v)) return l->size();
  if (const auto* s = std::get_if<std::string>(&v.v)) return s->empty() ? 0 : 1;
  if (const auto* o = std::get_if<GameObject>(&v.v)) return *o ? 1 : 0;
  // Other kinds count as 1 whatever they hold, so a number 0 is as much a set value as a 5.
  return std::holds_alternative<std::monostate>(v.v) ? 0 : 1;
}

// An error while looking counts as absent instead of throwing.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The pictures a generated asset may be stored as.
bool hasPicture(const fs::path& assets, const std::string& name) {
  return present(assets / (name + ".jpg")) || present(assets / (name + ".png"));
}

}  // namespace

// The .wav is tried first and wins when both kinds exist.
fs::path ContentCrossCheck::recordedClip(const fs::path& contentDir, const std::string& clip) {
  for (const char* ext : {".wav", ".ogg"}) {
    const fs::path p = contentDir / "voices" / (clip + ext);
    if (present(p)) return p;
  }
  return {};
}

void ContentCrossCheck::collect(const std::string& where, Component& c) {
  // A bilingual set holds as much in Thai as in English.
  const auto& fields = c.type().fields;
  for (const auto& f : fields) {
    // "timelinesTH" is paired with "timelinesEN". The length test also keeps size() - 2 from
    // wrapping on very short names.
    if (f.name.size() < 3 || f.name.compare(f.name.size() - 2, 2, "TH") != 0) continue;
    const std::string partner = f.name.substr(0, f.name.size() - 2) + "EN";
    // A TH field without an EN partner finds no match here and passes silently.
    for (const auto& g : fields) {
      if (g.name != partner) continue;
      // Only the amounts are compared: three Thai entries against two English ones is a problem,
      // while differing contents are not.
      const std::size_t th = held(f.get(c)), en = held(g.get(c));
      if (th != en)
        problems_.push_back(where + "." + f.name + ": " + std::to_string(th) + " in Thai, but " +
                            std::to_string(en) + " in English (" + partner + ")");
    }
  }
  if (auto* b = dynamic_cast<ButtonRouteInfo*>(&c)) {
    for (const auto& n : b->nameIamge360) panoramaButtons_.push_back({where + ".nameIamge360", n});
  } else if (auto* b = dynamic_cast<ButtonImageControl*>(&c)) {
    if (!b->nameImage.empty()) panoramaButtons_.push_back({where + ".nameImage", b->nameImage});
  } else if (auto* v = dynamic_cast<DemoSceneManager*>(&c)) {
    // Remembered apart from the textures, so that a viewer with an empty list differs from no
    // viewer at all. The textures of several viewers merge into one set.
    viewerSeen_ = true;
    for (const auto& t : v->myTexture) viewerTextures_.insert(t.name);
  } else if (auto* t = dynamic_cast<TimelineControl*>(&c)) {
    guides_.push_back({where, t->timelinesTH, t->timelinesEN});
  } else if (auto* p = dynamic_cast<PassportManager*>(&c)) {
    passports_.push_back({where, p->numPin});
  } else if (auto* f = dynamic_cast<LoadDataLocation*>(&c)) {
    // Only the address the flag selects is checked, and the problem text names that very field.
    const bool test = f->isTestURL;
    feeds_.push_back({where + (test ? ".pathMainpointTest" : ".pathMainpoint"),
                      test ? f->pathMainpointTest : f->pathMainpoint, true});
    feeds_.push_back({where + (test ? ".pathEnvipointTest" : ".pathEnvipoint"),
                      test ? f->pathEnvipointTest : f->pathEnvipoint, false});
  }
}

std::optional<std::size_t> ContentCrossCheck::contentPins(
    const Feed& feed, std::vector<std::string>& problems) const {
  constexpr std::string_view kContent = "content:";
  // "content:points.json" yields the file name "points.json". Any other address returns nothing,
  // so the checker never downloads a feed.
  if (feed.address.compare(0, kContent.size(), kContent) != 0) return std::nullopt;
  const std::string name = feed.address.substr(kContent.size());
  // The app reads it through its web client, which keeps no more than its body cap.
  std::string why;
  const auto text = readRegularFile(content_ / name, WebSettings().maxBodyBytes, why);
  if (!text) {
    problems.push_back(feed.where + ": " + name + " " + why +
                       " (the app would show the built-in list's pins)");
    // Counts the built-in pins instead, so the passports are still measured against what the app
    // would show. An environment list has no pins to offer.
    return feed.main ? std::optional(readMainPointList(LoadDataLocation::kBuiltinMain).pins())
                     : std::nullopt;
  }
  if (!feed.main) {
    // Read only to find out whether it is malformed.
    const EnviPointList list = readEnviPointList(*text);
    if (list.bad) problems.push_back(list.bad->describe(name));
    return std::nullopt;
  }
  const MainPointList list = readMainPointList(*text);
  if (list.bad) problems.push_back(list.bad->describe(name));
  if (list.pins() == 0) problems.push_back(feed.where + ": " + name + " holds no pin");
  // A malformed list still returns the pins that were read. Zero is a real count here, unlike the
  // empty result, and lets the passport check go ahead.
  return list.pins();
}

void ContentCrossCheck::checkGuide(const std::string& where, const std::string& timeline, bool thai,
                                   std::set<std::string>& checkedClips,
                                   std::vector<std::string>& problems) const {
  const fs::path file = content_ / "timelines" / (timeline + ".json");
  std::string why;
  const auto text = readRegularFile(file, kLongestContentFile, why);
  // With exceptions off, broken JSON gives a discarded value. The object test below thus covers a
  // missing file, broken JSON and a wrong top-level type alike.
  const auto doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!doc.is_object()) {
    problems.push_back(where + ": timeline " + timeline + " is missing or unreadable (" +
                       file.string() + ")");
    return;
  }
  std::vector<std::string> clips;
  bool subtitles = false;
  for (const auto& track : doc.value("tracks", nlohmann::json::array())) {
    const std::string kind = track.value("kind", "");
    // One subtitle track with cues is enough. A track without "cues" yields null, which counts as
    // empty.
    if (kind == "subtitle") subtitles = subtitles || !track.value("cues", nlohmann::json()).empty();
    if (kind != "audio") continue;
    for (const auto& clip : track.value("clips", nlohmann::json::array()))
      clips.push_back(clip.value("clip", ""));
  }
  if (!subtitles) problems.push_back(where + ": timeline " + timeline + " has no subtitles");
  for (const auto& clip : clips) {
    const fs::path recordedFile = recordedClip(content_, clip);
    const bool recorded = !recordedFile.empty();
    // The window refuses a clip beyond the clip limits (or with a broken header) and the talk
    // goes on with subtitles only.
    const fs::path played = recorded ? recordedFile : assets_ / (clip + ".wav");
    // The path is recorded only when the file exists; absent files are left to the checks below. A
    // clip shared by several guides is reported once, for the first of them.
    if (present(played) && checkedClips.insert(played.string()).second) {
      if (const auto check = checkSoundClip(played); !check)
        problems.push_back(where + ": timeline " + timeline + " plays " + played.string() +
                           ", which " + check.problem +
                           " (the app refuses it and the talk has no voice)");
    }
    // Thai is only ever a recorded voice: a synthetic Thai voice is not intelligible.
    if (thai && !recorded)
      problems.push_back(where + ": timeline " + timeline + " plays " + clip +
                         ", but the content has no recorded clip voices/" + clip +
                         ".wav or .ogg (Thai talks without a synthetic voice)");
    // English may fall back on the generated voice: a clip "intro" with nothing but intro.wav
    // among the assets passes here, yet is a problem for a Thai talk.
    if (!thai && !recorded && !present(assets_ / (clip + ".wav")))
      problems.push_back(where + ": timeline " + timeline + ": missing voice " + clip + " (no " +
                         (assets_ / (clip + ".wav")).string() + ", no recorded clip)");
  }
  // A Thai timeline without audio clips is accepted, as it can run on subtitles alone.
  if (!thai && clips.empty())
    problems.push_back(where + ": timeline " + timeline + " has no voice");
}

void ContentCrossCheck::report(std::vector<std::string>& problems) const {
  problems.insert(problems.end(), problems_.begin(), problems_.end());
  for (const auto& b : panoramaButtons_) {
    // Without a viewer there is no list to compare with, and every button would be flagged. The
    // picture test below is separate, so one button can give two problems.
    if (viewerSeen_ && !viewerTextures_.contains(b.name))
      problems.push_back(b.where + ": panorama " + b.name +
                         " is not in the viewer's texture list (DemoSceneManager.myTexture)");
    if (!hasPicture(assets_, b.name))
      problems.push_back(b.where + ": panorama " + b.name + " has no picture in " +
                         assets_.string());
  }
  // Shared by all guides and both languages, so each sound file is checked once per report.
  std::set<std::string> checkedClips;
  for (const auto& g : guides_) {
    // Runs to the longer list: with three Thai and two English timelines, guide 2 is reported as
    // having no English one.
    for (std::size_t i = 0; i < std::max(g.th.size(), g.en.size()); ++i) {
      const std::string at = g.where + ": guide " + std::to_string(i);
      if (i >= g.th.size() || g.th[i].empty()) {
        problems.push_back(at + " has no Thai timeline");
      } else {
        checkGuide(at, g.th[i], true, checkedClips, problems);
      }
      if (i >= g.en.size() || g.en[i].empty()) {
        problems.push_back(at + " has no English timeline");
      } else {
        checkGuide(at, g.en[i], false, checkedClips, problems);
      }
    }
  }
  std::optional<std::size_t> pins;
  for (const auto& f : feeds_) {
    const auto n = contentPins(f, problems);
    // The largest count wins when several feeds give one: 5 and 8 leave 8.
    if (n) pins = std::max(pins.value_or(0), *n);
  }
  // No count is known, for example when the main list is downloaded, so the passports cannot be
  // judged.
  if (!pins) return;
  // Zero needs its own wording, because *pins - 1 would wrap around.
  const std::string delivered = *pins == 0
                                    ? "the feed delivers no pin"
                                    : "the feed delivers pins 0 to " + std::to_string(*pins - 1);
  // Slots are numbered from 0: with 8 pins, numPin 8 passes, while 10 reports slots up to 9
  // against pins 0 to 7. The cast keeps the comparison signed, so a negative numPin does not turn
  // into a huge number.
  for (const auto& p : passports_)
    if (p.slots > static_cast<int>(*pins))
      problems.push_back(p.where + ".numPin: slots up to " + std::to_string(p.slots - 1) +
                         ", but " + delivered);
}

}  // namespace tg::app
