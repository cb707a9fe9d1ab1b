#include "render/map_renderer.h"

#include <array>
#include "render/gl_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <vector>

#include "engine/map_kit.h"
#include "engine/tile_layer.h"
#include "platform/camera.h"
#include "platform/map_kit.h"
#include "platform/physics.h"
#include "platform/pin_marker_shape.h"
#include "platform/screen.h"
#include "platform/timeline.h"
#include "platform/ui.h"

namespace tg::render {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec2 vUv;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vWorld = (uModel * vec4(aPos, 1.0)).xyz;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Modes: 0 flat colour, 1 the ground with a 50 m grid, 2 a picture tinted by the colour.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec4 uColour;
uniform int uMode;
out vec4 outColour;
void main() {
  if (uMode == 1) {
    vec2 cell = vWorld.xz / 50.0;
    vec2 d = abs(fract(cell - 0.5) - 0.5) / max(fwidth(cell), vec2(1e-4));
    float line = 1.0 - min(min(d.x, d.y), 1.0);
    outColour = vec4(mix(uColour.rgb, uColour.rgb * 0.78, line), uColour.a);
  } else if (uMode == 2) {
    vec4 c = texture(uTex, vUv) * uColour;
    if (c.a < 0.02) discard;
    outColour = c;
  } else {
    outColour = uColour;
  }
}
)";

struct Vertex {
  float x, y, z, u, v;
};

glm::vec4 g(Color c) {
  return {c.r, c.g, c.b, c.a};
}

// The smallest size a map object is drawn at, so that a one-metre thing stays visible from
// the map camera's height.
constexpr float kMinAvatarRadius = 7;
// Depth range of the map camera, in camera heights (the tiles' view is cut at six).
constexpr float kFarHeights = 12;
constexpr Color kSky{0.72f, 0.84f, 0.95f, 1};
constexpr float kGroundDefault = 4000;
// Heights above the ground that keep the flat layers apart in the depth buffer.
constexpr float kStreetHeight = 0.4f;
constexpr float kRingHeight = 1.2f;
constexpr float kStreetLength = 420;
constexpr float kStreetWidth = 14;

}  // namespace

MarkerLook markerLook(Color templateColour, bool colliderEnabled, bool figurePlaying) {
  MarkerLook look;
  const glm::vec4 base = g(templateColour);
  // A marker that cannot be tapped fades to grey; a figure that stands still is dimmed.
  look.ring = colliderEnabled ? base : glm::vec4(0.55f, 0.55f, 0.55f, 1);
  look.figure = figurePlaying ? glm::vec4(1) : glm::vec4(0.6f, 0.6f, 0.6f, 1);
  return look;
}

