// The voices' lane steps eight floats at a time (AVX2). This unit alone is
// compiled with -mavx2 (no FMA, no contraction); its lane types have internal
// linkage and it calls no inline function shared with other units.
#include "VoiceKernels.h"
#include "VoiceLanes.h"

namespace {
struct Avx2 {
  typedef float F __attribute__((vector_size(32)));
  typedef int32_t I __attribute__((vector_size(32)));
  static constexpr int kWidth = 8;
};
using Steps = voicekernels::Steps<Avx2>;
}  // namespace

namespace voiceavx2 {
void headLoops(VoiceLaneData& v, const VoiceLaneSettings& s) { Steps::headLoops(v, s); }
uint32_t headLeakage(VoiceLaneData& v, const VoiceLaneSettings& s) { return Steps::headLeakage(v, s); }
void headShape(VoiceLaneData& v, const VoiceLaneSettings& s) { Steps::headShape(v, s); }
void tailInputs(VoiceLaneData& v, const VoiceLaneSettings& s) { Steps::tailInputs(v, s); }
}  // namespace voiceavx2
