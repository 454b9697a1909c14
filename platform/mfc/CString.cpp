// SPDX-License-Identifier: GPL-3.0-or-later
#include "CString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Takes an unsigned char so that bytes above 0x7F stay positive; they are returned unchanged.
int lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
}  // namespace

int CString::Compare(LPCTSTR b) const { return std::strcmp(s_.c_str(), b ? b : ""); }

int CString::CompareNoCase(LPCTSTR b) const {
  const char* a = s_.c_str();
  if (!b) b = "";
  for (size_t i = 0;; ++i) {
    int ca = lower(static_cast<unsigned char>(a[i]));
    int cb = lower(static_cast<unsigned char>(b[i]));
    // Stops at the first difference or at the shared terminator. "abc" against "AB" gives 'c' - 0
    // = 99.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int CString::Find(LPCTSTR sub, int start) const {
  // A start equal to the length is allowed, so an empty sub is found at 3 in "abc".
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int n) const {
  if (n < 0) n = 0;
  return CString(s_.substr(0, static_cast<size_t>(n)).c_str());
}

CString CString::Mid(int first, int n) const {
  if (first < 0) first = 0;
  if (first >= GetLength()) return CString();
  // A negative n means the rest of the string; Mid(1, 2) of "abcd" is "bc".
  size_t count = n < 0 ? std::string::npos : static_cast<size_t>(n);
  return CString(s_.substr(static_cast<size_t>(first), count).c_str());
}

void CString::Format(LPCTSTR format, ...) {
  if (!format) {
    s_.clear();
    return;
  }
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and leaves args for the real pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
  } else {
    // Formatting into a separate string keeps arguments that point into this one valid until the
    // end. The extra character holds the terminator and is cut off afterwards.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    s_ = std::move(out);
  }
  va_end(args);
}

LPTSTR CString::GetBuffer(int minLength) {
  size_t want = minLength > 0 ? static_cast<size_t>(minLength) : 0;
  // Only grows; a longer text keeps its length.
  if (s_.size() < want) s_.resize(want, '\0');
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  size_t n = newLength < 0 ? std::strlen(s_.c_str()) : static_cast<size_t>(newLength);
  // Only shrinks; a newLength beyond the current size changes nothing.
  if (n < s_.size()) s_.resize(n);
}
