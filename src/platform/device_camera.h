#pragma once
// Device cameras: the platform's list of cameras and the textures they fill.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_extra.h"

namespace tg {

// One camera as the platform lists it; only the name identifies it.
struct CameraDevice {
  std::string name;
};

enum class Filtering { Point, Bilinear, Trilinear };

// A texture filled by a camera while it captures. Before the first frame arrives it reports
// the 16x16 placeholder size, which is how callers tell that the camera is still starting.
class CameraTexture : public DynamicTexture {
 public:
  virtual const std::string& deviceName() const = 0;
  // Begins capturing; a device that cannot start is logged and the texture stays stopped.
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;
  // Clockwise turn of the image as delivered, in whole degrees (0, 90, 180, 270).
  virtual int rotationDegrees() const = 0;
  // The rows arrive bottom to top.
  virtual bool mirroredVertically() const = 0;
  virtual Filtering filtering() const = 0;
  virtual void setFiltering(Filtering f) = 0;
};
using CameraTextureRef = std::shared_ptr<CameraTexture>;

class Cameras {
 public:
  virtual ~Cameras() = default;
  // In the platform's order (by convention the back camera first, the front camera last).
  virtual std::vector<CameraDevice> devices() const = 0;
  // A stopped texture on the named device; a width or height of 0 asks for the platform's
  // default size. Null for an unknown name.
  virtual CameraTextureRef open(std::string_view deviceName, int requestedWidth = 0,
                                int requestedHeight = 0) = 0;
  // The same on the platform's default camera (the first listed); null when there is none.
  virtual CameraTextureRef openDefault(int requestedWidth = 0, int requestedHeight = 0) = 0;
};

}  // namespace tg
