// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 build's identity and port layout, shared by the plug-in, its
// editor, the Turtle generator and the hosts' tests.
#pragma once

#include "SynthEngine.h"

#define TW_LV2_URI "http://tanglewire-audio.example/plugins/tanglewire"
#define TW_LV2_UI_URI TW_LV2_URI "#editor"
#define TW_LV2_PRESET_PREFIX TW_LV2_URI "/presets/"
// State properties: the bank (the VST 2.x bank chunk, as an atom:Chunk) and
// the current program (an atom:Int).
#define TW_LV2_STATE_BANK TW_LV2_URI "#bank"
#define TW_LV2_STATE_PROGRAM TW_LV2_URI "#currentProgram"
// The musician's settings (sustain pedal, tuning) while any is on: the
// block the VST 2.x bank chunk carries after the bank, as an atom:Chunk.
#define TW_LV2_STATE_MUSICIAN TW_LV2_URI "#musician"
// Parameters a host shows and sets with patch:Set messages on the MIDI
// input: the Scala scale file to load (an atom:Path; its keyboard mapping
// of the same name beside it is loaded too) and the sustain pedal switch
// (an atom:Bool).
#define TW_LV2_PARAM_SCALA_FILE TW_LV2_URI "#scalaFile"
#define TW_LV2_PARAM_SUSTAIN TW_LV2_URI "#sustainPedal"

// Ports 0..37 are the parameters in the order of their indices, then the
// MIDI input and the two audio outputs.
constexpr unsigned kLv2PortMidiIn = kNumParams;
constexpr unsigned kLv2PortOutLeft = kNumParams + 1;
constexpr unsigned kLv2PortOutRight = kNumParams + 2;
constexpr unsigned kLv2NumPorts = kNumParams + 3;
