// SPDX-License-Identifier: GPL-3.0-or-later
// VoiceLanes: the voices' arithmetic side by side, structure of arrays. The
// engine's vector paths keep the loop, follower, leakage and DC state of its
// eight voices here for the length of a block (loaded from the voices at its
// start and at a note start, stored back at its end) and run the steps below
// for all lanes at once; what stays per voice (queues, note starts, the
// quantizer and noise, the limiter's exponential, the string lines' ticks
// and read positions, the rare events the steps report) runs between them
// in the engine, voice by voice.
// Plain data and declarations only, so the AVX2 unit shares no compiled code
// with the baseline units.
//   headLoops      string outputs with the input, saturation, loop low-passes,
//                  peak followers, mix level; the lanes whose string B is
//                  loud enough for the quantizer (leakAudible) and whose
//                  count is due for its every-4th-sample update (leakDue)
//   headLeakage    leakage smoothing (quantized or not per lane: bits of
//                  `quantized`, source in leakSource), B-to-A leakage,
//                  leakage followers, choke gains; returns a bit per active
//                  lane whose limiter must act
//   headShape      DC blockers (after the engine limited the lanes in
//                  `limited`), the blend and the body filter's input
//   bodyControls   the warp LFO, the warp clamp and the filter envelope:
//                  bodyWarp and bodyMix of the active lanes
//   tailInputs     the string lines' inputs and the voice output before the
//                  amplitude envelope; flips the anti-denormal offset
//   finish         after the line ticks: the amplitude envelope, the sample
//                  count, the pitch LFOs and the due delays' Lagrange weights
//                  (the lanes in delayDueA/B), the end rules (ended) and the
//                  output guard (tripped, whose output is 0)
// The envelopes' stage changes run in the lanes too (a stage is a lane's
// int32), so nothing branches per voice unless a voice ends or trips.
// Every step writes the persistent state of active lanes only, and every
// operation is the scalar IEEE operation in each lane, in the scalar code's
// order, so the bits are those of StringVoice::renderSample.
//   voicesse2::   four floats at a time (baseline x86-64)
//   voiceavx2::   eight floats at a time (VoiceLanesAvx2.cpp, AVX2 without FMA)
// Audio thread.
#pragma once

#include <cstdint>

#include "BodyLanes.h"

constexpr int kVoiceLanes = 8;

// The pluck bursts of the strings that start on one sample, built side by
// side on every path (BurstKernels.h; voiceavx2:: on the AVX2 and AVX-512
// paths, voicesse2:: on the scalar and SSE2 ones): lane l is
// StringLine::excite(seed[l], brightness) of a line of length L[l] (k[l] the
// low-pass from the brightness, N[l] = 2 L[l]) into out[l]. Lanes 2p and
// 2p + 1 are the two strings of one voice, with the same seed and low-pass;
// lanes count.. are padding the engine fills in.
struct BurstLanes {
  static constexpr int kLanes = 2 * kVoiceLanes;  // two strings a voice
  int count;
  uint32_t seed[kLanes];
  float k[kLanes];
  int32_t L[kLanes], N[kLanes];
  float* out[kLanes];
  // Two stores of kLanes / 2 floats for each sample of the longest burst
  // and eight more.
  float* scratch;
  float* second;
};

// The engine settings the steps use, read once a block for all lanes (set
// well before the steps read them, so their loads never wait on the stores;
// within a block only the parameter thread could change them, at a moment
// that is not defined anyway).
struct VoiceLaneSettings {
  float saturation1, saturation2, loopPole1, loopPole2, mixB;
  float leakCutoff, leakage1, leakage2, sign;
  int32_t leakageOn, bodyOn;
  int32_t bodyPlace;  // StringVoice::BodyPlace
  float lfoAmpA, lfoAmpB, warpAmpHalf;  // kLFO1Amp, kLFO2Amp, 0.5 kLFOWarpAmp
  // The least float not below the double 1e-6: for a float m,
  // m < silentLevel exactly when double(m) < 1e-6 (the end rule).
  float silentLevel;
  // The greatest float not above the double 1e-13: for a float m,
  // m > audibleLevel exactly when double(m) > 1e-13 (the quantizer's floor).
  float audibleLevel;
  float outputBound;  // kOutputBound
};

// What the block's glides and the quality give each sample.
struct VoiceLaneControls {
  float warp, bend;  // SynthEngine::warpSmoothed, bendFactor
  int32_t highQuality;
};

