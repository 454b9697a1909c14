// SPDX-License-Identifier: GPL-3.0-or-later
// The few Windows services the machine library uses: module file names,
// full path names, message boxes, debugger output and messages to dialog
// controls. On Linux they keep the Windows meaning (Posix.cpp), built as a
// shared library (libtw_win.so) so that a host and every machine library it
// loads share one message-box sink and one host program folder, as they
// share the system's user interface on Windows. On Windows they are the
// system's own calls (Win32.cpp), linked into each module, and the host side
// watches the real message boxes and debugger output of the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#define TW_WIN_API
#else
#define TW_WIN_API __attribute__((visibility("default")))
#endif

typedef unsigned int UINT;
typedef unsigned int DWORD;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef const void* HMODULE;  // any address inside the module; null = host program

class TwWindow;
typedef TwWindow* HWND;

// Longest path, including its terminating 0, that the path calls hand out.
inline constexpr DWORD MAX_PATH = 260;

// Message box types (button set | icon | modality) and results.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The file name of a module. hModule null: the host program's executable
// (on Linux see twSetHostProgramDir); otherwise the module that contains
// that address. Copies at most nSize - 1 characters and a 0;
// returns the length copied, nSize when the name was cut, 0 on failure.
TW_WIN_API DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize);

// Makes lpFileName absolute (relative names start at the working folder) and
// removes "." and ".." parts and doubled separators, without touching the
// file system (on Windows: the system's call, with its drive letters and
// backslashes). Returns the length written; when the buffer is too small,
// writes nothing and returns the size needed including the 0; 0 on failure.
// *lpFilePart, if given, points at the file-name part in the result (null
// when the result ends with a separator).
TW_WIN_API DWORD GetFullPathNameA(const char* lpFileName, DWORD nBufferLength,
                                  char* lpBuffer, char** lpFilePart);

// Shows a message box and waits for its answer. On Linux, without a sink
// installed the box is written to standard error (caption, icon, text) and
// answered with IDOK (IDYES for yes/no boxes). On Windows it is the real
// box, which waits for a person unless a sink is watching the thread.
TW_WIN_API int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption,
                           UINT uType);

// Debugger output: on Linux to the debug sink if one is installed, else
// nowhere; on Windows the system's call (a debugger gets it, and the debug
// sink once one was installed in the process).
TW_WIN_API void OutputDebugStringA(const char* lpOutputString);

// ---- Host side (no Windows counterpart) ----

// Folder that stands for the host program's folder. Empty: the folder named
// by the environment variable TW_PROGRAM_DIR if set, else the folder of the
// running executable. Linux only: on Windows the host program's folder is
// always the executable's own; false there.
TW_WIN_API bool twSetHostProgramDir(const std::string& dir);

// A sink answers each message box in place of a person. On Windows the box
// is the real one: a hook on the thread that installs the sink reads the
// box's caption, text, icon, buttons and modality from its window, hands
// them to the sink and closes the box with the sink's answer; other threads
// that may show boxes call twWatchMessageBoxes themselves.
typedef int (*TwMessageBoxSink)(void* context, const char* text,
                                const char* caption, UINT type);
typedef void (*TwDebugSink)(void* context, const char* text);
// Null restores the default.
TW_WIN_API void twSetMessageBoxSink(TwMessageBoxSink sink, void* context);
TW_WIN_API void twSetDebugSink(TwDebugSink sink, void* context);
// Windows: the message boxes of the calling thread go to the sink too, until
// the thread ends (nothing to do on Linux).
TW_WIN_API void twWatchMessageBoxes();

struct TwMessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type = 0;
  bool hasOwner = false;
};
// Every message box and debug line is also recorded (the last 1000 of
// each), so tests can check what the user was shown.
TW_WIN_API std::vector<TwMessageBoxRecord> twTakeMessageBoxes();
TW_WIN_API std::vector<std::string> twTakeDebugOutput();

// Name of the icon part of a message box type ("error", "warning", ...,
// "" for none).
TW_WIN_API const char* twIconName(UINT type);

#include "Window.h"
