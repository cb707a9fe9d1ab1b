#pragma once
// The runtime's explicit context: every platform service a controller may use.

namespace tg {

class Prefs;
class Log;
class Trace;
class Clock;
class Screen;
class Application;
class Headset;
class Audio;
class Input;
class Scenes;
class ServiceRegistry;
class Random;

struct Context {
  Prefs& prefs;
  Log& log;
  Trace& trace;
  Clock& clock;
  Screen& screen;
  Application& app;
  Headset& headset;
  Audio& audio;
  Input& input;
  Scenes& scenes;
  // Further services (web, location, cameras, ...), by interface type.
  ServiceRegistry& services;
  // The launch's random numbers (seeded, so runs repeat).
  Random& random;
};

}  // namespace tg
