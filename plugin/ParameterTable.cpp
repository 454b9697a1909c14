// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterTable.h"

namespace {
// Spaces rather than null: a null label leaves the host's buffer as it is, while this one
// overwrites whatever text was there.
constexpr const char* kBlank = "        ";
constexpr const char* kSeconds = "    s   ";
using D = ParamDisplay;
}  // namespace

// Rows are found by parameter index, so their order has to follow the constants named at the
// right; swapping two rows would give each parameter the other's name, unit and default. A missing
// row would still compile and leave a null name at the end. Defaults are raw values, not displayed
// ones: Release at 0.8 shows 16 * 0.8 * 0.8 = 10.24 seconds, and BdyType1 at 0.2 gives 12 * 0.2 =
// 2.4, hence entry 2, "Guitar 2".
const ParamInfo kParamInfo[kNumParams] = {
    {" Bright ", kBlank, D::kPlain, 0.335581f},                   // kBrightness
    {" Attack ", kSeconds, D::kTime, 0.0f},                       // kAttack
    {" Release", kSeconds, D::kTime, 0.8f},                       // kRelease
    {"Cutoff A", kBlank, D::kPlain, 0.96f},                       // kCutoff1
    {"Gain A  ", kBlank, D::kPlain, 0.99f},                       // kGain1
    {"Saturation A", kBlank, D::kPlain, 0.009155f},               // kSaturation1
    {"LFO A Freq", nullptr, D::kFrequency, 0.09999f},             // kLFO1Freq
    {"LFO A Amp", nullptr, D::kPlain, 0.011719f},                 // kLFO1Amp
    {" Lkg A->B", " (gain) ", D::kPlain, 0.059207f},              // kLeakage1
    {"Quantize", kBlank, D::kQuantize, 0.98f},                    // kQuantization
    {"Leakage Cut", nullptr, D::kPlain, 3e-05f},                  // kLeakageCutoff
    {"Line B Polarity", nullptr, D::kPolarity, 1.0f},             // kPolarity2
    {"Detune B", kBlank, D::kSemitones, 0.003f},                  // kDetune2
    {"Cutoff B", kBlank, D::kPlain, 0.281f},                      // kCutoff2
    {"Gain B  ", kBlank, D::kPlain, 0.98f},                       // kGain2
    {"Saturation B", kBlank, D::kPlain, 0.01144f},                // kSaturation2
    {"LFO B Freq", nullptr, D::kFrequency, 0.161f},               // kLFO2Freq
    {"LFO B Amp", nullptr, D::kPlain, 0.019196f},                 // kLFO2Amp
    {" Lkg B->A", nullptr, D::kPlain, 0.01f},                     // kLeakage2
    {"Filter Pos", kBlank, D::kTopology, 0.0f},                   // kFilterTopology
    {"Flt. Ord", "  taps  ", D::kTaps, 1.0f},                     // kFilterOrder
    {"Reso.   ", kBlank, D::kPlain, 0.91f},                       // kResonance
    {" Warp   ", kBlank, D::kPlain, 0.8f},                        // kWarp
    {"LFO Wrp. Frq", nullptr, D::kFrequency, 0.001f},             // kLFOWarpFreq
    {"LFO Wrp. Amp", nullptr, D::kPlain, 0.05f},                  // kLFOWarpAmp
    {"BdyType1", kBlank, D::kBodyType, 0.2f},                     // kBodyType1
    {"BdyType2", kBlank, D::kBodyType, 0.6f},                     // kBodyType2
    {"Filter Attack", kSeconds, D::kTime, 0.27f},                 // kFilterAttack
    {"Filter Decay", kSeconds, D::kTime, 0.125f},                 // kFilterDecay
    {"Filter Sustain", "    %   ", D::kPercent, 0.44f},           // kFilterSustain
    {"Filter Release", kSeconds, D::kTime, 0.04f},                // kFilterRelease
    {"Random Pan", nullptr, D::kPlain, 0.5f},                     // kRandomPan
    {"Vel -> Vol", nullptr, D::kPlain, 0.5f},                     // kVelocity2Volume
    {"Vel -> Bright", nullptr, D::kPlain, 0.5f},                  // kVelocity2Brightness
    {" Mix    ", kBlank, D::kMixRatio, 0.0f},                     // kMix
    {" Volume ", "   dB   ", D::kDecibels, 0.3f},                 // kVolume
    {"Polyphony", " voices ", D::kVoices, 0.5f},                  // kPolyphony
    {"Quality", nullptr, D::kEmpty, 0.0f},                        // kQuality
};

// Index 0 serves the lower half of the range, index 1 the upper. The default of 0.98 lies in the
// upper half, so a fresh record starts as noise.
const char* const kQuantizeNames[2] = {"Quantize", "Noise"};

// A stored value refers to a position here, so reordering would change the body it names. A value
// of exactly 1 gives index 12, one past the end, so readers have to limit the index to 11.
const char* const kBodyTypeNames[kNumBodyTypes] = {
    "None",    "Guitar", "Guitar 2", "Clavi",    "Calcani", "Viola",
    "Koltz",   "Langhof", "FormantA", "Random", "t-Random", "n-Random",
};
