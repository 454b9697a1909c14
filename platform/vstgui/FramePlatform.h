// SPDX-License-Identifier: GPL-3.0-or-later
// Creates the window system side of a frame: a child window of the given
// parent. Returns null when no window can be made (the frame stays
// headless).
#pragma once

class CFrame;
class CFramePlatform;

CFramePlatform* createFramePlatform(CFrame* frame, void* parentWindow);
