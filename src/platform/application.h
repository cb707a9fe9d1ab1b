#pragma once

namespace tg {

enum class PlatformKind { Mobile, Desktop };

class Application {
 public:
  virtual ~Application() = default;
  virtual void setTargetFrameRate(int framesPerSecond) = 0;
  virtual int targetFrameRate() const = 0;
  virtual PlatformKind platformKind() const = 0;
  // Ends the app normally at the end of this frame, as the system's back key does on a phone's
  // first screen: the store saves what is pending.
  virtual void quit() = 0;
  virtual bool quitRequested() const = 0;
};

}  // namespace tg
