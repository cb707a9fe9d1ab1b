#pragma once
// Timelines: assets of timed tracks (sprite frames, subtitle texts, audio clips) and the player
// component that runs one against frame time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/reflect.h"

namespace tg {

// What happens when the time reaches the end: stay on the last moment (Hold), start over
// (Loop), or stop and rewind (None). Default on a player takes the asset's.
enum class WrapMode { Default = 0, Hold, Loop, None };
template <>
struct EnumNames<WrapMode> {
  static constexpr std::string_view kName = "WrapMode";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"Default", "Hold", "Loop", "None"};
    return n;
  }
};

enum class PlayState { Paused = 0, Playing = 1 };
template <>
struct EnumNames<PlayState> {
  static constexpr std::string_view kName = "PlayState";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"Paused", "Playing"};
    return n;
  }
};
inline std::string_view playStateName(PlayState s) {
  return s == PlayState::Playing ? "Playing" : "Paused";
}

struct SpriteKey {
  double time = 0;
  std::string sprite;
};
// Shows each sprite from its time on, on the Image of the target (a path below the player).
struct SpriteTrack {
  std::string target;
  std::vector<SpriteKey> frames;
};
struct SubtitleCue {
  double start = 0;
  double end = 0;
  std::string text;
};
// Shows each text from start to end on the Text of the target; empty text between cues.
struct SubtitleTrack {
  std::string target;
  std::vector<SubtitleCue> cues;
};
struct AudioCue {
  double time = 0;
  std::string clip;
};
// Plays each clip when the time passes its start while playing.
struct AudioTrack {
  std::vector<AudioCue> clips;
};

struct TimelineAsset {
  std::string name;
  double duration = 0;
  WrapMode wrapMode = WrapMode::Hold;
  std::vector<SpriteTrack> sprites;
  std::vector<SubtitleTrack> subtitles;
  std::vector<AudioTrack> audio;
};

// Timeline assets by name, loaded on first use and kept for the session.
class TimelineLibrary {
 public:
  virtual ~TimelineLibrary() = default;
  // Null with the problem ("timelines/NAME.json: tracks[1].frames[0].time: expected a number")
  // when the asset is missing or malformed.
  virtual std::shared_ptr<const TimelineAsset> load(std::string_view name, std::string& error) = 0;
};

class TimelinePlayer : public Component {
 public:
  static constexpr std::string_view kTypeName = "TimelinePlayer";
  static void describe(TypeBuilder<TimelinePlayer>& t);

  // Scene settings.
  std::string asset;
  bool playOnAwake = true;
  WrapMode wrapMode = WrapMode::Default;

  // Loads the named asset (logging a load error) and rewinds; false when it cannot be loaded.
  bool setAsset(std::string_view name);
  // Plays from where the time stands.
  void play();
  void pause();
  // Plays on from where it was paused.
  void resume();
  // Rewinds to 0 and pauses.
  void stop();
  double time() const { return time_; }
  void setTime(double seconds);
  PlayState state() const { return state_; }
  double duration() const;
  const TimelineAsset* loaded() const { return asset_.get(); }

  // What the first sprite track shows at the current time.
  std::string_view currentSprite() const;

  void onCreate() override;
  void onFrame() override;

 private:
  bool ensureLoaded();
  WrapMode effectiveWrap() const;
  void evaluate();
  void fireAudio(double from, double to);

  std::shared_ptr<const TimelineAsset> asset_;
  std::string loadedName_;
  bool failed_ = false;
  bool fresh_ = false;
  double time_ = 0;
  PlayState state_ = PlayState::Paused;
};

}  // namespace tg
