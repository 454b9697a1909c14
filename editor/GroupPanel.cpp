// SPDX-License-Identifier: GPL-3.0-or-later
#include "GroupPanel.h"

#include <cstdio>
#include <memory>

// Renders a rounded, titled panel once in the constructor and afterwards only copies it, with the
// child views drawn on top. draw() repaints the whole group, by way of the container's offscreen
// image when that is in use, and drawRect() repaints just a damaged part. Children are placed in
// the panel's own coordinates, so drawing straight to a context first moves its offset by the
// panel's top left and puts it back afterwards.
GroupPanel::GroupPanel(const CRect& r, CFrame* frame, const CColor& panel, const CColor& face,
                       const CColor& border, long cornerRadius, const char* text,
                       const CColor& titleCol)
    : CViewContainer(r, frame),
      faceColour(face),
      borderColour(border),
      panelColour(panel),
      titleColour(titleCol),
      cornerDiameter(2 * cornerRadius) {
  std::snprintf(title, sizeof title, "%s", text ? text : "");
  setBackgroundColor(panelColour);
  renderPanel(frame);
}

GroupPanel::~GroupPanel() {
  delete panelImage;
  panelImage = nullptr;
}

// Paints back to front: the square-cornered body, then the four corner pieces over its corners,
// then the title tab. The corner image keeps the panel colour outside its disc, and that is what
// makes the body look rounded.
void GroupPanel::renderPanel(CFrame* frame) {
  const long W = size.width(), H = size.height();
  const long D = cornerDiameter, R = D / 2;
  // Owned here until it is whole: a failure below (out of memory) must not
  // leave it to a destructor that a constructor's exception never runs.
  std::unique_ptr<COffscreenContext> image(new COffscreenContext(frame, W, H, panelColour));
  image->setFillColor(panelColour);
  image->fillRect(CRect(0, 0, W - 1, H - 1));

  // A disc with a two-pixel ring, cut into the four corners below.
  COffscreenContext corner(frame, D + 1, D + 1, panelColour);
  corner.setFrameColor(borderColour);
  corner.setFillColor(borderColour);
  corner.fillEllipse(CRect(0, 0, D, D));
  corner.setFillColor(faceColour);
  corner.fillEllipse(CRect(2, 2, D - 2, D - 2));

  // The body starts 7 pixels down, leaving room for the title tab.
  image->setFillColor(borderColour);
  image->fillRect(CRect(0, 7, W - 1, H - 1));
  image->setFillColor(faceColour);
  // The inset of 2 on each side leaves the border colour showing as the ring.
  image->fillRect(CRect(2, 9, W - 3, H - 3));

  corner.copyFrom(image.get(), CRect(0, 7, R, R + 7), CPoint(0, 0));
  // The right and lower quarters start at R + 1, skipping the disc's middle line: with D = 28 the
  // pieces cover 0 to 13 and 15 to 28.
  corner.copyFrom(image.get(), CRect(W - R, 7, W, R + 7), CPoint(R + 1, 0));
  corner.copyFrom(image.get(), CRect(0, H - R, R, H), CPoint(0, R + 1));
  corner.copyFrom(image.get(), CRect(W - R, H - R, W, H), CPoint(R + 1, R + 1));

  // Title tab, opened into the face across the border line.
  image->setFont(kNormalFontSmall);
  image->setFontColor(titleColour);
  image->setFillColor(borderColour);
  image->fillRect(CRect(18, 0, 73, 14));
  image->setFillColor(faceColour);
  image->fillRect(CRect(20, 2, 71, 13));
  image->fillRect(CRect(18, 8, 73, 14));
  image->drawString(title, CRect(23, 1, 68, 13), false, kCenterText);
  // The old image goes only once the new one is complete, so a failure above leaves panelImage as
  // it was.
  delete panelImage;
  panelImage = image.release();
}

void GroupPanel::draw(CDrawContext* context) {
  const CRect whole(0, 0, size.width(), size.height());
  COffscreenContext* target = drawInOffscreen ? getOffscreen() : nullptr;
  if (target) {
    // The offscreen target has its origin at the panel's corner, so this way needs no offset; the
    // position in the parent comes in with the last copy.
    panelImage->copyFrom(target, whole, backgroundOffset);
    drawChildren(target);
    target->copyFrom(context, size, CPoint(0, 0));
  } else {
    const CPoint saved = context->getOffset();
    context->setOffset(CPoint(saved.h + size.left, saved.v + size.top));
    panelImage->copyFrom(context, whole, backgroundOffset);
    drawChildren(context);
    context->setOffset(saved);
  }
  setDirty(false);
}

void GroupPanel::drawRect(CDrawContext* context, const CRect& update) {
  CRect area = update.intersection(size);
  if (area.isEmpty()) return;
  // From parent to panel coordinates: for a group at (140, 10), the area (150, 20, 200, 50)
  // becomes (10, 10, 60, 40).
  area.offset(-size.left, -size.top);
  const CPoint saved = context->getOffset();
  context->setOffset(CPoint(saved.h + size.left, saved.v + size.top));
  context->setClipRect(area);
  // The source point moves along with the area, so the part copied lines up with what a full draw
  // puts there.
  panelImage->copyFrom(context, area,
                       CPoint(area.left + backgroundOffset.h, area.top + backgroundOffset.v));
  for (CView* child : children)
    if (child->getViewSize().rectOverlap(area)) child->drawRect(context, area);
  context->resetClipRect();
  context->setOffset(saved);
}
