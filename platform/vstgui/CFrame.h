// SPDX-License-Identifier: GPL-3.0-or-later
// The top view of the kit: it holds the editor's views, a back buffer of
// its size that stands for the window's pixels, the input state (pointer,
// buttons, modifiers), the focus view, and the links to the editor (edit
// gestures, knob mode) and to the window system (events, presentation).
// Threads: all of it runs on the window thread.
#pragma once

#include <cstdint>

#include "CViewContainer.h"

// The editor side of a frame.
class CFrameHost {
 public:
  virtual ~CFrameHost() = default;
  virtual void beginEdit(long tag) = 0;
  virtual void endEdit(long tag) = 0;
  virtual long getKnobMode() const = 0;
  // Lets the host do pending work during a modal mouse loop.
  virtual void doIdleStuff() {}
  // A right click (frame coordinates) before the views see it; true when
  // the editor took it (to open a menu), and the views then never see it.
  virtual bool onContextClick(const CPoint& /*where*/) { return false; }
};

// The window system side of a frame. Without one the frame is headless:
// it draws into its back buffer only.
class CFramePlatform {
 public:
  virtual ~CFramePlatform() = default;
  // Reads pending input and feeds it to the frame (window thread).
  virtual void pumpEvents() = 0;
  // Shows the part of the back buffer that changed.
  virtual void present(const CRect& area) = 0;
  // The window system's handle of the frame's own window (an X11 window id,
  // an HWND on Windows).
  virtual uintptr_t nativeWindow() const { return 0; }
};

// Knob modes a host may ask for.
enum CKnobMode : long { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class CFrame : public CViewContainer {
 public:
  // parentWindow is the window system's handle of the host's window, or
  // null for a headless frame; editor may be null.
  CFrame(const CRect& size, void* parentWindow, CFrameHost* editor);
  ~CFrame() override;

  // Whole-frame drawing: background bitmap, then every child.
  void draw(CDrawContext* context) override;
  // Redraws every child that is dirty into the back buffer and presents
  // what changed (window thread).
  void idle();
  // Full draw into the back buffer.
  void drawAll();
  // Region repaint of the back buffer (after the window was uncovered).
  void redrawRect(const CRect& area);
  COffscreenContext* getBackBuffer() { return backBuffer; }
  // Full draw, then the back buffer as a PNG.
  bool writePng(const char* path);

  // Input, in frame coordinates, from the window system or a script.
  void setInputState(const CPoint& where, long buttons);
  long getCurrentMouseButtons() const { return currentButtons; }
  const CPoint& getCurrentMouseLocation() const { return currentWhere; }
  void onMouseDown(const CPoint& where, long buttons);
  void onMouseMoved(const CPoint& where, long buttons) { setInputState(where, buttons); }
  void onMouseUp(const CPoint& where, long buttons) { setInputState(where, buttons); }
  bool onWheelEvent(const CPoint& where, float distance, long buttons);
  long onKeyEvent(CKeyCode key);
  bool onDropEvent(void** items, long count, long type, const CPoint& where);

  void setFocusView(CView* view) { focusView = view; }
  CView* getFocusView() const { return focusView; }
  // Called by containers before a view goes away.
  void onViewRemoved(CView* view);

  // A modal view (a menu) goes on top of every view and gets every click,
  // key and wheel turn until it ends; the frame takes ownership. An open
  // modal view is replaced.
  void beginModal(CView* view);
  // Ends the modal view. Safe from the view's own handlers: it is removed
  // once the event is done (or at the next idle).
  void endModal();
  CView* getModalView() const { return modalEnding ? nullptr : modalView; }

  void beginEdit(long tag);
  void endEdit(long tag);
  long getKnobMode() const;
  // Pumps pending input, presents the back buffer and lets the host idle;
  // the body of every modal mouse loop.
  void doIdleStuff();

  // Takes ownership of the window system side.
  void setPlatform(CFramePlatform* platform);
  CFramePlatform* getPlatform() const { return platform; }
  void* getParentWindow() const { return parentWindow; }
  CFrameHost* getEditor() const { return editor; }
  // Marks part of the back buffer as changed, to be presented.
  void invalidate(const CRect& area) { damage = damage.unite(area); }

 private:
  void present();
  // Removes a modal view that has ended, once no handler of it runs.
  void finishModal();

  void* parentWindow;
  CFrameHost* editor;
  CFramePlatform* platform = nullptr;
  COffscreenContext* backBuffer;
  CView* focusView = nullptr;
  CView* modalView = nullptr;
  bool modalEnding = false;
  bool inModalEvent = false;
  std::vector<CView*> retired;  // replaced while one of their handlers ran
  CPoint currentWhere;
  long currentButtons = 0;
  CRect damage;
};
