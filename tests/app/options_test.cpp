/*
 * Checks the command-line parser from both sides: valid arguments must set the right fields and
 * leave the error text empty, and bad ones must give no options and an exact message. Both tests
 * are tables of argument lists run through the parse helper, which puts a program name in front
 * and builds the argc and argv pair. A new option therefore needs a row in the first table and, if
 * it takes a checked value, its limits in the second.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tg::app {
namespace {

// args is a copy because the program name is inserted and the parser receives mutable char
// pointers. These strings die on return, so the resulting Options must not point into them.
std::optional<Options> parse(std::vector<std::string> args, std::string& error) {
  args.insert(args.begin(), "tourguide");
  std::vector<char*> argv;
  // The pointers are taken after the insert, which could otherwise move the strings and leave them
  // dangling. No null pointer closes the list, so the parser has to stop at argc.
  for (std::string& a : args) argv.push_back(a.data());
  return parseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(Options, EachOptionSetsItsOwnField) {
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;
  };
  // The first row checks defaults. Rows for related options also test that the neighbouring field
  // stays empty, as with --map-pack and --gps-trace, so a value stored in the wrong place is
  // caught. Comparing doubles with == works here because 0.5 and 2.5 are exact in binary.
  const Case cases[] = {
      {{}, [](const Options& o) { return !o.headless && o.gyroscope && o.dt == 1.0 / 60.0; }},
      {{"--headless"}, [](const Options& o) { return o.headless; }},
      {{"--no-gyro"}, [](const Options& o) { return !o.gyroscope; }},
      {{"--frame-marks"}, [](const Options& o) { return o.frameMarks; }},
      {{"--offline"}, [](const Options& o) { return o.offline; }},
      {{"--staff"}, [](const Options& o) { return o.staff; }},
      {{"--check-content"}, [](const Options& o) { return o.checkContent; }},
      {{"-h"}, [](const Options& o) { return o.help; }},
      {{"--help"}, [](const Options& o) { return o.help; }},
      {{"--net-frames", "3"}, [](const Options& o) { return o.netFrames == 3; }},
      {{"--camera", "none", "--camera", "test:64x48"},
       [](const Options& o) {
         // A repeated option adds to the list in the order given instead of replacing the earlier
         // value.
         return o.cameras == std::vector<std::string>{"none", "test:64x48"};
       }},
      {{"--deny", "android.permission.CAMERA"},
       [](const Options& o) {
         return o.deniedPermissions == std::vector<std::string>{"android.permission.CAMERA"};
       }},
      {{"--province", "out"}, [](const Options& o) { return o.province == "out"; }},
      {{"--map-pack", "m"},
       [](const Options& o) { return o.mapPack == "m" && o.gpsTrace.empty(); }},
      {{"--gps-trace", "t.gpx"},
       [](const Options& o) { return o.gpsTrace == "t.gpx" && o.mapPack.empty(); }},
      {{"--gps-speed", "2.5"}, [](const Options& o) { return o.gpsSpeed == 2.5; }},
      {{"--assets", "a"}, [](const Options& o) { return o.assetsDir == "a" && o.font.empty(); }},
      {{"--font", "f.ttf"},
       [](const Options& o) { return o.font == "f.ttf" && o.assetsDir.empty(); }},
      {{"--window", "600x800"},
       [](const Options& o) { return o.windowWidth == 600 && o.windowHeight == 800; }},
      {{"--screen", "1080x2340"},
       [](const Options& o) {
         // The window width follows from the screen when no --window is given: 540 is half of
         // 1080.
         return o.screenWidth == 1080 && o.screenHeight == 2340 && o.windowWidth == 540;
       }},
      {{"--seed", "4294967295"}, [](const Options& o) { return o.seed == 4294967295u; }},
      {{"--script", "s.script"}, [](const Options& o) { return o.script == "s.script"; }},
      {{"--data-dir", "d"}, [](const Options& o) { return o.dataDir == "d"; }},
      {{"--content", "c"}, [](const Options& o) { return o.contentDir == "c"; }},
      {{"--dt", "0.5"}, [](const Options& o) { return o.dt == 0.5; }},
      {{"--platform", "desktop"},
       [](const Options& o) { return o.platform == PlatformKind::Desktop; }},
      {{"--platform", "mobile"},
       [](const Options& o) { return o.platform == PlatformKind::Mobile; }},
      {{"--set", "2:LocationManager.motionMode=Avatar", "--set", "ARScene:A.b=x=y"},
       [](const Options& o) {
         // The value starts after the first equals sign, so "ARScene:A.b=x=y" gives the scene
         // "ARScene" and the value "x=y", with the second sign kept.
         return o.settings.size() == 2 && o.settings[0].scene == "2" &&
                o.settings[0].component == "LocationManager" &&
                o.settings[0].field == "motionMode" && o.settings[0].value == "Avatar" &&
                o.settings[1].scene == "ARScene" && o.settings[1].value == "x=y";
       }},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = parse(c.args, error);
    // The defaults row has no arguments, and front() on an empty vector is undefined.
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    // Must be an ASSERT, because the next check dereferences the result.
    ASSERT_TRUE(o) << what << ": " << error;
    EXPECT_TRUE(c.holds(*o)) << what;
    EXPECT_EQ(error, "") << what;
  }
}

// Messages are compared in full, so changing the wording of an error in the parser means changing
// it here too.
TEST(Options, ABadValueIsNamedWithWhatTheOptionNeeds) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Many rows sit just outside a limit: 63 and 8193 against 64 to 8192, and 4294967296, which is
  // one more than 32 unsigned bits can hold. 1000001 shows that the frame count has an upper bound
  // as well. "inf" and "nan" are refused although number parsers commonly accept them, and "2x"
  // shows that trailing characters are not ignored.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--headless", "extra"}, "unknown option extra"},
      {{"--script"}, "--script needs a value"},
      {{"--headless", "--dt"}, "--dt needs a value"},
      {{"--net-frames", "-1"}, "--net-frames needs a whole number of frames (0 or more), not -1"},
      {{"--net-frames", "2x"}, "--net-frames needs a whole number of frames (0 or more), not 2x"},
      {{"--net-frames", "1000001"},
       "--net-frames needs a whole number of frames (0 or more), not 1000001"},
      {{"--gps-speed", "0"}, "--gps-speed needs a positive multiple of real time, not 0"},
      {{"--gps-speed", "inf"}, "--gps-speed needs a positive multiple of real time, not inf"},
      {{"--window", "63x800"}, "--window needs WIDTHxHEIGHT in pixels (64 to 8192), not 63x800"},
      {{"--window", "600x8193"},
       "--window needs WIDTHxHEIGHT in pixels (64 to 8192), not 600x8193"},
      {{"--window", "600"}, "--window needs WIDTHxHEIGHT in pixels (64 to 8192), not 600"},
      {{"--screen", "10x10"}, "--screen needs WIDTHxHEIGHT in pixels (64 to 8192), not 10x10"},
      {{"--seed", "4294967296"},
       "--seed needs a whole number from 0 to 4294967295, not 4294967296"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not -1"},
      {{"--dt", "-0.1"}, "--dt needs a positive number of seconds, not -0.1"},
      {{"--dt", "nan"}, "--dt needs a positive number of seconds, not nan"},
      {{"--platform", "editor"}, "--platform is mobile or desktop, not editor"},
      {{"--set", "LocationManager.motionMode=Avatar"},
       "--set needs SCENE:Component.field=VALUE, not LocationManager.motionMode=Avatar"},
      {{"--set", "2:LocationManager=Avatar"},
       "--set needs SCENE:Component.field=VALUE, not 2:LocationManager=Avatar"},
      {{"--set", ":A.b=c"}, "--set needs SCENE:Component.field=VALUE, not :A.b=c"},
  };
  for (const Case& c : cases) {
    std::string error;
    // front() is valid here, since every row has at least one argument.
    EXPECT_FALSE(parse(c.args, error)) << c.args.front();
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tg::app
