// SPDX-License-Identifier: GPL-3.0-or-later
// A reference-counted bitmap of the view kit. Created with one reference;
// remember() adds one, forget() drops one and deletes the bitmap at zero.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap {
 public:
  // Loads a bitmap resource; a missing or unreadable resource gives an
  // empty bitmap of 0 x 0.
  explicit CBitmap(long resourceId);
  // A bitmap from pixels (0xFFRRGGBB, rows top to bottom).
  CBitmap(long width, long height, const uint32_t* pixels);
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  void remember() { ++references; }
  void forget();
  long getReferences() const { return references; }

  long getWidth() const { return width; }
  long getHeight() const { return height; }
  long getResourceId() const { return resourceId; }
  bool isLoaded() const { return width > 0 && height > 0; }
  const uint32_t* getPixels() const { return pixels.data(); }
  uint32_t getPixel(long x, long y) const {
    return (x >= 0 && y >= 0 && x < width && y < height) ? pixels[y * width + x] : 0;
  }

 protected:
  virtual ~CBitmap() = default;

 private:
  long resourceId = 0;
  long width = 0;
  long height = 0;
  long references = 1;
  std::vector<uint32_t> pixels;
};
