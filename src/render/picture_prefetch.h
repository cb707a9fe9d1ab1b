#pragma once
// Pictures decoded on worker threads before they are drawn: those hidden under a cover (a
// scene's first frames) are read while the cover is up, so the frame that lifts it only sends
// them to the GPU. Decoded pictures nobody asked for again are let go at the end of a frame.

#include <SDL2/SDL.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tg::render {

// The file of a sprite in the assets: NAME.png, else NAME.jpg when only that exists.
std::filesystem::path pictureFile(const std::filesystem::path& assetsDir, std::string_view name);

class PicturePrefetch {
 public:
  explicit PicturePrefetch(std::filesystem::path assetsDir, int workers = 2);
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // The sprite `name` will likely be drawn soon: decoded unless already asked for.
  void want(std::string_view name);
  // The picture decoded to RGBA32, owned by the caller from now on: waits for a decoding under
  // way and decodes one still queued here and now. Null when it was not asked for (or was let
  // go) or does not decode.
  SDL_Surface* take(std::string_view name);
  // Lets go of what was not wanted since the last call.
  void endFrame();

 private:
  enum class State { Queued, Decoding, Done };
  struct Entry {
    State state = State::Queued;
    SDL_Surface* surface = nullptr;
    bool wanted = true;
    // Not wanted while it was being decoded: freed by its worker when done.
    bool letGo = false;
  };
  SDL_Surface* decode(std::string_view name) const;
  void work();
  std::filesystem::path assetsDir_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::deque<std::string> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tg::render
