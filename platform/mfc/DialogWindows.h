// SPDX-License-Identifier: GPL-3.0-or-later
// Headless window objects behind HWND handles: the dialog window and its
// controls (button, static, edit, list box, combo box). They keep the state a
// real control keeps (text, items, selection, focus) and answer the window
// messages the dialog layer and its users send. Nothing is drawn here; drivers
// read the state and draw it themselves.
// Thread: the user-interface thread only.
#pragma once

#include "WinDefs.h"

#include <memory>
#include <string>
#include <vector>

namespace twmfc {

enum class WindowKind { Dialog, Button, Static, Edit, ListBox, ComboBox };

// Position and size in dialog units.
struct Rect {
  int x = 0, y = 0, cx = 0, cy = 0;
};

// Receives the messages a window does not handle itself (a dialog's
// WM_COMMAND notifications); the CWnd attached to the dialog implements it.
class MessageSink {
 public:
  virtual LRESULT windowMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~MessageSink() = default;
};

class Window : public TwWindow {
 public:
  Window(WindowKind kind, int id, DWORD style, const Rect& rect, std::string text);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() override;

  HWND handle() { return this; }
  // The dialog-layer window behind a handle, or null for other windows.
  static Window* fromHandle(HWND h) { return dynamic_cast<Window*>(h); }

  WindowKind kind() const { return kind_; }
  int id() const { return id_; }
  DWORD style() const { return style_; }
  const Rect& rect() const { return rect_; }
  const std::string& text() const { return text_; }
  Window* parent() const { return parent_; }
  bool enabled() const { return (style_ & WS_DISABLED) == 0; }
  bool visible() const { return (style_ & WS_VISIBLE) != 0; }
  bool tabStop() const { return (style_ & WS_TABSTOP) != 0; }

  Window* addChild(std::unique_ptr<Window> child);
  const std::vector<std::unique_ptr<Window>>& children() const { return children_; }
  Window* child(int id) const;

  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  TwWindow* dialogItem(int id) override { return child(id); }

 protected:
  // Sends WM_COMMAND with this control's id and the code to the parent.
  void notifyParent(WORD code);
  void setTextQuietly(std::string text) { text_ = std::move(text); }

 private:
  WindowKind kind_;
  int id_;
  DWORD style_;
  Rect rect_;
  std::string text_;
  Window* parent_ = nullptr;
  std::vector<std::unique_ptr<Window>> children_;
};

class ButtonWindow : public Window {
 public:
  ButtonWindow(int id, DWORD style, const Rect& rect, std::string text);
  bool isDefault() const { return (style() & 0xF) == BS_DEFPUSHBUTTON; }
  // A click by the user: BN_CLICKED to the parent.
  void click();
};

class StaticWindow : public Window {
 public:
  StaticWindow(int id, DWORD style, const Rect& rect, std::string text);
};

class EditWindow : public Window {
 public:
  EditWindow(int id, DWORD style, const Rect& rect, std::string text);
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool multiLine() const { return (style() & ES_MULTILINE) != 0; }
  bool readOnly() const { return readOnly_; }
  // Typing by the user: each change is followed by EN_CHANGE. A read-only
  // edit ignores typing; text past the limit is dropped.
  bool type(const std::string& s);
  bool backspace();

 private:
  bool readOnly_;
  size_t limit_ = 32767;
};

// The items of a list box or of a combo box's list.
class ItemList {
 public:
  struct Item {
    std::string text;
    LPARAM data = 0;
  };

  explicit ItemList(bool sorted) : sorted_(sorted) {}
  int count() const { return static_cast<int>(items_.size()); }
  const Item* at(int index) const;
  Item* at(int index);
  int add(const char* text);
  int insert(int index, const char* text);
  bool remove(int index);
  void clear() { items_.clear(); }
  // Case-insensitive search from the item after `start` (-1: from the first),
  // wrapping round; prefix match unless `exact`. -1 when nothing matches.
  int find(int start, const char* text, bool exact) const;

 private:
  bool sorted_;
  std::vector<Item> items_;
};

class ListBoxWindow : public Window {
 public:
  ListBoxWindow(int id, DWORD style, const Rect& rect);
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const ItemList& items() const { return items_; }
  int selection() const { return sel_; }
  int topIndex() const { return top_; }
  // Selection by the user (click or arrow key): LBN_SELCHANGE to the parent
  // when the list box notifies and the selection changed.
  bool select(int index);

 private:
  ItemList items_;
  int sel_ = -1;
  int top_ = 0;
};

class ComboBoxWindow : public Window {
 public:
  ComboBoxWindow(int id, DWORD style, const Rect& rect);
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const ItemList& items() const { return items_; }
  int selection() const { return sel_; }
  bool dropDownList() const { return (style() & 3) == CBS_DROPDOWNLIST; }
  bool dropped() const { return dropped_; }
  void setDropped(bool d) { dropped_ = d; }
  // Selection by the user: CBN_SELCHANGE to the parent when it changed.
  bool select(int index);

 private:
  void selectQuietly(int index);
  ItemList items_;
  int sel_ = -1;
  bool dropped_ = false;
};

class DialogWindow : public Window {
 public:
  DialogWindow(int templateId, DWORD style, const Rect& rect, std::string caption,
               std::string fontName, int fontSize);
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int templateId() const { return templateId_; }
  const std::string& fontName() const { return fontName_; }
  int fontSize() const { return fontSize_; }
  void setSink(MessageSink* sink) { sink_ = sink; }

  Window* focus() const { return focus_; }
  void setFocus(Window* w);
  // Moves the focus to the next (or previous) enabled, visible tab stop.
  void nextFocus(bool backwards);
  Window* defaultButton() const;

  void end(int result);
  bool ended() const { return ended_; }
  int result() const { return result_; }

 private:
  int templateId_;
  std::string fontName_;
  int fontSize_;
  MessageSink* sink_ = nullptr;
  Window* focus_ = nullptr;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace twmfc
