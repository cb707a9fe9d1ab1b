#pragma once
// The skybox drawn behind everything: an equirectangular panorama in "_Tex", turned by "_Rotation"
// degrees about the vertical axis. Controllers reach it through
// context().services.find<Skybox>(); the renderer reads the same material every frame.

#include <string>

#include "platform/component.h"
#include "platform/material.h"
#include "platform/reflect.h"
#include "platform/services.h"

namespace tg {

class Skybox final : public FrameService {
 public:
  Material& material() { return material_; }
  const Material& material() const { return material_; }

  void poll() override {}
  // Each scene brings its own skybox (see SkyboxSettings); none survives a scene change.
  void sceneUnloading() override { material_.clear(); }

 private:
  Material material_;
};

// A scene's default skybox, put into the skybox material when the scene's objects are created.
class SkyboxSettings : public Component {
 public:
  static constexpr std::string_view kTypeName = "SkyboxSettings";
  static void describe(TypeBuilder<SkyboxSettings>& t) {
    t.field("texture", &SkyboxSettings::texture).field("rotation", &SkyboxSettings::rotation);
  }
  Texture texture;
  float rotation = 0;

  void onCreate() override {
    if (auto* sky = context().services.find<Skybox>()) {
      sky->material().setTexture("_Tex", texture);
      sky->material().setFloat("_Rotation", rotation);
    }
  }
};

}  // namespace tg
