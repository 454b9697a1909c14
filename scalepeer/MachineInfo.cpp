// SPDX-License-Identifier: GPL-3.0-or-later
// The machine description and its six global parameters.
#include "ScalePeerMachine.h"

namespace {

// Describes the machine to the host: the parameter records are gathered into a pointer array,
// which kMachineInfo hands over with the machine's type, flags and menu text.
CMachineParameter const paraScale = {pt_word, "Scale", "Scale", 0, 999, 65535, MPF_STATE, 0};
CMachineParameter const paraRoot = {pt_byte, "Root", "Root", 0, 11, 255, MPF_STATE, 0};
CMachineParameter const paraLowOctave = {pt_byte, "Low octave", "Low octave", 0, 9, 255,
                                         MPF_STATE, 4};
// With the defaults 4 and 5, the value is spread over 5 - 4 + 1 = 2 octaves.
CMachineParameter const paraHighOctave = {pt_byte, "High octave", "High octave", 0, 9, 255,
                                          MPF_STATE, 5};
CMachineParameter const paraValue = {pt_word, "Peer Me!", "Peer Me! (aka value)", 0, 32768,
                                     65535, MPF_STATE, 0};
CMachineParameter const paraTargetTrack = {pt_byte, "Targ Track", "Target Track (FE = all)", 0,
                                           254, 255, MPF_STATE, 0};

// Order and widths match the fields of GlobalValues, 2 + 1 + 1 + 1 + 2 + 1 = 8 bytes; a change
// here needs the same change there and in the count 6 below.
CMachineParameter const* parameters[] = {&paraScale, &paraRoot,
                                         &paraLowOctave, &paraHighOctave, &paraValue,
                                         &paraTargetTrack};

// Holds one null because C++ allows no empty array; the count given below is 0.
CMachineAttribute const* attributes[] = {nullptr};

}  // namespace

CMachineInfo const kMachineInfo = {
    MT_GENERATOR,
    MI_VERSION,
    MIF_MONO_TO_STEREO | MIF_NO_OUTPUT | MIF_CONTROL_MACHINE,
    0,
    0,
    6,
    0,
    parameters,
    0,
    attributes,
    kMachineName,
    "Tonalink",
    "Tanglewire team (Quorix)",
    "Assign...\nChoose scale...\nAbout...",
    nullptr,
};
