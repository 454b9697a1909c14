// SPDX-License-Identifier: GPL-3.0-or-later
// The container of one editor group: a rounded panel with a two-pixel
// border ring, a face and a title tab at the top left. The panel is
// rendered once into an image of the group's size; each full draw copies
// that image and draws the children over it.
#pragma once

#include "CFrame.h"
#include "CViewContainer.h"

class GroupPanel : public CViewContainer {
 public:
  GroupPanel(const CRect& size, CFrame* frame, const CColor& panelColour,
             const CColor& faceColour, const CColor& borderColour, long cornerRadius,
             const char* title, const CColor& titleColour);
  ~GroupPanel() override;

  void draw(CDrawContext* context) override;
  // Region repaint: the panel image under the damaged part, then the
  // children that overlap it.
  void drawRect(CDrawContext* context, const CRect& update) override;

  const char* getTitle() const { return title; }
  const COffscreenContext* getPanelImage() const { return panelImage; }

 private:
  void renderPanel(CFrame* frame);

  CColor faceColour;
  CColor borderColour;
  CColor panelColour;
  CColor titleColour;
  COffscreenContext* panelImage = nullptr;
  long cornerDiameter;
  char title[80];
};
