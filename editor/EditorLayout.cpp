// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorLayout.h"

#include "SynthEngine.h"

// Holds the editor's layout as tables and turns one unit's row into rectangles for its caption,
// control and value display. Each unit row names its group by index, its parameter and its kind,
// and unitRects() picks the placing rule from the kind. Selectors need a second lookup, by
// parameter through selectorRow(), for their number of segments and their drop below the anchor.
// Knob sizes come from the caller, while the other sizes are constants or follow from the row.
const GroupRow kGroupRows[kNumGroups] = {
    {"Main", CRect(10, 130, 130, 303)},    {"LFOs", CRect(140, 210, 490, 303)},
    {"String A", CRect(140, 10, 490, 103)}, {"String B", CRect(140, 110, 490, 203)},
    {"Filter", CRect(500, 20, 840, 193)},   {"Misc", CRect(500, 210, 840, 303)},
};

namespace {
// These are positions in kGroupRows, so reordering that table means renumbering here: kFilter = 4
// must stay the index of "Filter".
constexpr int kMain = 0, kLFOs = 1, kStringA = 2, kStringB = 3, kFilter = 4, kMisc = 5;
constexpr UnitKind K = UnitKind::Knob;
constexpr UnitKind S = UnitKind::Selector;
constexpr UnitKind F = UnitKind::Fader;
// An anchor is a rectangle without size; the knob and selector rules read only its left and top.
CRect at(long l, long t) { return CRect(l, t, l, t); }
}  // namespace

// Anchors 50 pixels apart in a row, 75 between sub-groups; second rows 80
// below the first.
const UnitRow kUnitRows[kNumUnits] = {
    {kMain, kVolume, "Volume", K, at(15, 15)},
    {kMain, kBrightness, "Bright", K, at(65, 15)},
    {kMain, kAttack, "Attack", K, at(15, 95)},
    {kMain, kRelease, "Release", K, at(65, 95)},

    {kLFOs, kLFO1Freq, "A Freq", K, at(15, 15)},
    {kLFOs, kLFO1Amp, "A Amp", K, at(65, 15)},
    {kLFOs, kLFO2Freq, "B Freq", K, at(115, 15)},
    {kLFOs, kLFO2Amp, "B Amp", K, at(165, 15)},
    {kLFOs, kLFOWarpFreq, "Wrp F", K, at(240, 15)},
    {kLFOs, kLFOWarpAmp, "Wrp A", K, at(290, 15)},

    {kStringA, kGain1, "Decay", K, at(15, 15)},
    {kStringA, kCutoff1, "Cutoff", K, at(65, 15)},
    {kStringA, kSaturation1, "Saturation", K, at(115, 15)},
    {kStringA, kLeakage1, "Coupling", K, at(190, 15)},
    {kStringA, kQuantization, "Quantize", K, at(240, 15)},
    {kStringA, kLeakageCutoff, "Cpl Cutoff", K, at(290, 15)},

    {kStringB, kGain2, "Decay", K, at(15, 15)},
    {kStringB, kCutoff2, "Cutoff", K, at(65, 15)},
    {kStringB, kSaturation2, "Saturation", K, at(115, 15)},
    {kStringB, kDetune2, "Detune", K, at(165, 15)},
    {kStringB, kPolarity2, "Polarity", S, at(215, 15)},
    {kStringB, kLeakage2, "Coupling", K, at(290, 15)},

    {kFilter, kMix, "Mix", F, CRect(15, 15, 45, 163)},
    {kFilter, kFilterTopology, "Flt. Pos.", S, at(55, 15)},
    {kFilter, kBodyType1, "Filter 1", K, at(130, 15)},
    {kFilter, kBodyType2, "Filter 2", K, at(180, 15)},
    {kFilter, kWarp, "Warp", K, at(230, 15)},
    {kFilter, kResonance, "Res.", K, at(280, 15)},
    {kFilter, kFilterOrder, "Order", K, at(55, 95)},
    {kFilter, kFilterAttack, "Attack", K, at(130, 95)},
    {kFilter, kFilterDecay, "Decay", K, at(180, 95)},
    {kFilter, kFilterSustain, "Sustain", K, at(230, 95)},
    {kFilter, kFilterRelease, "Release", K, at(280, 95)},

    {kMisc, kQuality, "Quality", S, at(15, 15)},
    {kMisc, kPolyphony, "Voices", K, at(105, 15)},
    {kMisc, kRandomPan, "Rand Pan", K, at(180, 15)},
    {kMisc, kVelocity2Volume, "Vel > Vol", K, at(230, 15)},
    {kMisc, kVelocity2Brightness, "Vel > Brt", K, at(280, 15)},
};

