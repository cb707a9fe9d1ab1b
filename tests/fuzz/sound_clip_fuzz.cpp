// Voice clips' headers as the window and the content checker read them: WAV and Ogg Vorbis.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "formats/sound_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view head = bytes.substr(0, tg::kSoundHeadBytes);
  const std::string_view tail = bytes.substr(size - std::min(size, tg::kSoundTailBytes));
  std::string problem;
  const auto info = tg::readSoundClipHeader(head, tail, size, problem);
  if (!info) return 0;
  // What a header is allowed to say, so the limits can judge it.
  if (info->channels < 1 || info->channels > 8 || info->sampleRate < 1000) __builtin_trap();
  if (!(info->seconds >= 0) || std::isinf(info->seconds)) __builtin_trap();
  (void)tg::soundClipRefusal(*info);
  return 0;
}
