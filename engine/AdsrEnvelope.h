// SPDX-License-Identifier: GPL-3.0-or-later
// AdsrEnvelope: linear attack/decay/sustain/release envelope.
//   AdsrEnvelope(int sampleRate)   idle (state 4), level 0, all times 0
//   tick() -> float                advance one sample, return the new level
//   trigger()                      state 0 (attack), level 0
//   release()                      state 3 (release) from any state
//   setTimes(EnvelopeTimes)        store times (seconds) and sustain, recompute steps
//   setSustain(float)              sustain = level = value, recompute steps
//   getTimes(), getState()
// States: 0 attack, 1 decay, 2 sustain, 3 release, 4 idle.
// Audio thread, except setSustain, which may come from the parameter thread
// while the audio thread ticks: the fields it touches are Relaxed values,
// and it counts its moves in sustainMoves. The engine's lanes run tick's
// stages side by side on a copy of state and level (VoiceKernels.h) and
// hand the level back only when no move came in meanwhile.
#pragma once

#include <cstdint>

#include "Relaxed.h"

struct EnvelopeTimes {
  float attack;   // seconds
  float decay;    // seconds
  float sustain;  // level 0..1
  float release;  // seconds
};

class AdsrEnvelope final {
 public:
  enum : int { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kIdle = 4 };

  explicit AdsrEnvelope(int sampleRate);
  AdsrEnvelope(const AdsrEnvelope&) = delete;
  AdsrEnvelope& operator=(const AdsrEnvelope&) = delete;

  virtual float tick() {
    float l;
    switch (state) {
      case kAttack:
        l = level + attackStep;
        if (l >= 1.0f) {
          l = 1.0f;
          state = kDecay;
        }
        level = l;
        return l;
      case kDecay: {
        l = level - decayStep;
        const float s = sustainLevel;
        if (l <= s) {
          l = s;
          state = kSustain;
        }
        level = l;
        return l;
      }
      case kRelease:
        l = level - releaseStep;
        if (l <= 0.0f) {
          state = kIdle;
          l = 0.0f;
        }
        level = l;
        return l;
      default:  // sustain and idle hold
        return level;
    }
  }

  virtual void trigger() {
    state = kAttack;
    level = 0.0f;
  }

  virtual void release() { state = kRelease; }

  virtual void setTimes(EnvelopeTimes t);
  virtual void setSustain(float value);
  virtual EnvelopeTimes getTimes() const;
  virtual int getState() const { return state; }
  // Declared after the operations so that they keep vtable slots 0..6.
  virtual ~AdsrEnvelope() = default;

  // Plain state, readable by tests and the voice.
  float sampleRate;
  int state = kIdle;
  Relaxed<float> attackTime{0.0f}, decayTime{0.0f};
  Relaxed<float> sustainLevel{0.0f};
  Relaxed<float> releaseTime{0.0f};
  Relaxed<float> attackStep{0.0f}, decayStep{0.0f}, releaseStep{0.0f};
  Relaxed<float> level{0.0f};
  Relaxed<uint32_t> sustainMoves{0};  // setSustain calls, wrapping

 private:
  void computeSteps();
};
