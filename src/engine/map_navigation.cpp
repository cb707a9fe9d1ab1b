#include "engine/map_navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/tile_layer.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/pin_marker_shape.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace tg::detail {

namespace {

// A press that moves less than this is a tap, not a pan.
constexpr float kPanThresholdPixels = kDragSlop;
// Zoom levels per wheel notch.
constexpr float kWheelStep = 0.5f;
// Far corners of a view near the horizon are cut at this many camera heights.
constexpr float kFarHeights = 6;

float length(Vec3 v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

TileLayer* MapNavigation::tiles() const {
  return context().services.find<TileLayer>();
}

void MapNavigation::onCreate() {
  if (camera) {
    baseOffset_ = camera.transform().localPosition;
    haveBase_ = true;
  }
  // Ranges are the scene loader's; a minimum above the maximum keeps only the maximum.
  minZoom = std::min(minZoom, maxZoom);
  baseZoom_ = zoom;
  // Back on the map within the launch: the view keeps the zoom the visitor left it at.
  const MapMemory* memory = context().services.find<MapMemory>();
  zoom = std::clamp(memory && memory->zoom ? *memory->zoom : zoom, minZoom, maxZoom);
  TileLayer* layer = tiles();
  if (!layer) return;
  layer->settings().gpuTiles = static_cast<std::size_t>(std::max(gpuTiles, 4));
  if (!tileUrlTemplate.empty()) {
    std::string problem;
    if (!layer->useServer(tileUrlTemplate, tileAttribution,
                          std::int64_t{std::max(tileCacheMegabytes, 0)} << 20, problem))
      context().log.write("Map tiles: " + problem + "; the offline pack is drawn");
  }
}

void MapNavigation::OnButtonCentre() {
  pan_ = {};
  following = true;
}

void MapNavigation::zoomTo(float level) {
  if (!std::isfinite(level)) return;
  zoom = std::clamp(level, lowestZoom(), maxZoom);
  if (MapMemory* memory = context().services.find<MapMemory>()) memory->zoom = zoom;
}

float MapNavigation::metresPerPixel() const {
  const Camera* cam = camera ? camera.get<Camera>() : nullptr;
  const float fov = cam ? cam->fieldOfView : 60.0f;
  const float h = static_cast<float>(std::max(context().screen.height(), 1));
  const float distance = length(baseOffset_) * std::exp2(baseZoom_ - zoom);
  return 2 * distance * std::tan(fov * 3.14159265f / 360.0f) / h;
}

void MapNavigation::panBy(Vec2 pixels) {
  const float m = metresPerPixel();
  // The map moves with the finger, so the camera moves the other way.
  pan_.x -= pixels.x * m;
  pan_.z -= pixels.y * m;
  following = pan_ == Vec3{};
}

void MapNavigation::handleInput() {
  Input& in = context().input;
  if (const float wheel = in.scrollWheel(); wheel != 0) zoomTo(zoom + wheel * kWheelStep);
  if (const float pinch = in.pinchScale(); pinch > 0 && pinch != 1) zoomTo(zoom + std::log2(pinch));
  const bool mobile = in.touchCount() > 0;
  const bool held =
      mobile ? in.touch(0).phase != TouchPhase::Ended && in.touch(0).phase != TouchPhase::Canceled
             : in.mouseButtonHeld();
  const Vec2 at = mobile ? in.touch(0).position : in.pointerPosition();
  if (!held) {
    pressed_ = panning_ = false;
    return;
  }
  if (!pressed_) {
    // From where the press came down, which may lie frames of moves behind a slow frame.
    pressed_ = true;
    pressAt_ = last_ = in.pressPosition();
    panning_ = false;
  }
  // A press on the interface (a button, a field, a panel) never pans.
  if (in.pressOnInterface()) return;
  if (!panning_) {
    const Vec2 d = at - pressAt_;
    if (std::hypot(d.x, d.y) < kPanThresholdPixels) return;
    panning_ = true;
  }
  panBy(at - last_);
  last_ = at;
}

void MapNavigation::placeCamera() {
  if (!camera || !haveBase_) return;
  const float k = std::exp2(baseZoom_ - zoom);
  camera.setLocalPosition(baseOffset_ * k + pan_);
}

void MapNavigation::updateTiles() {
  TileLayer* layer = tiles();
  const MapView* view = map.get();
  const BaseLocationManager* manager = view ? view->locationManager.get() : nullptr;
  if (!layer || !layer->hasMap() || !manager || !manager->originSet || !camera) return;
  if (attributionText && attributionText->text != layer->attribution())
    attributionText->text = layer->attribution();
  // The ground the camera sees: its four corner rays met with the ground, the far ones cut.
  const Camera* cam = camera.get<Camera>();
  const float fov = cam ? cam->fieldOfView : 60.0f;
  const float w = static_cast<float>(std::max(context().screen.width(), 1));
  const float h = static_cast<float>(std::max(context().screen.height(), 1));
  const float ty = std::tan(fov * 3.14159265f / 360.0f);
  const float tx = ty * w / h;
  const Quat q = camera.worldRotation();
  const Vec3 eye = camera.worldPosition();
  const Vec3 fwd = q.rotate({0, 0, 1}), right = q.rotate({1, 0, 0}), up = q.rotate({0, 1, 0});
  const float height = std::max(eye.y, 1.0f);
  GroundRect area{eye.x, eye.z, eye.x, eye.z};
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2) {
      const Vec3 d = fwd + right * (tx * sx) + up * (ty * sy);
      float t = kFarHeights * height / std::max(length(d), 1e-6f);
      if (d.y < 0) t = std::min(t, eye.y / -d.y);
      const Vec3 p = eye + d * t;
      area.x0 = std::min(area.x0, p.x), area.x1 = std::max(area.x1, p.x);
      area.z0 = std::min(area.z0, p.z), area.z1 = std::max(area.z1, p.z);
    }
  // How far out the view may go: the factor by which it may still widen before the lowest
  // zoom's tiles over it would be more than a frame draws.
  const double lowestTile =
      tileMetres(layer->minZoom(), manager->worldOrigin.latitude) * manager->worldScale;
  const double across = std::max(double{area.x1} - area.x0, 1.0);
  const double deep = std::max(double{area.z1} - area.z0, 1.0);
  const auto limit = static_cast<double>(layer->settings().maxViewTiles);
  auto fits = [&](double k) {
    return (std::ceil(across * k / lowestTile) + 1) * (std::ceil(deep * k / lowestTile) + 1) <=
           limit;
  };
  double lo = 1.0 / 4096, hi = 4096;
  if (!fits(lo)) {
    coverZoom_ = maxZoom;
  } else if (fits(hi)) {
    coverZoom_ = 0;
  } else {
    for (int i = 0; i < 40; ++i) (fits(std::sqrt(lo * hi)) ? lo : hi) = std::sqrt(lo * hi);
    coverZoom_ = static_cast<float>(zoom - std::log2(lo));
  }
  // The tiles whose pixels are nearest the screen's at the view's centre.
  const double perPixel = std::max(static_cast<double>(metresPerPixel()), 1e-3);
  double tileZoom = std::log2(tileMetres(0, manager->worldOrigin.latitude) * manager->worldScale /
                              (256 * perPixel));
  tileZoom = std::isfinite(tileZoom) ? std::clamp(tileZoom, 0.0, double{kMaxZoom}) : 0;
  layer->update(manager->worldOrigin, manager->worldScale, static_cast<int>(std::lround(tileZoom)),
                area);
}

void MapNavigation::onFrame() {
  handleInput();
}

void MapNavigation::onAfterFrame() {
  // A view that has become wider (the window turned, say) takes the zoom that can cover it.
  if (zoom < lowestZoom()) zoom = std::min(lowestZoom(), maxZoom);
  // After the visitor's marker has moved this frame, so the tiles match the drawn view.
  placeCamera();
  updateTiles();
  growMarkers();
}

void MapNavigation::growMarkers() {
  MapView* view = map.get();
  if (!view) return;
  // A ring stays at least a hundredth of the screen's height across, as a thumb can find it;
  // the drawing and the taps' colliders both take the growth from the map.
  const float wanted = 0.01f * metresPerPixel() * static_cast<float>(context().screen.height());
  view->markerGrowth = std::max(1.0f, wanted / pinMarkerShape(kPinMarkerScale).ringRadius);
}

}  // namespace tg::detail
