#pragma once
// What the main menu and its popups need from the controllers that build on them, and what
// those controllers may ask of the menu's canvas.

#include <cstdint>
#include <string>

namespace tg {

// An information button of a topic page.
class RouteInfoEntry {
 public:
  virtual ~RouteInfoEntry() = default;
  virtual std::int32_t entryIndexInfo() const = 0;
  virtual std::int32_t entryIndexRoute() const = 0;
  // Shows the information popup and fills it, without sound or slide.
  virtual void OnButtonInfoWithoutAnimation() = 0;
};

// The builder on the shared information popup.
class InfoPanel {
 public:
  virtual ~InfoPanel() = default;
  // Empties the generated pages, slideshow and 360 buttons.
  virtual void DestroyImage() = 0;
};

// The passport's stamps.
class PassportStamps {
 public:
  virtual ~PassportStamps() = default;
  // Refreshes the stamps from the stored pin keys.
  virtual void SetImage() = 0;
};

// A 360 button of the information popup, which the popup points at its entry's panorama.
class PanoramaButton {
 public:
  virtual ~PanoramaButton() = default;
  virtual void showPanorama(std::int32_t indexInfo, std::string nameImage) = 0;
};

// The main canvas's black cover, which a controller leaving the scene puts up first.
class SceneCover {
 public:
  virtual ~SceneCover() = default;
  virtual void showCover() = 0;
};

}  // namespace tg
