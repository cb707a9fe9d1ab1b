#pragma once
// The map kit's pan and zoom: the map camera follows the visitor's marker (it rides on it) at a
// distance set by the zoom; a drag pans away from the visitor, the mouse wheel and a two-finger
// pinch zoom, and "centre on me" follows the visitor again. Each frame it tells the tile layer
// what the camera sees and shows the tiles' attribution.

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/map_kit.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace tg::detail {

class TileLayer;
struct GroundRect;

class MapNavigation : public Component {
 public:
  static constexpr std::string_view kTypeName = "MapNavigation";
  static void describe(TypeBuilder<MapNavigation>& t) {
    t.field("map", &MapNavigation::map)
        .field("camera", &MapNavigation::camera)
        .field("attributionText", &MapNavigation::attributionText)
        .field("zoom", &MapNavigation::zoom, 0.0f, 22.0f)
        .field("minZoom", &MapNavigation::minZoom, 0.0f, 22.0f)
        .field("maxZoom", &MapNavigation::maxZoom, 0.0f, 22.0f)
        .field("tileUrlTemplate", &MapNavigation::tileUrlTemplate)
        .field("tileAttribution", &MapNavigation::tileAttribution)
        .field("tileCacheMegabytes", &MapNavigation::tileCacheMegabytes, 0, 4096)
        .field("gpuTiles", &MapNavigation::gpuTiles, 4, 4096)
        .field("following", &MapNavigation::following)
        .handler("OnButtonCentre", &MapNavigation::OnButtonCentre);
  }

  Ref<MapView> map;
  // The map camera, a child of the visitor's marker.
  GameObject camera;
  Ref<Text> attributionText;
  // The view's zoom; at the zoom the scene starts with the camera stands where the scene put it,
  // each level in halves its distance.
  float zoom = 18;
  float minZoom = 12;
  float maxZoom = 19;
  // A tile server ("https://host/{z}/{x}/{y}.png") in place of the offline pack; empty: the pack.
  std::string tileUrlTemplate;
  std::string tileAttribution;
  std::int32_t tileCacheMegabytes = 64;
  // Tile pictures the window keeps on the GPU.
  std::int32_t gpuTiles = 128;
  // The camera is over the visitor (no pan).
  bool following = true;

  void onCreate() override;
  void onFrame() override;
  void onAfterFrame() override;

  // Back to following the visitor.
  void OnButtonCentre();
  void zoomTo(float level);
  // Moves the map with the finger by a screen distance in pixels (y up).
  void panBy(Vec2 pixels);
  // Ground metres a screen pixel covers at the view's centre.
  float metresPerPixel() const;
  // The lowest zoom the view may take: the scene's minimum, or higher where the map's lowest
  // tile zoom could no longer cover the view with the tiles a frame draws.
  float lowestZoom() const { return std::max(minZoom, coverZoom_); }

 private:
  void handleInput();
  void placeCamera();
  void updateTiles();
  // How much larger pin markers are drawn and hit than their size, so they stay in sight.
  void growMarkers();
  TileLayer* tiles() const;

  Vec3 baseOffset_;
  float baseZoom_ = 18;
  float coverZoom_ = 0;
  bool haveBase_ = false;
  Vec3 pan_;
  bool pressed_ = false;
  bool panning_ = false;
  Vec2 pressAt_;
  Vec2 last_;
};

}  // namespace tg::detail
