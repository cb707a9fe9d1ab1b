#include "services/main_thread_jobs.h"

namespace tg {

Job MainThreadJobRunner::run(std::function<void()> work) {
  auto state = std::make_shared<JobState>();
  pending_.push_back({state, std::move(work)});
  return state;
}

void MainThreadJobRunner::poll() {
  std::vector<Pending> due;
  due.swap(pending_);
  for (Pending& p : due) {
    try {
      p.work();
    } catch (...) {
      // As with the threaded runner: the results stay empty and the waiter still resumes.
    }
    p.state->done = true;
  }
}

}  // namespace tg
