// The README's frame table is the engine's: the same steps in the same order, flushes and
// words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame_steps.h"
#include "readme_table.h"

namespace tg::enginetest {
namespace {

TEST(FrameSteps, TheReadmesTableIsTheEnginesTable) {
  std::vector<std::vector<std::string>> steps;
  std::string table = "| step | flush | what happens |\n|---|---|---|\n";
  for (const auto& s : detail::kFrameSteps) {
    steps.push_back({std::string(s.name), s.flushesDestroyed ? "flush" : "", std::string(s.what)});
    table += "| " + std::string(s.name) + " | " + (s.flushesDestroyed ? "flush " : "") + "| " +
             std::string(s.what) + " |\n";
  }
  EXPECT_EQ(testsupport::readmeTable("## The frame", "step"), steps)
      << "The README's table under \"## The frame\" should read:\n"
      << table;
}

}  // namespace
}  // namespace tg::enginetest
