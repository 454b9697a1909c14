// SPDX-License-Identifier: GPL-3.0-or-later
// Creates the plug-in's editor for an effect; null when it cannot be made.
#pragma once

class AEffEditor;
class AudioEffectX;

AEffEditor* createStringSynthEditor(AudioEffectX* effect);
