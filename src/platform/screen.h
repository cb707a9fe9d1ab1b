/*
 * Gives access to the display's pixel size and current orientation and takes requests to change
 * the latter, through an abstract interface; a free function maps each orientation to a fixed
 * lower-case name.
 */
#pragma once

#include <string_view>

namespace tg {

enum class Orientation { Portrait, LandscapeLeft, LandscapeRight, PortraitUpsideDown };

std::string_view orientationName(Orientation o);

class Screen {
 public:
  virtual ~Screen() = default;
  // Pixels, in the current orientation.
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual Orientation orientation() const = 0;
  virtual void setOrientation(Orientation o) = 0;
};

inline std::string_view orientationName(Orientation o) {
  switch (o) {
    case Orientation::Portrait:
      return "portrait";
    case Orientation::LandscapeLeft:
      return "landscape-left";
    case Orientation::LandscapeRight:
      return "landscape-right";
    case Orientation::PortraitUpsideDown:
      return "portrait-upside-down";
  }
  // Reached only by a value outside the four enumerators, such as a cast integer.
  return "portrait";
}

}  // namespace tg
