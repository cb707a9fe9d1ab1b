/*
 * Plays a timeline asset by keeping a current time and writing what that time shows into the Image
 * and Text components found below the player's object. A playing frame advances the time, starts
 * the audio cues the step passed, and only then evaluates sprites and subtitles at the new time.
 * The loaded asset is tied to the name it came from, so a changed name is picked up by the next
 * play, resume, stop or seek.
 */
#include "engine/timeline_player.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tg::detail {

// A negative dt counts as zero, and a duration of zero or less means no end. With a duration of
// 10, going from 9.5 by 1 gives 10.5: Loop returns 0.5, None returns 0 and stops, Hold stays at 10
// without stopping.
TimelineStep advanceTimeline(double t, double dt, double duration, WrapMode mode) {
  double next = t + std::max(0.0, dt);
  if (duration <= 0 || next < duration) return {next, false};
  switch (mode) {
    case WrapMode::Loop:
      return {std::fmod(next, duration), false};
    case WrapMode::None:
      return {0, true};
    case WrapMode::Hold:
    case WrapMode::Default:
      break;
  }
  return {duration, false};
}

}  // namespace tg::detail

namespace tg {

namespace {
// Follows one child name per path segment; the first child of that name wins. An empty path gives
// the root itself, a missing name an empty handle.
GameObject below(GameObject root, std::string_view path) {
  GameObject at = root;
  while (at && !path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    GameObject next;
    for (std::size_t i = 0; i < at.childCount(); ++i)
      if (at.child(i).name() == name) {
        next = at.child(i);
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at;
}
}  // namespace

void TimelinePlayer::describe(TypeBuilder<TimelinePlayer>& t) {
  t.field("asset", &TimelinePlayer::asset)
      .field("playOnAwake", &TimelinePlayer::playOnAwake)
      .field("wrapMode", &TimelinePlayer::wrapMode)
      .field("time", &TimelinePlayer::time_)
      .field("state", &TimelinePlayer::state_);
}

bool TimelinePlayer::ensureLoaded() {
  if (asset_ && loadedName_ == asset) return true;
  if (failed_ && loadedName_ == asset) return false;
  loadedName_ = asset;
  asset_.reset();
  // Assumed failed until the load succeeds, so a bad name is tried and logged once rather than at
  // each call.
  failed_ = true;
  if (asset.empty()) return false;
  auto* library = context().services.find<TimelineLibrary>();
  std::string error = "no timeline library";
  if (library) asset_ = library->load(asset, error);
  if (!asset_) {
    context().log.write("Error: " + gameObject().path() + ": TimelinePlayer.asset: " + error);
    return false;
  }
  failed_ = false;
  return true;
}

bool TimelinePlayer::setAsset(std::string_view name) {
  asset = std::string(name);
  time_ = 0;
  state_ = PlayState::Paused;
  const bool ok = ensureLoaded();
  evaluate();
  return ok;
}

void TimelinePlayer::play() {
  ensureLoaded();
  if (state_ != PlayState::Playing) fresh_ = true;
  state_ = PlayState::Playing;
  evaluate();
}

void TimelinePlayer::pause() {
  state_ = PlayState::Paused;
}

void TimelinePlayer::resume() {
  ensureLoaded();
  if (state_ != PlayState::Playing) fresh_ = true;
  state_ = PlayState::Playing;
}

void TimelinePlayer::stop() {
  ensureLoaded();
  state_ = PlayState::Paused;
  time_ = 0;
  evaluate();
}

void TimelinePlayer::setTime(double seconds) {
  ensureLoaded();
  const double d = duration();
  time_ = std::max(0.0, d > 0 ? std::min(seconds, d) : seconds);
  fresh_ = true;
  evaluate();
}

double TimelinePlayer::duration() const {
  return asset_ ? asset_->duration : 0;
}

WrapMode TimelinePlayer::effectiveWrap() const {
  if (wrapMode != WrapMode::Default) return wrapMode;
  return asset_ ? asset_->wrapMode : WrapMode::Hold;
}

void TimelinePlayer::onCreate() {
  ensureLoaded();
  if (playOnAwake) play();
}

void TimelinePlayer::onFrame() {
  if (state_ != PlayState::Playing || !asset_) return;
  const double before = time_;
  // Cues exactly at the time the play began are still due.
  const double from = fresh_ ? before - 1e-9 : before;
  fresh_ = false;
  const auto step =
      detail::advanceTimeline(time_, context().clock.deltaTime(), duration(), effectiveWrap());
  // A smaller time means the step wrapped. From 9.5 to 0.5 of 10, cues after 9.5 play first, then
  // those from 0 to 0.5; starting at -1 lets a cue at 0 through.
  if (step.time >= before) {
    fireAudio(from, step.time);
  } else {
    // Wrapped: the end of this round, then the start of the next.
    fireAudio(from, duration() + 1);
    fireAudio(-1, step.time);
  }
  time_ = step.time;
  if (step.stopped) state_ = PlayState::Paused;
  evaluate();
}

// The start is excluded and the end included, so adjoining steps do not share a cue: one at 2
// plays in the step from 1.9 to 2, not from 2 to 2.1.
void TimelinePlayer::fireAudio(double from, double to) {
  for (const AudioTrack& track : asset_->audio)
    for (const AudioCue& cue : track.clips)
      if (cue.time > from && cue.time <= to) context().audio.play(cue.clip);
}

std::string_view TimelinePlayer::currentSprite() const {
  if (!asset_ || asset_->sprites.empty()) return {};
  // The last match in list order wins, so keys need ascending times. Before the first key this
  // stays empty, while evaluate shows the first sprite.
  std::string_view shown;
  for (const SpriteKey& k : asset_->sprites.front().frames)
    if (k.time <= time_) shown = k.sprite;
  return shown;
}

void TimelinePlayer::evaluate() {
  if (!asset_) return;
  for (const SpriteTrack& track : asset_->sprites) {
    if (track.frames.empty()) continue;
    Image* image = below(gameObject(), track.target).get<Image>();
    if (!image) continue;
    std::string_view shown = track.frames.front().sprite;
    for (const SpriteKey& k : track.frames)
      if (k.time <= time_) shown = k.sprite;
    if (image->sprite != shown) image->sprite.assign(shown.data(), shown.size());
  }
  for (const SubtitleTrack& track : asset_->subtitles) {
    Text* text = below(gameObject(), track.target).get<Text>();
    if (!text) continue;
    // Stays empty between cues, which clears the caption. A cue from 0 to 2.5 shows at 0 but no
    // longer at 2.5.
    std::string_view shown;
    for (const SubtitleCue& c : track.cues)
      if (c.start <= time_ && time_ < c.end) shown = c.text;
    if (text->text != shown) text->text.assign(shown.data(), shown.size());
  }
}

}  // namespace tg
