#pragma once
// The map scene in 3D: the sky, the ground with its grid (or the map's tiles), the demo streets,
// the map's names in its label language (upright in screen space at the screen's pixel size,
// the most important first, none over another), the pin markers with their figures, the
// visitor's avatar and the tap markers. It draws only while the scene holds a map and only
// reads the scene.

#include <epoxy/gl.h>

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/component_list.h"
#include "engine/map_labels.h"
#include "platform/camera.h"
#include "platform/map_kit.h"
#include "platform/pin_marker_shape.h"
#include "render/gl_objects.h"
#include "render/renderer.h"
#include "render/text_texture.h"
#include "render/tile_layer_renderer.h"

namespace tg {
class MapView;
}

namespace tg::render {

// How a pin marker looks: lit while the visitor may tap it, its figure full colour while it plays.
struct MarkerLook {
  glm::vec4 ring;
  glm::vec4 figure;
};
MarkerLook markerLook(Color templateColour, bool colliderEnabled, bool figurePlaying);

class MapRenderer final : public Renderer3D {
 public:
  // Needs a current OpenGL 3.3 core context; pictures and texts come from the renderer.
  explicit MapRenderer(Renderer& renderer);
  MapRenderer(const MapRenderer&) = delete;
  MapRenderer& operator=(const MapRenderer&) = delete;

  void draw(const View3D& view) override;
  bool drawsEdges(detail::Engine& engine) override;

 private:
  struct Mesh {
    GLint first = 0;
    GLsizei count = 0;
  };

  void drawMesh(const Mesh& m, const glm::mat4& model, glm::vec4 colour, GLuint texture = 0,
                int mode = 0);
  // A name drawn at the pixel size in the colour, kept while it is drawn.
  const GpuTexture* labelTexture(const std::string& text, int pixels, Color colour);
  void drawStreets(const MapView& map);
  // The names over the view: each at the first of its places (nearest the view's middle) where
  // it lies wholly on screen, over no control, no marker and no name placed before it.
  void drawLabels(const std::vector<detail::MapLabel>& labels, const MapView& map, int tileZoom,
                  const View3D& view);
  // The interface's rectangles over the map, kept for the names to avoid.
  void keepClearOfControls(detail::Engine& engine, const View3D& view);
  // The screen rectangle a marker at p of the shape covers, kept for the names to avoid.
  void keepClear(Vec3 p, const PinMarkerShape& shape, glm::vec3 right, const View3D& view);
  // One pin or tap marker at p, its figure facing the camera.
  void drawMarker(GameObject o, const MeshRenderer& mesh, Vec3 p, const PinMarkerShape& shape,
                  glm::vec3 right, glm::vec3 up, glm::vec3 toward);

  Renderer& renderer_;
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer vbo_;
  GlTexture white_;
  GLint uMvp_ = -1, uModel_ = -1, uColour_ = -1, uMode_ = -1;
  glm::mat4 viewProjection_{1};
  Mesh plane_, ring_, sphere_, box_, billboard_;
  // Keyed by the name, its pixel size and its colour.
  TextTextures<std::string> labels_;
  std::vector<detail::MapLabel> demoLabels_;
  struct ScreenBox {
    float x0, y0, x1, y1;
    bool overlaps(const ScreenBox& o) const {
      return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
  };
  // What the names of this frame must not cover: the markers drawn, then the names placed.
  std::vector<ScreenBox> taken_;
  // The frame's names in view and their places on screen.
  struct Place {
    float distance;
    glm::vec2 at;
  };
  struct Name {
    const detail::MapLabel* label;
    std::size_t first, last;  // its places in places_
  };
  std::vector<Place> places_;
  std::vector<Name> names_;
  std::string labelKey_;
  std::uint64_t frame_ = 0;
  detail::ComponentList<MapView> maps_;
  detail::ComponentList<MeshRenderer> meshes_;
  TileLayerRenderer tiles_;
};

}  // namespace tg::render
