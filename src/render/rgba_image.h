#pragma once
// Decoded pictures in memory: RGBA rows, top first, in a buffer that is not zeroed on growth.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tg::render {

// Leaves new elements uninitialised: a panorama's 128 MB would otherwise be zeroed by one
// thread before the decoder threads overwrite it.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// Decoded pixels, RGBA, rows top first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  PixelBuffer pixels;
  bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace tg::render
