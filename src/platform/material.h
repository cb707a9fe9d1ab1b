#pragma once
// Textures known by name (nothing is decoded to know one) and materials with named properties.

#include <map>
#include <string>
#include <string_view>

#include "platform/reflect.h"

namespace tg {

// A picture by name: the name is its key in the content's catalogue and what the renderer
// decodes when it first draws it.
struct Texture {
  std::string name;
  bool empty() const { return name.empty(); }
  friend bool operator==(const Texture&, const Texture&) = default;
};

// Scene files name a texture by its text.
template <>
struct FieldTraits<Texture> {
  static FieldShape shape() { return {FieldKind::Text}; }
  static std::string set(Texture& m, const FieldValue& v) {
    return FieldTraits<std::string>::set(m.name, v);
  }
  static FieldValue get(const Texture& m) { return {m.name}; }
};

// Named texture and float properties ("_Tex", "_Rotation", "_MainTex", ...).
class Material {
 public:
  void setTexture(std::string_view property, const Texture& texture) {
    textures_[std::string(property)] = texture;
  }
  void setFloat(std::string_view property, float value) { floats_[std::string(property)] = value; }
  // The empty texture and 0 for a property never set.
  Texture texture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Texture{} : it->second;
  }
  float getFloat(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
  }
  bool hasProperty(std::string_view property) const {
    return textures_.find(property) != textures_.end() || floats_.find(property) != floats_.end();
  }
  void clear() {
    textures_.clear();
    floats_.clear();
  }

 private:
  std::map<std::string, Texture, std::less<>> textures_;
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace tg
