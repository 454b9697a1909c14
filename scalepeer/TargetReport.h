// SPDX-License-Identifier: GPL-3.0-or-later
// The record a Tonalink machine hands to other peer machines: ask its
// DescribeValue for query 47056 (a six-character greeting comes back when
// the machine answers peer queries), then for 47057, whose result is the
// address of this record. Little-endian. Field 0 is pointer-sized:
//
//   offset (32-bit / 64-bit build)  size      field
//   0 / 0                           4 / 8     target machine handle, 0 = unbound
//   4 / 8                           4         group: 1 global, 2 track or attribute
//   8 / 12                          4         parameter index
//   12 / 16                         4         target track (254 = all)
//   16 / 20                         64        text (empty)
//   80 / 84                         4         -1
//
// Group, index and track are written only while the binding is resolved.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kPeerQueryGreeting = 47056;
inline constexpr int kPeerQueryReport = 47057;
inline constexpr char kPeerGreeting[] = "Hi all";

struct TargetReport {
  void* target;
  std::int32_t group;
  std::int32_t paramIndex;
  std::int32_t targetTrack;
  char text[64];
  std::int32_t last;
};

static_assert(offsetof(TargetReport, group) == sizeof(void*));
static_assert(offsetof(TargetReport, text) == sizeof(void*) + 12);
static_assert(offsetof(TargetReport, last) == sizeof(void*) + 76);
