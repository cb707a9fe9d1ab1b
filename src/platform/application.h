#pragma once

namespace tg {

enum class PlatformKind { Mobile, Desktop, Editor };

class Application {
 public:
  virtual ~Application() = default;
  virtual void setTargetFrameRate(int framesPerSecond) = 0;
  virtual int targetFrameRate() const = 0;
  virtual PlatformKind platformKind() const = 0;
};

}  // namespace tg