MapRenderer::MapRenderer(Renderer& renderer)
    : renderer_(renderer),
      labels_(renderer.fonts(),
              [] {
                // Drawn one texel to one pixel: nothing to filter.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
              }),
      tiles_(renderer.programs()) {
  program_ = renderer_.programs().build(kVertex, kFragment, "map");
  uMvp_ = glGetUniformLocation(program_, "uMvp");
  uModel_ = glGetUniformLocation(program_, "uModel");
  uColour_ = glGetUniformLocation(program_, "uColour");
  uMode_ = glGetUniformLocation(program_, "uMode");

  // Every shape in one buffer, built once.
  std::vector<Vertex> v;
  auto begin = [&v](Mesh& m) { m.first = static_cast<GLint>(v.size()); };
  auto end = [&v](Mesh& m) { m.count = static_cast<GLsizei>(v.size()) - m.first; };
  auto tri = [&v](Vertex a, Vertex b, Vertex c) { v.insert(v.end(), {a, b, c}); };

  // A unit square on the ground (x, z in -0.5..0.5).
  begin(plane_);
  tri({-0.5f, 0, -0.5f, 0, 0}, {0.5f, 0, -0.5f, 1, 0}, {0.5f, 0, 0.5f, 1, 1});
  tri({-0.5f, 0, -0.5f, 0, 0}, {0.5f, 0, 0.5f, 1, 1}, {-0.5f, 0, 0.5f, 0, 1});
  end(plane_);

  // A flat ring of outer radius 1 on the ground.
  begin(ring_);
  constexpr int kSegments = 40;
  constexpr float kInner = 0.72f;
  const float pi2 = 6.28318530718f;
  for (int i = 0; i < kSegments; ++i) {
    const float a0 = pi2 * static_cast<float>(i) / kSegments;
    const float a1 = pi2 * static_cast<float>(i + 1) / kSegments;
    const Vertex o0{std::cos(a0), 0, std::sin(a0), 0, 0};
    const Vertex o1{std::cos(a1), 0, std::sin(a1), 0, 0};
    const Vertex i0{kInner * o0.x, 0, kInner * o0.z, 0, 0};
    const Vertex i1{kInner * o1.x, 0, kInner * o1.z, 0, 0};
    tri(o0, o1, i1);
    tri(o0, i1, i0);
  }
  end(ring_);

  // A sphere of radius 1.
  begin(sphere_);
  constexpr int kRings = 10, kSlices = 16;
  auto at = [&](int r, int s) {
    const float th = 3.14159265f * static_cast<float>(r) / kRings;
    const float ph = pi2 * static_cast<float>(s) / kSlices;
    return Vertex{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph), 0, 0};
  };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSlices; ++s) {
      tri(at(r, s), at(r + 1, s), at(r + 1, s + 1));
      tri(at(r, s), at(r + 1, s + 1), at(r, s + 1));
    }
  end(sphere_);

  // A unit cube centred on the origin.
  begin(box_);
  const float c[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                         {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
  const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                           {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (const auto& f : faces) {
    auto p = [&](int k) { return Vertex{c[f[k]][0], c[f[k]][1], c[f[k]][2], 0, 0}; };
    tri(p(0), p(1), p(2));
    tri(p(0), p(2), p(3));
  }
  end(box_);

  // An upright square standing on its lower edge (x -0.5..0.5, y 0..1), the picture upright.
  begin(billboard_);
  tri({-0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 1, 1}, {0.5f, 1, 0, 1, 0});
  tri({-0.5f, 0, 0, 0, 1}, {0.5f, 1, 0, 1, 0}, {-0.5f, 1, 0, 0, 0});
  end(billboard_);

  vao_ = newVertexArray();
  glBindVertexArray(vao_);
  vbo_ = newBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glBindVertexArray(0);

  white_ = makeWhiteTexture();
}

void MapRenderer::drawMesh(const Mesh& m, const glm::mat4& model, glm::vec4 colour, GLuint texture,
                           int mode) {
  const glm::mat4 mvp = viewProjection_ * model;
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
  glUniform4f(uColour_, colour.r, colour.g, colour.b, colour.a);
  glUniform1i(uMode_, mode);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
  glDrawArrays(GL_TRIANGLES, m.first, m.count);
}

const GpuTexture* MapRenderer::labelTexture(const std::string& text, int pixels, Color colour) {
  // The key is built in a kept string: finding a name drawn before allocates nothing.
  labelKey_.assign(text);
  labelKey_ += '\x1f';
  char size[16];
  const auto end = std::to_chars(size, size + sizeof size, pixels).ptr;
  labelKey_.append(size, end);
  // Names of two kinds may share their words and size but not their colour.
  for (const float c : {colour.r, colour.g, colour.b})
    labelKey_ += static_cast<char>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
  const GpuTexture& t = labels_.get(labelKey_, text, {pixels, colour, 4096, Align::Center}, frame_);
  return t.id ? &t : nullptr;
}

void MapRenderer::drawStreets(const MapView& map) {
  const BaseLocationManager* manager = map.locationManager.get();
  if (!manager || !manager->originSet) return;
  const auto& streets = detail::demoStreetLabels();
  const glm::vec4 road{0.96f, 0.95f, 0.9f, 1};
  for (std::size_t i = 0; i < streets.size(); ++i) {
    const Vec3 p = manager->toScenePosition(streets[i].at);
    // The demo streets run alternately east-west and north-south through their labels.
    const bool eastWest = i % 2 == 0;
    glm::mat4 m = glm::translate(glm::mat4(1), {p.x, kStreetHeight, p.z});
    m = glm::scale(m, eastWest ? glm::vec3(kStreetLength, 1, kStreetWidth)
                               : glm::vec3(kStreetWidth, 1, kStreetLength));
    drawMesh(plane_, m, road);
  }
}

namespace {

struct LabelLook {
  float height;  // text pixels per screen pixel of the view's height
  Color text;
};

LabelLook lookOf(detail::MapLabel::Kind kind) {
  switch (kind) {
    case detail::MapLabel::Kind::Village:
      return {0.028f, {0.12f, 0.1f, 0.1f, 1}};
    case detail::MapLabel::Kind::Road:
      return {0.024f, {0.2f, 0.16f, 0.08f, 1}};
    case detail::MapLabel::Kind::Site:
      return {0.022f, {0.55f, 0.16f, 0.09f, 1}};
    case detail::MapLabel::Kind::Water:
      return {0.022f, {0.14f, 0.36f, 0.56f, 1}};
  }
  return {0.024f, {0, 0, 0, 1}};
}

}  // namespace

void MapRenderer::drawLabels(const std::vector<detail::MapLabel>& labels, const MapView& map,
                             int tileZoom, const View3D& view) {
  const BaseLocationManager* manager = map.locationManager.get();
  if (!manager || !manager->originSet || labels.empty()) return;
  const float vx = static_cast<float>(view.viewportX), vy = static_cast<float>(view.viewportY);
  const float vw = static_cast<float>(view.viewportWidth);
  const float vh = static_cast<float>(view.viewportHeight);
  const glm::vec2 middle{vx + vw / 2, vy + vh / 2};
  // Each name's places on screen, nearest the middle of the view first (kept between frames:
  // a steady frame allocates nothing).
  places_.clear();
  names_.clear();
  for (const detail::MapLabel& l : labels) {
    if (tileZoom < detail::labelMinTileZoom(l.kind)) continue;
    const std::size_t first = places_.size();
    for (const Coordinates& at : l.anchors) {
      const Vec3 p = manager->toScenePosition(at);
      const glm::vec4 clip = viewProjection_ * glm::vec4(p.x, 0, p.z, 1);
      if (clip.w <= 0) continue;
      const glm::vec2 s{vx + (clip.x / clip.w * 0.5f + 0.5f) * vw,
                        vy + (clip.y / clip.w * 0.5f + 0.5f) * vh};
      if (s.x < vx || s.x > vx + vw || s.y < vy || s.y > vy + vh) continue;
      places_.push_back({glm::length(s - middle), s});
    }
    if (places_.size() == first) continue;
    std::sort(places_.begin() + static_cast<std::ptrdiff_t>(first), places_.end(),
              [](const Place& a, const Place& b) { return a.distance < b.distance; });
    names_.push_back({&l, first, places_.size()});
  }
  // Most important first; among equals the one nearest the middle of the view.
  std::sort(names_.begin(), names_.end(), [this](const Name& a, const Name& b) {
    return a.label->rank != b.label->rank ? a.label->rank < b.label->rank
                                          : places_[a.first].distance < places_[b.first].distance;
  });
  const glm::mat4 scene = viewProjection_;
  viewProjection_ = glm::ortho(vx, vx + vw, vy, vy + vh, -1.0f, 1.0f);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const Name& n : names_) {
    const LabelLook look = lookOf(n.label->kind);
    const std::string& text = n.label->text(map.labelLanguage);
    // Thai letters stand smaller than Latin ones at one font size, and their marks are fine.
    const bool thai =
        text.find("\xe0\xb8") != std::string::npos || text.find("\xe0\xb9") != std::string::npos;
    const float size = look.height * vh * (thai ? 1.15f : 1.0f);
    const int pixels = std::max(14, static_cast<int>(std::lround(size)));
    const GpuTexture* t = labelTexture(text, pixels, look.text);
    if (!t || t->width <= 0) continue;
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    const float padX = 0.3f * static_cast<float>(pixels), padY = 0.08f * static_cast<float>(pixels);
    // A site's name stands under its marker, which stands on the site.
    const float below = n.label->kind == detail::MapLabel::Kind::Site ? 1.3f * h : 0;
    for (std::size_t k = n.first; k < n.last; ++k) {
      const glm::vec2 at = places_[k].at;
      const float left = std::round(at.x - w / 2), bottom = std::round(at.y - h / 2 - below);
      const ScreenBox box{left - padX, bottom - padY, left + w + padX, bottom + h + padY};
      if (box.x0 < vx || box.x1 > vx + vw || box.y0 < vy || box.y1 > vy + vh) continue;
      if (std::any_of(taken_.begin(), taken_.end(),
                      [&](const ScreenBox& o) { return o.overlaps(box); }))
        continue;
      taken_.push_back(box);
      // A pale plate under the name keeps it readable on any ground.
      glm::mat4 plate = glm::translate(glm::mat4(1), {(box.x0 + box.x1) / 2, box.y0, 0});
      drawMesh(billboard_, glm::scale(plate, {box.x1 - box.x0, box.y1 - box.y0, 1}),
               glm::vec4(1, 1, 1, 0.92f), 0, 2);
      glm::mat4 m = glm::translate(glm::mat4(1), {left + w / 2, bottom, 0});
      drawMesh(billboard_, glm::scale(m, {w, h, 1}), glm::vec4(1), t->id, 2);
      break;
    }
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  viewProjection_ = scene;
}

void MapRenderer::keepClearOfControls(detail::Engine& engine, const View3D& view) {
  // The interface drawn over the map (buttons, read-outs) would hide a name under it; the
  // frame's draw list already holds their rectangles, in screen pixels.
  const Screen& screen = engine.context().screen;
  const float kx =
      static_cast<float>(view.viewportWidth) / static_cast<float>(std::max(screen.width(), 1));
  const float ky =
      static_cast<float>(view.viewportHeight) / static_cast<float>(std::max(screen.height(), 1));
  const float whole = static_cast<float>(screen.width()) * static_cast<float>(screen.height());
  for (const detail::DrawCommand& c : engine.drawList().commands()) {
    if (c.kind != detail::DrawCommand::Kind::Rect || c.colour.a < 0.3f) continue;
    const Vec2 lo{std::max(c.rect.min.x, c.clip.min.x), std::max(c.rect.min.y, c.clip.min.y)};
    const Vec2 hi{std::min(c.rect.max.x, c.clip.max.x), std::min(c.rect.max.y, c.clip.max.y)};
    // A cover over the whole screen hides the map itself, names and all.
    if (hi.x <= lo.x || hi.y <= lo.y || (hi.x - lo.x) * (hi.y - lo.y) > 0.5f * whole) continue;
    taken_.push_back({view.viewportX + lo.x * kx, view.viewportY + lo.y * ky,
                      view.viewportX + hi.x * kx, view.viewportY + hi.y * ky});
  }
}

void MapRenderer::keepClear(Vec3 p, const PinMarkerShape& shape, glm::vec3 right,
                            const View3D& view) {
  auto screen = [&](glm::vec3 w) {
    const glm::vec4 c = viewProjection_ * glm::vec4(w, 1);
    if (c.w <= 0) return glm::vec2(-1e9f);
    return glm::vec2(view.viewportX + (c.x / c.w * 0.5f + 0.5f) * view.viewportWidth,
                     view.viewportY + (c.y / c.w * 0.5f + 0.5f) * view.viewportHeight);
  };
  const glm::vec3 foot{p.x, 0, p.z};
  const glm::vec2 a = screen(foot), b = screen(foot + glm::vec3(0, shape.top(), 0));
  const float half = glm::length(screen(foot + right * shape.reach()) - a);
  taken_.push_back({std::min(a.x, b.x) - half, std::min(a.y, b.y) - half * 0.5f,
                    std::max(a.x, b.x) + half, std::max(a.y, b.y) + half * 0.5f});
}

namespace {

// The six planes of a view's frustum, each facing inwards (x, y, z normal, w offset).
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& viewProjection) {
  const glm::mat4 rows = glm::transpose(viewProjection);
  return {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
          rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
}

// Whether a sphere lies wholly outside the frustum: nothing of it can reach a pixel.
bool outside(const std::array<glm::vec4, 6>& planes, glm::vec3 centre, float radius) {
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius * glm::length(glm::vec3(p))) return true;
  return false;
}

}  // namespace

void MapRenderer::drawMarker(GameObject o, const MeshRenderer& mesh, Vec3 p,
                             const PinMarkerShape& shape, glm::vec3 right, glm::vec3 up,
                             glm::vec3 toward) {
  const float r = shape.ringRadius;
  const Collider* collider = o.get<Collider>();
  glm::mat4 m = glm::translate(glm::mat4(1), {p.x, kRingHeight, p.z});
  if (!collider) {
    // A tap marker: a ring on the ground below it.
    drawMesh(ring_, glm::scale(m, glm::vec3(r, 1, r)), g(mesh.color));
    return;
  }
  // A pin marker: its ring, a post and its figure facing the camera.
  const TimelinePlayer* figure = o.getFirstInChildren<TimelinePlayer>(false);
  const bool playing = figure && figure->state() == PlayState::Playing;
  const MarkerLook look = markerLook(mesh.color, collider->enabled, playing);
  drawMesh(ring_, glm::scale(m, glm::vec3(r, 1, r)), look.ring);
  const float post = shape.postHeight;
  glm::mat4 b = glm::translate(glm::mat4(1), {p.x, post * 0.5f, p.z});
  drawMesh(box_, glm::scale(b, {r * 0.25f, post, r * 0.25f}), look.ring);
  const Image* img = o.getFirstInChildren<Image>(false);
  const GLuint tex = img && !img->sprite.empty() ? renderer_.sprite(img->sprite).id : white_;
  const glm::vec3 fwd = glm::length(toward) > 0 ? glm::normalize(toward) : glm::vec3(0, 0, 1);
  const float size = shape.figureSize;
  glm::mat4 f(1);
  f[0] = glm::vec4(right * size, 0);
  f[1] = glm::vec4(up * size, 0);
  f[2] = glm::vec4(fwd, 0);
  f[3] = glm::vec4(p.x, post, p.z, 1);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  drawMesh(billboard_, f, look.figure * (img ? g(img->color) : glm::vec4(1)), tex, 2);
  glDisable(GL_BLEND);
  glUseProgram(program_);
  glBindVertexArray(vao_);
}

bool MapRenderer::drawsEdges(detail::Engine& engine) {
  for (const MapView* m : maps_.of(engine.world()))
    if (m->gameObject().activeInHierarchy()) return true;
  return false;
}

void MapRenderer::draw(const View3D& view) {
  if (!view.engine) return;
  detail::Engine& engine = *view.engine;
  const MapView* map = nullptr;
  for (const MapView* m : maps_.of(engine.world()))
    if (m->gameObject().activeInHierarchy()) {
      map = m;
      break;
    }
  if (!map) return;
  ++frame_;
  // The map camera climbs kilometres when zoomed out: its depth range follows its height, and
  // the sky has its own colour above the horizon.
  const float height = std::max(view.eye.y, 1.0f);
  const float fov = view.camera ? view.camera->fieldOfView : 60.0f;
  const float aspect = static_cast<float>(std::max(view.viewportWidth, 1)) /
                       static_cast<float>(std::max(view.viewportHeight, 1));
  const float farPlane = height * kFarHeights;
  viewProjection_ =
      glm::perspectiveLH_NO(glm::radians(fov), aspect, height * 0.01f, farPlane) * view.view;
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight);
  glClearColor(kSky.r, kSky.g, kSky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  const std::array<glm::vec4, 6> frustum = frustumPlanes(viewProjection_);
  // The camera's right and up, for pictures that face it.
  const glm::vec3 right{view.view[0][0], view.view[1][0], view.view[2][0]};
  const glm::vec3 up{view.view[0][1], view.view[1][1], view.view[2][1]};
  const glm::vec3 toward{view.view[0][2], view.view[1][2], view.view[2][2]};

  glUseProgram(program_);
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  const BaseLocationManager* manager = map->locationManager.get();
  bool groundDrawn = false;
  const std::vector<detail::MapLabel>* names = nullptr;
  int namesZoom = 0;
  taken_.clear();
  keepClearOfControls(engine, view);
  for (const MeshRenderer* mesh : meshes_.of(engine.world())) {
    if (!mesh->enabled) continue;
    const GameObject o = mesh->gameObject();
    if (!o.activeInHierarchy()) continue;
    const Vec3 p = o.worldPosition();
    const Vec3 s = o.transform().localScale;
    const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    if (mesh->mesh == "ring") {
      const PinMarkerShape shape = pinMarkerShape(scale, map->markerGrowth);
      const float r = shape.ringRadius;
      // Markers out of view cost nothing: of 100,000 pins a view shows a few hundred. The
      // sphere holds the ring, the post and the figure however it turns to the camera.
      const float reach = r + shape.postHeight + 1.2f * shape.figureSize + 1;
      if (outside(frustum, {p.x, shape.postHeight, p.z}, reach)) continue;
      drawMarker(o, *mesh, p, shape, right, up, toward);
      if (o.get<Collider>()) keepClear(p, shape, right, view);
    } else if (mesh->mesh == "quad" && !groundDrawn) {
      groundDrawn = true;
      // The ground reaches the far plane all round the camera, whatever its own size: the
      // map never ends in a void, only in the sky.
      Vec3 size{kGroundDefault, 1, kGroundDefault};
      if (auto* box = o.get<BoxCollider>()) size = box->size;
      const float across =
          std::max({size.x * std::fabs(s.x), size.z * std::fabs(s.z), 2 * farPlane});
      glm::mat4 m = glm::translate(glm::mat4(1), {view.eye.x, 0, view.eye.z});
      m = glm::scale(m, {across, 1, across});
      // The map's tiles where there is a pack or a server; the grid and demo streets without.
      auto* tiles = engine.services().find<detail::TileLayer>();
      const bool tiled = tiles && !tiles->drawList().empty();
      // Tiles lie a hand's breadth above the ground, closer than the depth buffer can tell apart
      // from far away: the ground then keeps no depth, and tiles are simply drawn over it.
      if (tiled) glDepthMask(GL_FALSE);
      drawMesh(plane_, m, g(mesh->color), 0, tiled ? 0 : 1);
      glDepthMask(GL_TRUE);
      // Tiles still on their way leave the plain ground meanwhile, not the demo streets.
      if (tiled)
        tiles_.draw(*tiles, viewProjection_);
      else
        drawStreets(*map);
      // The pack's names over its tiles, the demo streets' over the plain ground; drawn once
      // the markers are, around them.
      if (demoLabels_.empty()) demoLabels_ = detail::demoMapLabels();
      names = tiled ? &tiles->labels() : &demoLabels_;
      namesZoom = tiled ? tiles->zoom() : detail::kMaxZoom;
      glUseProgram(program_);
      glBindVertexArray(vao_);
    } else if (mesh->mesh == "sphere") {
      // The visitor stands where the location manager says, whichever source moves it.
      Vec3 at = p;
      if (manager && manager->originSet) {
        const Vec3 here = manager->toScenePosition(manager->currentLocation);
        at = {here.x, p.y, here.z};
      }
      const float r = std::max(0.5f * scale, kMinAvatarRadius * std::max(map->markerGrowth, 1.0f));
      glm::mat4 m = glm::translate(glm::mat4(1), {at.x, r, at.z});
      drawMesh(sphere_, glm::scale(m, glm::vec3(r)), g(mesh->color));
      keepClear(at, PinMarkerShape{r, 0, 2 * r}, right, view);
      // A darker disc under it keeps it readable on any ground.
      glm::mat4 d = glm::translate(glm::mat4(1), {at.x, kRingHeight, at.z});
      drawMesh(ring_, glm::scale(d, glm::vec3(r * 1.6f, 1, r * 1.6f)),
               g(mesh->color) * glm::vec4(0.6f, 0.6f, 0.6f, 1));
    }
  }
  if (names) drawLabels(*names, *map, namesZoom, view);
  // Names no longer shown go after a while.
  if (frame_ % 240 == 0) labels_.evict(frame_, 240);
  // The other passes expect the default depth test.
  glDepthFunc(GL_LESS);
  glBindVertexArray(0);
}

}  // namespace tg::render
