#pragma once
// User-interface and surface elements beyond the basic ones: pictures filled at run time
// (camera images), the texture slots of an object's material, an aspect-ratio fitter and a 3D
// text mesh.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/reflect.h"

namespace tg {

// A texture whose pixels are produced while the app runs (a camera image). A renderer uploads
// pixels() again whenever frameNumber() has moved on.
class DynamicTexture {
 public:
  virtual ~DynamicTexture() = default;
  // Pixels; a texture that has no frame yet reports a 16x16 placeholder.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Frames delivered so far.
  virtual std::uint64_t frameNumber() const = 0;
  // The latest frame as RGBA8, rows top to bottom; empty before the first frame. Main thread
  // only; valid until the next frame.
  virtual std::span<const std::uint8_t> pixels() = 0;
};
using TextureRef = std::shared_ptr<DynamicTexture>;

// Texture-coordinate rectangle: origin (x, y) and extent; a negative height flips the picture.
struct TexRect {
  float x = 0, y = 0, width = 1, height = 1;
  friend bool operator==(TexRect, TexRect) = default;
};

template <>
struct FieldTraits<TexRect> : NumberTupleTraits<TexRect, 4> {
  static FieldShape shape() { return {FieldKind::Quat}; }
  static std::string set(TexRect& m, const FieldValue& v) { return take(v, &m.x, 4); }
  static FieldValue get(const TexRect& m) { return list({m.x, m.y, m.width, m.height}); }
};

// The textures an object's image or mesh is drawn with, by property name ("_MainTex"). They are
// set at run time; the scene only names the material.
class SurfaceMaterial : public Component {
 public:
  static constexpr std::string_view kTypeName = "SurfaceMaterial";
  static constexpr std::string_view kMainTexture = "_MainTex";
  static void describe(TypeBuilder<SurfaceMaterial>& t) { t.field("name", &SurfaceMaterial::name); }

  std::string name;

  void setTexture(std::string_view property, TextureRef texture) {
    textures_[std::string(property)] = std::move(texture);
  }
  TextureRef texture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
  }
  TextureRef mainTexture() const { return texture(kMainTexture); }
  void setMainTexture(TextureRef texture) { setTexture(kMainTexture, std::move(texture)); }

 private:
  std::map<std::string, TextureRef, std::less<>> textures_;
};

// A picture element showing a texture given at run time, through a texture-coordinate
// rectangle; its turn is its object's local rotation.
class RawImage : public Component {
 public:
  static constexpr std::string_view kTypeName = "RawImage";
  static void describe(TypeBuilder<RawImage>& t) {
    t.field("color", &RawImage::color)
        .field("texRect", &RawImage::texRect)
        .field("raycastTarget", &RawImage::raycastTarget);
  }
  Color color;
  TexRect texRect;
  bool raycastTarget = false;
  // Nothing is drawn while it is empty.
  TextureRef texture;
};

enum class FitMode { None, WidthControlsHeight, HeightControlsWidth };
template <>
struct EnumNames<FitMode> {
  static constexpr std::string_view kName = "FitMode";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"none", "width-controls-height",
                                            "height-controls-width"};
    return n;
  }
};

// Sizes its object's rectangle to a width-to-height ratio: one side follows the layout, the
// other is derived from it (about the pivot).
class AspectRatioFitter : public Component {
 public:
  static constexpr std::string_view kTypeName = "AspectRatioFitter";
  static void describe(TypeBuilder<AspectRatioFitter>& t) {
    t.field("mode", &AspectRatioFitter::mode).field("ratio", &AspectRatioFitter::ratio);
  }
  FitMode mode = FitMode::None;
  float ratio = 1;
};

// Text drawn in the 3D scene rather than on a canvas.
class TextMesh : public Component {
 public:
  static constexpr std::string_view kTypeName = "TextMesh";
  static void describe(TypeBuilder<TextMesh>& t) {
    t.field("text", &TextMesh::text)
        .field("characterSize", &TextMesh::characterSize)
        .field("color", &TextMesh::color);
  }
  std::string text;
  float characterSize = 1;
  Color color;
};

}  // namespace tg
