#pragma once
// Texts as textures: drawn by the font set, made RGBA and uploaded, the one way a pass puts
// words on the GPU; and the cache in which a pass keeps its texts between frames.

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/math.h"
#include "render/gl_objects.h"
#include "render/text_layout.h"

namespace tg::render {

// How a text is drawn into its picture.
struct TextLook {
  int pixelSize = 0;
  // The letters' colour; its alpha is the drawing's, not the picture's.
  Color colour;
  // The lines wrap within this many pixels.
  int maxWidth = 0;
  Align align = Align::Center;
  friend bool operator==(const TextLook&, const TextLook&) = default;
};

// The picture as RGBA32 with no side longer than maxSize (0: any size), shrunk keeping its shape
// so that it fills the same rectangle: the surface itself when it already is that, else a new
// one for the caller to free; null when it cannot be converted.
SDL_Surface* rgbaWithin(SDL_Surface* surface, int maxSize);

// An RGBA32 surface (rows `pitch` bytes apart) as a new texture, left bound; counted as an
// upload. The caller sets its filtering and wrapping.
SizedTexture uploadRgba(const SDL_Surface& rgba);

// The text drawn as `look` says into a new texture of at most maxSize a side (0: any), `filter`
// run on it while it is bound. Empty for an empty text or one the font cannot draw.
SizedTexture drawTextTexture(FontSet& fonts, std::string_view text, const TextLook& look,
                             int maxSize, const std::function<void()>& filter);

// Texts kept as textures between frames, each under a key (a text element, or a map name and
// its size): made again when the words or their look change, let go once not drawn for a while.
template <class Key>
class TextTextures {
 public:
  // filter: sets the filtering and wrapping of a new texture, which is bound when it runs.
  TextTextures(FontSet& fonts, std::function<void()> filter)
      : fonts_(fonts), filter_(std::move(filter)) {}

  // The texture of `text` as `look` draws it, kept under key; empty (id 0) for an empty text
  // or one the font cannot draw. The reference holds until the key's next get or an evict.
  const GpuTexture& get(const Key& key, std::string_view text, const TextLook& look,
                        std::uint64_t frame) {
    auto found = entries_.find(key);
    if (found == entries_.end()) found = entries_.emplace(key, Entry{}).first;
    Entry& e = found->second;
    e.lastFrame = frame;
    // The picture is opaque letters whatever the alpha: a fade draws the same picture.
    TextLook wanted = look;
    wanted.colour.a = 1;
    if (!e.texture.gl || e.text != text || !(e.look == wanted)) {
      e.text.assign(text);
      e.look = wanted;
      e.texture = drawTextTexture(fonts_, text, wanted, maxSize_, filter_);
    }
    return e.texture.shown;
  }
  // Lets go of the texts not drawn in the last `idleFrames` frames before `frame`.
  void evict(std::uint64_t frame, std::uint64_t idleFrames) {
    std::erase_if(entries_, [&](const auto& e) { return frame - e.second.lastFrame > idleFrames; });
  }
  void clear() { entries_.clear(); }
  // The longest side a text's texture may have (0: any).
  void setMaxSize(int pixels) { maxSize_ = pixels; }

 private:
  struct Entry {
    std::string text;
    TextLook look;
    SizedTexture texture;
    std::uint64_t lastFrame = 0;
  };
  FontSet& fonts_;
  std::function<void()> filter_;
  int maxSize_ = 0;
  std::unordered_map<Key, Entry> entries_;
};

}  // namespace tg::render
