#pragma once
// How many CPUs this process may run on: its affinity mask (taskset, a container's cpuset),
// not the machine's count, so a pool of threads never outnumbers the cores it is given.

#include <algorithm>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace tg::render {

// At least 1; the machine's count where the system cannot tell the process's share.
inline unsigned usableCpus() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tg::render
