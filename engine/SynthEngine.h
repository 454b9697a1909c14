// The synthesizer's engine: the settings the voices read, the eight voices
// and the block render loop. Knows nothing of the host interface; the plug-in
// glue writes the settings and calls the operations below.
#pragma once

#include <cstdint>

class StringVoice;

constexpr int kNumParams = 38;
constexpr int kNumVoices = 8;

class SynthEngine {
 public:
  SynthEngine();
  ~SynthEngine();
  SynthEngine(const SynthEngine&) = delete;
  SynthEngine& operator=(const SynthEngine&) = delete;

  // Audio thread.
  void render(float** inputs, float** outputs, int32_t frames, bool replacing);
  void noteOn(int32_t stamp, int32_t velocity, int32_t note, int32_t detune, int32_t delta);
  void noteOff(int32_t stamp, int32_t velocity, int32_t note);
  void freeAllVoices();           // every voice free at once (controller 126)
  void stopAllVoices(bool clear); // suspend: every voice stopped

  // Parameter thread: pushes into sounding voices.
  void updateLfoFrequency(int32_t index);
  void applyQuality();
  void setFilterSustain(float value);

  double* getBodyTable(bool second) { return second ? randomBodyTable2 : randomBodyTable1; }

  // Settings (written by the plug-in glue, read by the voices).
  float fCurrentParams[kNumParams] = {};
  int32_t voiceCount = 1;
  float detuneRatio2 = 1.0f, saturation1 = 0, saturation2 = 0, warpSmoothed = 0;
  float bendTarget = 1.0f, bendFactor = 1.0f, outputGain = 0, mixB = 1.0f;
  float leakage1 = 0, leakage2 = 0, loopPole1 = 0, loopPole2 = 0;
  StringVoice* voices[kNumVoices] = {};
  double randomBodyTable1[30] = {}, randomBodyTable2[30] = {};
  int32_t bodyOrder = 5;
  bool leakage1On = false, leakage2On = false, body1On = false, body2On = false;
  bool quantizeOn = false, highQuality = false;
  int32_t sampleClock = 0, nextVoice = 0;
  float noiseGain = 0;
  float noteFrequency[128] = {};
  float sampleRate = 44100.0f;  // the host's rate, kept up to date by the glue
};
