#pragma once
// The content directory the app reads, made from a manifest: the scene files (each scene's
// fixed frame from tools/pack/frames with the province's parts filled in), the picture
// catalogue, the timelines and the two point lists. The scene structure, object paths and
// field names are the app's; the pack only fills them.

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/pack/manifest.h"
#include "tools/pack/pin_plan.h"
#include "tools/pack/voices.h"

namespace tg::pack {

using Json = nlohmann::ordered_json;

// A talk: the guide number N of timeline guide_N_<lang> and voice_guide_N_<lang>.
struct TalkRef {
  int number = 0;
  const Talk* talk = nullptr;
};

// A media file of the pack and the asset it becomes.
struct MediaJob {
  enum class Kind { Photo, Panorama, Stamp, Clip } kind = Kind::Photo;
  std::filesystem::path source;  // inside the pack
  std::string asset;             // the asset's name without extension
  std::string file;              // the asset's file name (photos and panoramas become JPEGs)
  int width = 0, height = 0;     // the size the app lays it out at (photos, stamps)
  std::string fit = "crop";
  std::array<double, 2> focus{0.5, 0.5};
  int line = 0;
  std::string path;  // manifest path, for messages
};

struct Content {
  std::map<std::string, std::string> files;  // path under content/ → text
  Json drawn = Json::object();               // catalogue entries the generator draws
  std::vector<MediaJob> media;
  int pictures = 0, panoramas = 0;
};

// Every talk of the pack with its guide number: the pins' own and the general guide's (16).
std::vector<TalkRef> talksOf(const Manifest& manifest, const PinPlan& plan);

// Voices by "N_lang" (as in voice_guide_N_lang).
using Voices = std::map<std::string, Voice>;
std::string voiceKey(int number, const std::string& lang);

// Builds the content; frames is the folder of the scenes' frames.
Content makeContent(const Manifest& manifest, const PinPlan& plan, const Voices& voices,
                    const std::filesystem::path& frames, Problems& problems);

// The marker the sites the province's server approves show (nothing: none is laid out), and
// the pin numbers of mainpoint that have one.
const Marker* spareMarker(const Manifest& manifest);
std::vector<int> laidOutSpares(const Manifest& manifest, const PinPlan& plan);

// province.json: what a server needs to know of a built pack (sparePins: the numbers above,
// by list).
std::string provinceSummary(const Manifest& manifest, const PinPlan& plan);

}  // namespace tg::pack
