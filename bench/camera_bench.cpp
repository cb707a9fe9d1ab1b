// Converting a 1280x720 YUYV camera frame to RGBA, beside a plain copy of the RGBA frame's
// bytes in the same run (the conversion should reach at least a quarter of the copy's rate).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "services/v4l2_camera.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr std::size_t kRgbaBytes = std::size_t{kWidth} * kHeight * 4;

std::vector<std::uint8_t> yuyvFrame() {
  std::vector<std::uint8_t> f(std::size_t{kWidth} * kHeight * 2);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(i * 37 + i / 2560);
  return f;
}

void BM_YuyvToRgba(benchmark::State& state) {
  const auto src = yuyvFrame();
  std::vector<std::uint8_t> dst(kRgbaBytes);
  for (auto _ : state) {
    tg::convertYuyvToRgba(src.data(), std::size_t{kWidth} * 2, dst.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRgbaBytes));
}
BENCHMARK(BM_YuyvToRgba);

// The baseline: the same number of bytes written, just copied.
void BM_MemcpyRgbaFrame(benchmark::State& state) {
  std::vector<std::uint8_t> src(kRgbaBytes, 7);
  std::vector<std::uint8_t> dst(kRgbaBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kRgbaBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRgbaBytes));
}
BENCHMARK(BM_MemcpyRgbaFrame);

}  // namespace

BENCHMARK_MAIN();
