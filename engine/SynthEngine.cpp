#include "SynthEngine.h"

// Placeholder until the voices land: renders silence.
SynthEngine::SynthEngine() {}
SynthEngine::~SynthEngine() {}

void SynthEngine::render(float**, float** outputs, int32_t frames, bool replacing) {
  if (!replacing) return;
  for (int32_t j = 0; j < frames; ++j) outputs[0][j] = outputs[1][j] = 0.0f;
}
void SynthEngine::noteOn(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void SynthEngine::noteOff(int32_t, int32_t, int32_t) {}
void SynthEngine::freeAllVoices() {}
void SynthEngine::stopAllVoices(bool) {}
void SynthEngine::updateLfoFrequency(int32_t) {}
void SynthEngine::applyQuality() {}
void SynthEngine::setFilterSustain(float) {}
