#pragma once
// Counts heap allocations of the whole benchmark program (the global operator new is
// replaced in alloc_counter.cpp), so a benchmark can show that a steady frame allocates nothing.

namespace tg::bench {

// Allocations made so far by the program.
long allocations();

}  // namespace tg::bench
