// SPDX-License-Identifier: GPL-3.0-or-later
// Points and rectangles of the view kit. Rectangles are left, top, right,
// bottom; right and bottom are exclusive for fills, copies and hit tests.
#pragma once

struct CPoint {
  long h = 0;  // horizontal
  long v = 0;  // vertical

  CPoint() = default;
  CPoint(long x, long y) : h(x), v(y) {}
  CPoint& offset(long dx, long dy) { h += dx; v += dy; return *this; }
  bool operator==(const CPoint&) const = default;
};

struct CRect {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;

  CRect() = default;
  CRect(long l, long t, long r, long b) : left(l), top(t), right(r), bottom(b) {}

  long width() const { return right - left; }
  long height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }

  CRect& offset(long dx, long dy) {
    left += dx; right += dx; top += dy; bottom += dy;
    return *this;
  }
  // Moves the rectangle so that its top-left corner is at (x, y).
  CRect& moveTo(long x, long y) { return offset(x - left, y - top); }

  bool pointInside(const CPoint& p) const {
    return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
  }
  bool rectOverlap(const CRect& r) const {
    return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
  }
  CRect intersection(const CRect& r) const {
    CRect i(left > r.left ? left : r.left, top > r.top ? top : r.top,
            right < r.right ? right : r.right, bottom < r.bottom ? bottom : r.bottom);
    if (i.isEmpty()) i = CRect();
    return i;
  }
  CRect unite(const CRect& r) const {
    if (isEmpty()) return r;
    if (r.isEmpty()) return *this;
    return CRect(left < r.left ? left : r.left, top < r.top ? top : r.top,
                 right > r.right ? right : r.right, bottom > r.bottom ? bottom : r.bottom);
  }
  bool operator==(const CRect&) const = default;
};
