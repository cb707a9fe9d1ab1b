/*
 * Decodes pictures to RGBA32 surfaces on worker threads and hands each over to whoever takes it. A
 * wanted name gets an entry and a place in the queue; a worker moves it from Queued through
 * Decoding to Done, and a take or the end of a frame removes it. One mutex guards entries, queue
 * and stop flag, and is released while a file is being decoded.
 */
#include "render/picture_prefetch.h"

#include <SDL2/SDL_image.h>

#include <algorithm>

namespace tg::render {

std::filesystem::path pictureFile(const std::filesystem::path& assetsDir, std::string_view name) {
  std::filesystem::path file = assetsDir / (std::string(name) + ".png");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    auto jpeg = assetsDir / (std::string(name) + ".jpg");
    if (std::filesystem::exists(jpeg, ec)) file = std::move(jpeg);
  }
  return file;
}

PicturePrefetch::PicturePrefetch(std::filesystem::path assetsDir, int workers)
    : assetsDir_(std::move(assetsDir)) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

// Surfaces are freed after the joins, because a worker still decoding stores its result in its
// entry before it sees the flag.
PicturePrefetch::~PicturePrefetch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  for (auto& [name, e] : entries_) SDL_FreeSurface(e.surface);
}

void PicturePrefetch::want(std::string_view name) {
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it != entries_.end()) {
      // A picture let go while decoding is claimed back here, so the work under way is kept.
      it->second.wanted = true;
      it->second.letGo = false;
      return;
    }
    entries_.emplace(std::string(name), Entry{});
    queue_.emplace_back(name);
  }
  changed_.notify_one();
}

SDL_Surface* PicturePrefetch::take(std::string_view name) {
  std::unique_lock lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end() || it->second.letGo) return nullptr;
  // Leaving the queue before the lock opens keeps a worker from decoding it too. With no workers,
  // a wanted picture is decoded here.
  if (it->second.state == State::Queued) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), it->first));
    entries_.erase(it);
    lock.unlock();
    return decode(name);
  }
  // Only the caller's thread lets entries go, so this one is still there when its worker ends.
  changed_.wait(lock, [&] { return it->second.state == State::Done; });
  SDL_Surface* s = it->second.surface;
  entries_.erase(it);
  return s;
}

void PicturePrefetch::endFrame() {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    // A new entry starts wanted, so it outlives one call and goes at the next unless asked for
    // again.
    if (e.wanted) {
      e.wanted = false;
      ++it;
    } else if (e.state == State::Decoding) {
      e.letGo = true;
      ++it;
    } else {
      if (e.state == State::Queued)
        queue_.erase(std::find(queue_.begin(), queue_.end(), it->first));
      SDL_FreeSurface(e.surface);
      it = entries_.erase(it);
    }
  }
}

SDL_Surface* PicturePrefetch::decode(std::string_view name) const {
  const std::filesystem::path file = pictureFile(assetsDir_, name);
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return rgba;
}

void PicturePrefetch::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      // A failed decoding leaves SDL's error text in this thread's storage.
      SDL_TLSCleanup();
      return;
    }
    const std::string name = std::move(queue_.front());
    queue_.pop_front();
    auto it = entries_.find(name);
    if (it == entries_.end()) continue;
    it->second.state = State::Decoding;
    lock.unlock();
    SDL_Surface* rgba = decode(name);
    lock.lock();
    // Entries stay while they decode: take waits for them, endFrame marks them let go.
    it = entries_.find(name);
    if (it->second.letGo) {
      SDL_FreeSurface(rgba);
      entries_.erase(it);
    } else {
      it->second.surface = rgba;
      it->second.state = State::Done;
    }
    // Idle workers and take wait on the same variable: waking just one could pick a worker and
    // leave take asleep.
    changed_.notify_all();
  }
}

}  // namespace tg::render
