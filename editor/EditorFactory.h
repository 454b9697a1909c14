// SPDX-License-Identifier: GPL-3.0-or-later
// Creates the plug-in's editor for an effect; null when it cannot be made.
// settings is what the right-click menu switches; null: no menu.
#pragma once

class AEffEditor;
class AudioEffectX;
class MusicianSettings;

AEffEditor* createStringSynthEditor(AudioEffectX* effect, MusicianSettings* settings);
