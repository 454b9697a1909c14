// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdsrEnvelope.h"

AdsrEnvelope::AdsrEnvelope(int rate) : sampleRate(static_cast<float>(rate)) {}

// A time of 0 makes a step cover its whole stage, so the stage ends on its
// first tick. The release step follows the sustain level, not the level at
// which release starts.
void AdsrEnvelope::computeSteps() {
  const float s = sustainLevel;
  attackStep = 1.0f / (attackTime * sampleRate + 1.0f);
  decayStep = (1.0f - s) / (decayTime * sampleRate + 1.0f);
  releaseStep = s / (releaseTime * sampleRate + 1.0f);
}

void AdsrEnvelope::setTimes(EnvelopeTimes t) {
  attackTime = t.attack;
  decayTime = t.decay;
  sustainLevel = t.sustain;
  releaseTime = t.release;
  computeSteps();
}

void AdsrEnvelope::setSustain(float value) {
  sustainLevel = value;
  level = value;
  computeSteps();
  sustainMoves = sustainMoves + 1u;
}

EnvelopeTimes AdsrEnvelope::getTimes() const {
  return EnvelopeTimes{attackTime, decayTime, sustainLevel, releaseTime};
}
