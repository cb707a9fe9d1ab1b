// Large point lists are split and read off the frame, through the jobs service, and arrive
// whole; small ones keep being read inside the frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "location_rig.h"
#include "services/job_runner.h"
#include "services/main_thread_jobs.h"

namespace tg::loctest {
namespace {

// Counts the jobs started and hands them to a threaded runner in virtual time, or to the
// browser build's runner, which runs them between frames.
class CountingJobs final : public Jobs, public FrameService {
 public:
  explicit CountingJobs(bool threads)
      : inner_(threads ? std::unique_ptr<FrameJobs>(std::make_unique<JobRunner>(true))
                       : std::make_unique<MainThreadJobRunner>()) {}
  Job run(std::function<void()> work) override {
    ++runs;
    return inner_->run(std::move(work));
  }
  void poll() override { inner_->poll(); }
  int runs = 0;

 private:
  std::unique_ptr<FrameJobs> inner_;
};

std::string bigList(int pins) {
  std::string text = "14.090878;99.304575";
  char buf[64];
  for (int i = 0; i < pins; ++i) {
    std::snprintf(buf, sizeof buf, ";P%d;%.6f;99.3;0.02", i, 14.0 + i * 1e-6);
    text += buf;
  }
  return text + ";";
}

TEST(FeedJobs, LargeListIsReadOffTheFrameAndArrivesWhole) {
  struct Case {
    int pins;
    bool offFrame;
    bool threads;
  } cases[] = {{3, false, true}, {40'000, true, true}, {40'000, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pins) + (c.threads ? " on threads" : " between frames"));
    MapSetup setup;
    setup.mainText = bigList(c.pins);
    MapRig rig(setup);
    CountingJobs jobs(c.threads);
    rig.engine->services().install<Jobs>(jobs);
    rig.engine->addFrameService(jobs);
    rig.seconds(1.0);
    const LoadDataLocation& feed = rig.feed();
    EXPECT_EQ(jobs.runs, c.offFrame ? 1 : 0);
    EXPECT_EQ(feed.latLo, 14.090878f);
    ASSERT_EQ(feed.pinCount(), static_cast<std::size_t>(c.pins));
    EXPECT_EQ(feed.nameMainpiont.back(), "P" + std::to_string(c.pins - 1));
    EXPECT_EQ(feed.latPin.back(), static_cast<float>(14.0 + (c.pins - 1) * 1e-6));
    // The empty field after the last separator was dropped, as inside the frame.
    EXPECT_EQ(feed.loMain.size(), static_cast<std::size_t>(c.pins) * 4);
  }
}

}  // namespace
}  // namespace tg::loctest
