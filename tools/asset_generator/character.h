#pragma once
// The virtual guide, drawn as layers on one canvas each (body in a pose, head, eyes, mouth
// shapes), so that the guide scene stacks them and its timelines swap each layer on its own.

#include <nlohmann/json.hpp>

#include "drawing.h"

namespace tg::assets {

// Draws the part an entry of kind "guide" names ("part": body, head, eyes or mouth).
void drawGuidePart(Picture& p, const nlohmann::json& entry);

// The picture of a gesture the viewer's tutorial explains ("gesture": drag, turn, headset).
void drawGesture(Picture& p, const nlohmann::json& entry);

// Filled shapes with smooth edges, shared by the guide and the panoramas.
void ellipse(Picture& p, float cx, float cy, float rx, float ry, Rgb c, float alpha = 1);
// A stroke of the given thickness with round ends.
void capsule(Picture& p, float ax, float ay, float bx, float by, float thickness, Rgb c,
             float alpha = 1);

}  // namespace tg::assets
