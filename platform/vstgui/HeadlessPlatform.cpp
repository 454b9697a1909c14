// Builds without a window system: every frame is headless.
#include "FramePlatform.h"

CFramePlatform* createFramePlatform(CFrame*, void*) { return nullptr; }
