// SPDX-License-Identifier: GPL-3.0-or-later
// Text string of the dialog layer: a growable, always terminated run of
// characters that converts to a C string where the Windows calls want one.
#pragma once

#include "WinDefs.h"

#include <string>

class CString {
 public:
  CString() = default;
  CString(LPCTSTR s) : s_(s ? s : "") {}
  CString(const CString&) = default;
  CString& operator=(const CString&) = default;
  CString& operator=(LPCTSTR s) {
    s_ = s ? s : "";
    return *this;
  }

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  operator LPCTSTR() const { return s_.c_str(); }
  LPCTSTR GetString() const { return s_.c_str(); }
  char GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[static_cast<size_t>(i)] : 0; }

  CString& operator+=(LPCTSTR s) {
    s_ += s ? s : "";
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, LPCTSTR b) {
    CString r(a);
    r += b;
    return r;
  }
  bool operator==(LPCTSTR b) const { return s_ == (b ? b : ""); }
  bool operator==(const CString& b) const { return s_ == b.s_; }

  int Compare(LPCTSTR b) const;
  int CompareNoCase(LPCTSTR b) const;  // ASCII letters compare equal in either case
  int Find(LPCTSTR sub, int start = 0) const;
  CString Left(int n) const;
  CString Mid(int first, int n = -1) const;

  // printf-style formatting; the result is as long as it needs to be.
  void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));

  // A writable buffer of at least minLength characters plus the terminator;
  // ReleaseBuffer takes the text up to its first 0 (or the given length).
  LPTSTR GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string s_;
};
