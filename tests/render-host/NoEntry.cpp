// SPDX-License-Identifier: GPL-3.0-or-later
// A loadable library that is no plug-in: it exports neither entry name.
#ifdef _WIN32
#define TW_NO_ENTRY_EXPORT extern "C" __declspec(dllexport)
#else
#define TW_NO_ENTRY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TW_NO_ENTRY_EXPORT int twNotAPlugin() { return 1; }