struct VoiceLaneData {
  VoiceLaneSettings settings;  // set at the start of each block
  BurstLanes bursts;           // the bursts of the notes starting this sample
  // The voices' body filters side by side while they share one order
  // (bodyRowsOrder; 0 when the bodies stay in their filters).
  BodyRows bodyRows;
  int32_t bodyRowsOrder;
  // Persistent while a block renders.
  float loopStateA[kVoiceLanes], loopStateB[kVoiceLanes];
  float followA[kVoiceLanes], followB[kVoiceLanes];      // followers' values
  float followAB[kVoiceLanes], followBA[kVoiceLanes];
  float attackA[kVoiceLanes], releaseA[kVoiceLanes];     // their coefficients
  float attackB[kVoiceLanes], releaseB[kVoiceLanes];
  float attackAB[kVoiceLanes], releaseAB[kVoiceLanes];
  float attackBA[kVoiceLanes], releaseBA[kVoiceLanes];
  float leakState[kVoiceLanes], dcStateBA[kVoiceLanes], dcStateAB[kVoiceLanes];
  float gainA[kVoiceLanes], gainB[kVoiceLanes];
  float antiDenormal[kVoiceLanes], velocityGain[kVoiceLanes];
  float levelA[kVoiceLanes], levelB[kVoiceLanes], mixLevel[kVoiceLanes];
  // The LFOs' phases (their increments are read once a block) and the
  // envelopes' stages and levels (their steps and sustain too).
  uint32_t phaseA[kVoiceLanes], phaseB[kVoiceLanes], phaseWarp[kVoiceLanes];
  uint32_t incA[kVoiceLanes], incB[kVoiceLanes], incWarp[kVoiceLanes];
  struct Envelopes {
    int32_t stage[kVoiceLanes];
    float level[kVoiceLanes];
    float attack[kVoiceLanes], decay[kVoiceLanes], sustain[kVoiceLanes], release[kVoiceLanes];
    uint32_t moves[kVoiceLanes];  // AdsrEnvelope::sustainMoves when loaded
  } amp, filter;
  int32_t sampleCount[kVoiceLanes];
  float baseDelayA[kVoiceLanes], baseDelayB[kVoiceLanes];
  // The string lines' last outputs, read in place (set at construction).
  const float* lastOutA[kVoiceLanes];
  const float* lastOutB[kVoiceLanes];
  // Per sample, between the steps. Values the engine writes one lane at a
  // time are read back one lane at a time too (a vector load of fresh
  // narrow stores would stall on the store buffer).
  float leakSource[kVoiceLanes];  // quantized or noise-modulated leakage
  float a1[kVoiceLanes], b1[kVoiceLanes], t[kVoiceLanes], u[kVoiceLanes];
  float c[kVoiceLanes], d[kVoiceLanes], ld[kVoiceLanes], lc[kVoiceLanes];
  float blend[kVoiceLanes], bodyX[kVoiceLanes], bodyY[kVoiceLanes];
  float lineInA[kVoiceLanes], lineInB[kVoiceLanes], out[kVoiceLanes];
  float bodyWarp[kVoiceLanes], bodyMix[kVoiceLanes];
  // What finish leaves for the engine: the new delays' weights and ceilings
  // (StringLine::placeRead) of the lanes in delayDueA/B, and the lanes that
  // ended by an end rule or tripped the guard.
  float weightA[4][kVoiceLanes], weightB[4][kVoiceLanes];
  float ceilA[kVoiceLanes], ceilB[kVoiceLanes];
  uint32_t delayDueA, delayDueB, ended, tripped;
  uint32_t leakAudible, leakDue;  // what headLoops leaves
};

// What changes from sample to sample: small enough to pass in registers.
struct VoiceLaneSample {
  uint32_t active;   // bit i: voice i renders this sample
  uint32_t choking;  // bit i: it chokes for a queued note
  float inA, inB;    // the instrument's input of each string
};

namespace voicesse2 {
void headLoops(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x);
uint32_t headLeakage(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                     uint32_t quantized);
void headShape(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x, uint32_t limited);
void tailInputs(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x);
void bodyControls(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                  VoiceLaneControls c);
void finish(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x, VoiceLaneControls c);
void buildBursts(BurstLanes& d);  // BurstBuild.cpp
}  // namespace voicesse2

namespace voiceavx2 {
void headLoops(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x);
uint32_t headLeakage(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                     uint32_t quantized);
void headShape(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x, uint32_t limited);
void tailInputs(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x);
void bodyControls(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                  VoiceLaneControls c);
void finish(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x, VoiceLaneControls c);
void buildBursts(BurstLanes& d);
}  // namespace voiceavx2
