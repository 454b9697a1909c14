// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer's engine: the settings the voices read, the eight voices
// and the block render loop. Knows nothing of the host interface; the plug-in
// glue writes the settings and calls the operations below.
#pragma once

#include <cstdint>

#include "BodyLanes.h"
#include "Relaxed.h"
#include "SimdPath.h"

class StringVoice;
struct VoiceLaneData;
class StringLine;

// Parameter identifiers: they index fCurrentParams, a program's values and
// the editor's control tags.
enum ParamId : int32_t {
  kBrightness = 0,
  kAttack,
  kRelease,
  kCutoff1,
  kGain1,
  kSaturation1,
  kLFO1Freq,
  kLFO1Amp,
  kLeakage1,
  kQuantization,
  kLeakageCutoff,
  kPolarity2,
  kDetune2,
  kCutoff2,
  kGain2,
  kSaturation2,
  kLFO2Freq,
  kLFO2Amp,
  kLeakage2,
  kFilterTopology,
  kFilterOrder,
  kResonance,
  kWarp,
  kLFOWarpFreq,
  kLFOWarpAmp,
  kBodyType1,
  kBodyType2,
  kFilterAttack,
  kFilterDecay,
  kFilterSustain,
  kFilterRelease,
  kRandomPan,
  kVelocity2Volume,
  kVelocity2Brightness,
  kMix,
  kVolume,
  kPolyphony,
  kQuality,
};

constexpr int kNumParams = 38;
constexpr int kNumVoices = 8;
constexpr int kLineCapacity = 8192;  // cells of each string line
constexpr int kBodyCapacity = 30;    // coefficients of each body filter
// The largest magnitude a voice's strings or output, or the plug-in's output,
// may reach. Every factory program, every key at every rate from 8 kHz to
// 384 kHz with bends and detune at both ends, peaks below 40 unless it runs
// away (programs 6 and 7 do on their lowest keys bent down at high rates); a
// voice beyond the bound is stopped and cleared, an output sample beyond it
// is replaced by silence.
constexpr float kOutputBound = 1000.0f;

static_assert(kQuality + 1 == kNumParams);

class SynthEngine {
 public:
  // Builds the eight voices and the note table; allocates everything the
  // engine will ever need (constructing thread).
  SynthEngine();
  ~SynthEngine();
  SynthEngine(const SynthEngine&) = delete;
  SynthEngine& operator=(const SynthEngine&) = delete;

  // Audio thread. render adds to the outputs (replacing false) or writes
  // over them (replacing true); inputs may be null for silence.
  void render(float** inputs, float** outputs, int32_t frames, bool replacing);
  void noteOn(int32_t stamp, int32_t velocity, int32_t note, int32_t detune, int32_t delta);
  void noteOff(int32_t stamp, int32_t velocity, int32_t note);
  void freeAllVoices();           // every voice free at once (controller 126)
  void stopAllVoices(bool clear); // suspend: every voice stopped

  // Parameter thread: pushes into the voices.
  void updateLfoFrequency(int32_t index);  // 6, 16 or 23: sounding voices
  void applyQuality();                     // body refresh interval, all voices
  void setFilterSustain(float value);      // sounding voices' filter envelopes

  // Scratch tables in which the voices generate random body coefficients.
  double* getBodyTable(bool second) { return second ? randomBodyTable2 : randomBodyTable1; }

  // Settings. The glue writes them from whichever thread sets parameters
  // while the audio thread reads them on its next sample: each is one
  // lock-free value (Relaxed), assigned whole, never with compound operators.
  // Until the glue applies a program, the derived values are those of the
  // initial fCurrentParams.
  Relaxed<float> fCurrentParams[kNumParams];
  Relaxed<int32_t> voiceCount{1};
  Relaxed<float> detuneRatio2{1.0f}, saturation1{0.0f}, saturation2{0.0f};
  float warpSmoothed = 0.0f;  // audio thread: glides to kWarp across a block
  float bendTarget = 1.0f;    // audio thread: set by pitch-bend messages
  float bendFactor = 1.0f;    // audio thread: glides to bendTarget
  Relaxed<float> outputGain{0.0f}, mixB{1.0f};
  Relaxed<float> leakage1{0.0f}, leakage2{0.0f}, loopPole1{0.95f}, loopPole2{0.95f};
  StringVoice* voices[kNumVoices] = {};
  double randomBodyTable1[kBodyCapacity] = {}, randomBodyTable2[kBodyCapacity] = {};
  Relaxed<int32_t> bodyOrder{5};
  Relaxed<bool> leakage1On{false}, leakage2On{false}, body1On{false}, body2On{false};
  Relaxed<bool> quantizeOn{true}, highQuality{false};
  int32_t sampleClock = 0;  // audio thread: output samples since construction
  int32_t nextVoice = 0;    // audio thread: round-robin hint
  Relaxed<float> noiseGain{0.00390625f};  // 2^-8, the value for kQuantization 0
  float noteFrequency[128] = {};
  Relaxed<float> sampleRate{44100.0f};  // the host's rate, kept up to date by the glue
  // The arithmetic path (every path gives the same bits): the CPU's best or
  // the forced one (SimdPath.h). Tests and benchmarks set it between blocks,
  // on the audio thread; a path the CPU lacks falls back (supportedSimdPath).
  SimdPath simdPath = defaultSimdPath();
  // Voices stopped and cleared because their strings or output were not
  // finite or beyond kOutputBound. Written by the audio thread only.
  Relaxed<uint32_t> voiceGuardTrips{0};

  // Audio thread, from a note start: the two strings' bursts at once
  // (StringLine::excitePair), or, while the engine starts the notes of a
  // sample, built after them side by side with the other starting voices'
  // (the generator is left as excitePair leaves it, for what follows).
  void exciteStrings(StringLine& a, StringLine& b, int seed, float brightness);

 private:
  // One output sample of every voice in use, panned (audio thread): voice by
  // voice, or on a vector path with the voices' arithmetic in lanes
  // (SynthEngineLanes.cpp), whose state is loaded from the voices at the
  // start of a block and stored back at its end.
  inline void mixSample(float inL, float inR, float& outL, float& outR);
  void mixSampleLanes(float inL, float inR, float& outL, float& outR, SimdPath path);
  int voicesInPlay() const;
  void loadLaneSettings();
  void loadBodyColumn(int i);
  void storeBodyColumn(int i);
  void loadBodyRows();
  void storeBodyRows(uint32_t skip);
  void renderBodyRows(uint32_t active, int32_t count, SimdPath path);
  void tickBodyControlsAhead(uint32_t ahead, SimdPath path);
  bool bodyControlsAhead(uint32_t active);
  void undoBodyAhead(uint32_t voices);
  void settleBodyAhead();
  void loadLane(int i);
  void storeLane(int i);
  VoiceLaneData* lanes = nullptr;  // allocated at construction
  float* burstScratch = nullptr;   // allocated at construction (BurstLanes)
  bool deferBursts = false;        // set while a sample's notes start
  void buildStartedBursts(SimdPath path);  // the deferred bursts (SynthEngineLanes.cpp)
  // Set by render for mixSampleLanes: the warp glide's step and whether the
  // next sample belongs to this block (the body step may start it early).
  float warpStep = 0.0f;
  bool nextInBlock = false;
  BodyAhead bodyAhead;  // the pipelined body step's bookkeeping (BodyLanes.h)
};