// The drops keep both heights about the same middle below the anchor: 24 + 26 / 2 = 37 for two
// segments, 17 + 39 / 2 = 36.5 for three.
const SelectorRow kSelectorRows[kNumSelectors] = {
    {kPolarity2, 24, 2, {"- ive", "+ ive", nullptr}},
    {kFilterTopology, 17, 3, {"A > B", "B > A", "Output"}},
    {kQuality, 24, 2, {"normal", "high", nullptr}},
};

const SelectorRow* selectorRow(int param) {
  for (const SelectorRow& s : kSelectorRows)
    if (s.param == param) return &s;
  // unitRects() takes null as one segment with no drop.
  return nullptr;
}

UnitRects unitRects(const UnitRow& row, long knobWidth, long knobHeight) {
  UnitRects r;
  const long L = row.place.left, T = row.place.top;
  switch (row.kind) {
    case UnitKind::Knob:
      // Captions are as wide as the 50-pixel anchor step, so neighbours meet without overlap:
      // anchors 15 and 65 give 9 to 59 and 59 to 109.
      r.caption = CRect(L - 6, T, L - 6 + kLabelWidth, T + kLabelHeight);
      // The display sits at a fixed place below the 40-pixel knob, even when
      // the knob's bitmap is missing and the knob so has no size.
      r.control = CRect(L, T + kKnobTop, L + knobWidth, T + kKnobTop + knobHeight);
      // The display ends 56 + 12 = 68 below the anchor, which leaves 12 pixels before a second row
      // at 80.
      r.display = CRect(L - 6, T + kKnobDisplayTop, L - 6 + kLabelWidth,
                        T + kKnobDisplayTop + kLabelHeight);
      break;
    case UnitKind::Fader: {
      const long w = row.place.width(), h = row.place.height();
      r.caption = CRect(L - 6, T, L - 6 + kFaderLabelWidth, T + kLabelHeight);
      const long fl = r.caption.left + 8, ft = r.caption.bottom + 2;
      // The 28 is caption and display at 12 each plus two gaps of 2, so the display ends at the
      // unit's bottom. For "Mix" (15, 15, 45, 163) the caption is (9, 15, 39, 27), the control
      // (17, 29, 31, 149) and the display (11, 151, 41, 163).
      r.control = CRect(fl, ft, fl + (w - 16), ft + (h - 28));
      r.display = CRect(fl - 6, r.control.bottom + 2, fl - 6 + kFaderLabelWidth,
                        r.control.bottom + 2 + kLabelHeight);
      break;
    }
    case UnitKind::Selector: {
      const SelectorRow* s = selectorRow(row.param);
      const long n = s ? s->segments : 1, dy = s ? s->drop : 0;
      r.caption = CRect(L - 6, T, L - 6 + kLabelWidth, T + kLabelHeight);
      // "Quality" at (15, 15) with drop 24 and two segments gives (15, 39, 53, 65).
      r.control = CRect(L, T + dy, L + kSelectorWidth, T + dy + kSegmentHeight * n);
      r.display = CRect();
      break;
    }
  }
  return r;
}
