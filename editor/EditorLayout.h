// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's layout as data: the six groups in the order they are built,
// and one row per parameter unit (caption, control, value display) in the
// order each group builds them. Rectangles follow from the anchors by the
// rules of each unit kind.
#pragma once

#include "CGeometry.h"

enum class UnitKind { Knob, Fader, Selector };

struct GroupRow {
  const char* title;
  CRect rect;  // frame coordinates
};

struct UnitRow {
  int group;  // index into kGroupRows
  int param;  // parameter index, the control's tag
  const char* caption;
  UnitKind kind;
  // Knob and selector: the anchor (L, T). Fader: the unit rectangle.
  CRect place;
};

struct SelectorRow {
  int param;
  long drop;  // dy: the selector's top below the anchor
  int segments;
  const char* texts[3];  // top to bottom; same text selected and not
};

constexpr int kNumGroups = 6;
constexpr int kNumUnits = 38;
constexpr int kNumSelectors = 3;
extern const GroupRow kGroupRows[kNumGroups];
extern const UnitRow kUnitRows[kNumUnits];
extern const SelectorRow kSelectorRows[kNumSelectors];

// Sizes the rules use.
constexpr long kLabelWidth = 50;
constexpr long kLabelHeight = 12;
constexpr long kFaderLabelWidth = 30;
constexpr long kSelectorWidth = 38;
constexpr long kSegmentHeight = 13;
constexpr long kKnobHandleInset = 8;
constexpr long kKnobTop = 14;         // knob below its anchor
constexpr long kKnobDisplayTop = 56;  // value display below the anchor
constexpr long kCornerRadius = 14;

// Rectangles of one unit in its group's coordinates; display is empty for
// selectors. knobSize is the knob background bitmap's size.
struct UnitRects {
  CRect caption;
  CRect control;
  CRect display;
};
UnitRects unitRects(const UnitRow& row, long knobWidth, long knobHeight);
const SelectorRow* selectorRow(int param);
