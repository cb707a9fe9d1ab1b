#pragma once
// The province's pictures drawn from what a site's texts say: a named scene (a waterfall of so
// many tiers, a cave hall, a museum hall with its skeleton, a golden stupa...) fills a picture
// of any size, and the things in them (stupas, skeletons, footprints, seated Buddha images,
// stalactites) are shared with the panoramas.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "drawing.h"

namespace tg::assets {

// Every scene a photo's `scene` hint may name; an unknown name draws "landscape".
bool knownScene(std::string_view name);
const char* const* sceneNames();  // null-terminated

// Draws the scene the hints name over the whole picture. Hints: "scene", "tiers" (a waterfall's
// steps), "colours" (the accent first), "time" ("dawn", "day", "dusk").
void drawScene(Picture& p, const nlohmann::json& hints, std::uint32_t seed);

// [SECTION] Things, standing on (cx, ground) with the given height s

void drawStupa(Picture& p, float cx, float ground, float s, Rgb gold);
void drawBuddha(Picture& p, float cx, float ground, float s, Rgb gold);
void drawSkeleton(Picture& p, float cx, float ground, float s, Rgb bone);
void drawThaiRoof(Picture& p, float cx, float base, float width, float s, Rgb roof, Rgb trim);
void drawTree(Picture& p, float x, float ground, float s, Rgb leaf, bool conifer);
// A three-toed footprint centred on (cx, cy), toes towards angle (radians, 0 = up).
void drawFootprint(Picture& p, float cx, float cy, float s, float angle, Rgb c, float alpha = 1);
// A cone of rock hanging from (x, top) down by len, or rising from (x, bottom) by len.
void drawStalactite(Picture& p, float x, float top, float len, float width, Rgb c);
void drawStalagmite(Picture& p, float x, float bottom, float len, float width, Rgb c);
// A crescent moon of radius r centred on (cx, cy), its hollow to the upper right.
void drawCrescent(Picture& p, float cx, float cy, float r, Rgb c);
// A stamp's emblem in one ink inside a circle of radius r: "waterfall", "stupa", "falls_temple",
// "mist_moon", "dinosaur", "cave_lamp", "boat", "pumpkin", "corn", "flower" (else a hill).
void drawEmblem(Picture& p, const std::string& emblem, float cx, float cy, float r, Rgb ink);
// A warm light: a soft halo of radius r and its flame.
void drawLamp(Picture& p, float x, float y, float r, Rgb c);
// A soft radial glow, strongest at the centre.
void glow(Picture& p, float cx, float cy, float r, Rgb c, float strength);

}  // namespace tg::assets
