/*
 * Turns a timeline's JSON text into a read-only asset of sprite, subtitle and audio tracks, and
 * keeps what was read for later requests. load looks in its cache, checks the name, reads the
 * whole file and hands the text to parseTimelineAsset. The parser uses small readers that throw a
 * Problem naming the field; one catch turns that into the error text, so a caller gets either a
 * complete asset or null and a message. Failures are not cached, so the next load tries the file
 * again.
 */
#include "engine/timeline_library.h"

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tg::detail {

using nlohmann::json;

namespace {

// Thrown by the readers below and caught inside parseTimelineAsset. Place and fault stay apart
// until the catch joins them behind the file name, as in "FILE: tracks[1].kind: expected a text".
struct Problem {
  std::string where;
  std::string what;
};

double number(const json& j, const std::string& where) {
  if (!j.is_number()) throw Problem{where, "expected a number"};
  const double v = j.get<double>();
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with negative numbers. Zero passes.
  if (!(v >= 0)) throw Problem{where, "expected a number of seconds, not below 0"};
  return v;
}
std::string textOf(const json& j, const std::string& where) {
  if (!j.is_string()) throw Problem{where, "expected a text"};
  return j.get<std::string>();
}
// A list or a number where an object belongs is reported as the missing key. The result points
// into the document, so it must not outlive it.
const json& member(const json& o, const char* key, const std::string& where) {
  if (!o.is_object() || !o.contains(key))
    throw Problem{where, std::string("missing \"") + key + "\""};
  return o[key];
}
const json& list(const json& o, const char* key, const std::string& where) {
  const json& l = member(o, key, where);
  if (!l.is_array()) throw Problem{where + "." + key, "expected a list"};
  return l;
}

// The name becomes part of a file path, so dots and slashes are refused. The cast is needed
// because isalnum is undefined for negative values, which a char above 127 may be.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > 100) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

}  // namespace

std::shared_ptr<const TimelineAsset> parseTimelineAsset(const std::string& name,
                                                        const std::string& jsonText,
                                                        const std::string& file,
                                                        std::string& error) {
  // With exceptions switched off, a syntax error gives a discarded value, which is tested instead
  // of caught.
  json doc = json::parse(jsonText, nullptr, false);
  if (doc.is_discarded()) {
    error = file + ": invalid JSON";
    return nullptr;
  }
  auto asset = std::make_shared<TimelineAsset>();
  asset->name = name;
  try {
    if (!doc.is_object()) throw Problem{"(top)", "expected an object"};
    asset->duration = number(member(doc, "duration", "(top)"), "duration");
    if (doc.contains("wrapMode")) {
      const std::string mode = textOf(doc["wrapMode"], "wrapMode");
      if (mode == "Hold") {
        asset->wrapMode = WrapMode::Hold;
      } else if (mode == "Loop") {
        asset->wrapMode = WrapMode::Loop;
      } else if (mode == "None") {
        asset->wrapMode = WrapMode::None;
      } else {
        throw Problem{"wrapMode", "expected one of Hold, Loop, None"};
      }
    }
    // One arm is a reference and the other a new value, so the expression yields a temporary copy,
    // which the reference keeps alive. An asset without tracks is accepted.
    const json& tracks = doc.contains("tracks") ? list(doc, "tracks", "(top)") : json::array();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const std::string at = "tracks[" + std::to_string(i) + "]";
      const json& t = tracks[i];
      const std::string kind = textOf(member(t, "kind", at), at + ".kind");
      // An absent target stays empty, which the player takes as its own object.
      const std::string target =
          t.contains("target") ? textOf(t["target"], at + ".target") : std::string();
      if (kind == "sprite") {
        SpriteTrack track{target, {}};
        const json& frames = list(t, "frames", at);
        for (std::size_t k = 0; k < frames.size(); ++k) {
          const std::string f = at + ".frames[" + std::to_string(k) + "]";
          // Keys stay in file order and are not sorted. The player takes the last one in the list
          // that is due, so the file has to list them by time.
          track.frames.push_back({number(member(frames[k], "time", f), f + ".time"),
                                  textOf(member(frames[k], "sprite", f), f + ".sprite")});
        }
        asset->sprites.push_back(std::move(track));
      } else if (kind == "subtitle") {
        SubtitleTrack track{target, {}};
        const json& cues = list(t, "cues", at);
        for (std::size_t k = 0; k < cues.size(); ++k) {
          const std::string f = at + ".cues[" + std::to_string(k) + "]";
          SubtitleCue cue{number(member(cues[k], "start", f), f + ".start"),
                          number(member(cues[k], "end", f), f + ".end"),
                          textOf(member(cues[k], "text", f), f + ".text")};
          // A cue of zero length passes but never shows, because the player needs start <= time <
          // end.
          if (cue.end < cue.start) throw Problem{f + ".end", "ends before it starts"};
          track.cues.push_back(std::move(cue));
        }
        asset->subtitles.push_back(std::move(track));
      } else if (kind == "audio") {
        AudioTrack track;
        const json& clips = list(t, "clips", at);
        for (std::size_t k = 0; k < clips.size(); ++k) {
          const std::string f = at + ".clips[" + std::to_string(k) + "]";
          track.clips.push_back({number(member(clips[k], "time", f), f + ".time"),
                                 textOf(member(clips[k], "clip", f), f + ".clip")});
        }
        asset->audio.push_back(std::move(track));
      } else {
        throw Problem{at + ".kind", "expected sprite, subtitle or audio"};
      }
    }
  } catch (const Problem& p) {
    error = file + ": " + p.where + ": " + p.what;
    return nullptr;
  }
  return asset;
}

// The cache is asked first, so users of one name share one asset, and a later edit to the file is
// not seen by this library.
std::shared_ptr<const TimelineAsset> FileTimelineLibrary::load(std::string_view name,
                                                               std::string& error) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  const std::string file = "timelines/" + std::string(name) + ".json";
  if (!validName(name)) {
    error = "bad timeline name \"" + std::string(name) + "\" (letters, digits, _ and - only)";
    return nullptr;
  }
  std::ifstream in(dir_ / (std::string(name) + ".json"), std::ios::binary);
  if (!in) {
    error = file + ": cannot read the timeline";
    return nullptr;
  }
  std::ostringstream body;
  body << in.rdbuf();
  auto asset = parseTimelineAsset(std::string(name), body.str(), file, error);
  if (asset) cache_.emplace(std::string(name), asset);
  return asset;
}

}  // namespace tg::detail
