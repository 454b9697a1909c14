// The voices' lane steps four floats at a time, on baseline x86-64 (SSE2).
#include "VoiceKernels.h"
#include "VoiceLanes.h"

namespace {
struct Sse2 {
  typedef float F __attribute__((vector_size(16)));
  typedef int32_t I __attribute__((vector_size(16)));
  static constexpr int kWidth = 4;
};
using Steps = voicekernels::Steps<Sse2>;
}  // namespace

namespace voicesse2 {
void headLoops(VoiceLaneData& v, const VoiceLaneSettings& s) { Steps::headLoops(v, s); }
uint32_t headLeakage(VoiceLaneData& v, const VoiceLaneSettings& s) { return Steps::headLeakage(v, s); }
void headShape(VoiceLaneData& v, const VoiceLaneSettings& s) { Steps::headShape(v, s); }
void tailInputs(VoiceLaneData& v, const VoiceLaneSettings& s) { Steps::tailInputs(v, s); }
}  // namespace voicesse2
