// SPDX-License-Identifier: GPL-3.0-or-later
#include "CBitmap.h"

#include "BmpCodec.h"
#include "ResourceTable.h"

// Fills a bitmap from a decoded resource or from copied pixels, and deletes it when its last
// reference is dropped.
CBitmap::CBitmap(long id) : resourceId(id) {
  if (const BitmapResource* r = findBitmapResource(id))
    decodeBmp(r->data, r->size, pixels, width, height);
}

CBitmap::CBitmap(long w, long h, const uint32_t* data) {
  // Bad input leaves 0 x 0.
  if (w <= 0 || h <= 0 || !data) return;
  width = w;
  height = h;
  pixels.assign(data, data + w * h);
}

void CBitmap::forget() {
  if (--references <= 0) delete this;
}
