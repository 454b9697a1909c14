// SPDX-License-Identifier: GPL-3.0-or-later
// Picture of a plug-in's editor, for --editor-png.
#pragma once

#include "vst2abi.h"

// Opens the editor of `effect` offscreen, draws it and writes it to `path` as
// a PNG. Returns 1 when the file was written; 0 on failure, with a
// zero-terminated reason of at most errorSize - 1 characters in `error`.
// Called on the tool's main thread, which stands for the host's window thread.
int writeEditorPng(AEffect* effect, const char* path, char* error, int errorSize);
