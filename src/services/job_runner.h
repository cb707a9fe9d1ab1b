#pragma once
// Jobs on threads of their own. In virtual time (scripted and headless runs) the frame waits
// for every job at its end, so a job started in frame N is done before frame N+1 whatever the
// machine's speed; in real time the frame never waits and a job is done at the first frame
// boundary after it has finished.

#include <future>
#include <memory>
#include <vector>

#include "platform/jobs.h"
#include "platform/services.h"

namespace tg {

// Jobs whose results are handed back at frame boundaries (the session installs one of these).
class FrameJobs : public Jobs, public FrameService {};

class JobRunner final : public FrameJobs {
 public:
  explicit JobRunner(bool virtualTime) : virtualTime_(virtualTime) {}
  // Waits for the jobs still running: their work may use what they were given.
  ~JobRunner() override;

  Job run(std::function<void()> work) override;
  void poll() override;

 private:
  struct Pending {
    std::shared_ptr<JobState> state;
    std::future<void> finished;
  };
  bool virtualTime_;
  std::vector<Pending> pending_;
};

}  // namespace tg
