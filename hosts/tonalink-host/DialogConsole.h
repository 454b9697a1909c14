// SPDX-License-Identifier: GPL-3.0-or-later
// Text-terminal pieces of the interactive host: raw keyboard input and
// whole-screen output, a log of what the host prints, and a character canvas
// that dialogs are drawn on.
// Thread: the host's user-interface thread.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <streambuf>
#include <string>
#include <vector>

namespace dialogconsole {

enum Key {
  kNone = 0,
  kTab = 1000,
  kBackTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kEnter,
  kEscape,
  kBackspace,
  kEof,
};

class Terminal {
 public:
  Terminal() {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
      raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    write("\x1b[?1049h\x1b[?25l");  // own screen, no cursor
  }
  ~Terminal() {
    write("\x1b[?25h\x1b[?1049l");
    if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

  void write(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Draws the lines from the top, each cut to the terminal's width and no
  // more than its height, so nothing wraps or scrolls the screen.
  void show(const std::vector<std::string>& lines) {
    std::string frame = "\x1b[H\x1b[2J";
    shownRows_ = rows();
    shownCols_ = cols();
    size_t width = static_cast<size_t>(shownCols_);
    size_t n = std::min(lines.size(), static_cast<size_t>(shownRows_));
    for (size_t i = 0; i < n; ++i) {
      frame += lines[i].substr(0, width);
      if (i + 1 < n) frame += "\r\n";
    }
    write(frame);
  }

  int rows() const {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return 24;
  }

  int cols() const {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
  }

  // The next key; kNone when the terminal changed its size since the last
  // show (the caller draws again). Ctrl-C and Ctrl-D count as the end of
  // input: a dialog is cancelled, the main screen quits.
  int readKey() {
    while (pending_ < 0) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int r = poll(&p, 1, 250);
      if (r != 0) break;  // input, its end or an error: read tells
      if (rows() != shownRows_ || cols() != shownCols_) return kNone;
    }
    int c = readByte(-1);
    if (c < 0) return kEof;
    switch (c) {
      case 3: case 4: return kEof;
      case '\t': return kTab;
      case '\r': case '\n': return kEnter;
      case 127: case 8: return kBackspace;
      case 27: break;
      default: return c;
    }
    int c2 = readByte(80);
    if (c2 < 0) return kEscape;
    if (c2 != '[' && c2 != 'O') {
      // Escape on its own, with the next key right behind it.
      pending_ = c2;
      return kEscape;
    }
    int c3 = readByte(80);
    switch (c3) {
      case 'A': return kUp;
      case 'B': return kDown;
      case 'C': return kRight;
      case 'D': return kLeft;
      case 'H': return kHome;
      case 'F': return kEnd;
      case 'Z': return kBackTab;
      default: break;
    }
    if (c3 >= '0' && c3 <= '9') {
      int c4 = readByte(80);
      while (c4 >= '0' && c4 <= '9') c4 = readByte(80);
      switch (c3) {
        case '1': case '7': return kHome;
        case '4': case '8': return kEnd;
        case '5': return kPageUp;
        case '6': return kPageDown;
        default: return kNone;
      }
    }
    return kNone;
  }

 private:
  int readByte(int timeoutMs) {
    if (pending_ >= 0) {
      int c = pending_;
      pending_ = -1;
      return c;
    }
    if (timeoutMs >= 0) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return -1;
    }
    unsigned char b = 0;
    return ::read(STDIN_FILENO, &b, 1) == 1 ? b : -1;
  }

  termios saved_{};
  bool raw_ = false;
  int pending_ = -1;  // a byte read ahead after Escape
  int shownRows_ = 0, shownCols_ = 0;
};

// Collects what the host prints, line by line, for the log pane.
class LogBuffer : public std::streambuf {
 public:
  std::deque<std::string> lines;

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    if (c == '\n') {
      push();
    } else {
      current_ += static_cast<char>(c);
    }
    return c;
  }

 private:
  void push() {
    lines.push_back(current_);
    current_.clear();
    while (lines.size() > 200) lines.pop_front();
  }
  std::string current_;
};

class Canvas {
 public:
  Canvas(int w, int h) : rows_(static_cast<size_t>(h), std::string(static_cast<size_t>(w), ' ')) {}
  void put(int x, int y, const std::string& s) {
    if (y < 0 || y >= static_cast<int>(rows_.size())) return;
    std::string& row = rows_[static_cast<size_t>(y)];
    for (size_t i = 0; i < s.size(); ++i) {
      int cx = x + static_cast<int>(i);
      if (cx >= 0 && cx < static_cast<int>(row.size())) row[static_cast<size_t>(cx)] = s[i];
    }
  }
  void box(int x, int y, int w, int h, char edge) {
    if (w < 2 || h < 2) return;
    std::string horizontal = "+" + std::string(static_cast<size_t>(w - 2), edge) + "+";
    put(x, y, horizontal);
    put(x, y + h - 1, horizontal);
    for (int r = 1; r < h - 1; ++r) {
      put(x, y + r, "|");
      put(x + w - 1, y + r, "|");
    }
  }
  void clear(int x, int y, int w, int h) {
    for (int r = 0; r < h; ++r) put(x, y + r, std::string(static_cast<size_t>(std::max(0, w)), ' '));
  }
  const std::vector<std::string>& rows() const { return rows_; }

 private:
  std::vector<std::string> rows_;
};

inline std::string fit(const std::string& s, int w) {
  if (w <= 0) return "";
  if (static_cast<int>(s.size()) <= w) return s + std::string(static_cast<size_t>(w) - s.size(), ' ');
  return s.substr(0, static_cast<size_t>(w));
}

inline std::string aligned(const std::string& s, int w, int align) {  // 0 left, 1 centre, 2 right
  if (static_cast<int>(s.size()) >= w) return s.substr(0, static_cast<size_t>(std::max(0, w)));
  int pad = w - static_cast<int>(s.size());
  int left = align == 1 ? pad / 2 : align == 2 ? pad : 0;
  return std::string(static_cast<size_t>(left), ' ') + s +
         std::string(static_cast<size_t>(pad - left), ' ');
}

// Lines of at most w characters: broken at line breaks, and where a line is
// too long after its last space that fits (a word longer than a line is
// cut), as a multi-line edit or a message box wraps.
inline std::vector<std::string> wrap(const std::string& text, int w) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
      continue;
    }
    if (w > 0 && static_cast<int>(line.size()) >= w) {
      size_t space = c == ' ' ? line.size() : line.rfind(' ');
      if (space == std::string::npos || space == 0) {
        out.push_back(line);
        line.clear();
      } else {
        out.push_back(line.substr(0, space));
        line = line.substr(std::min(line.size(), space + 1));
      }
      if (c == ' ' && line.empty()) continue;
    }
    line += c;
  }
  out.push_back(line);
  return out;
}

// Dialog units to character cells: four units across and eight down, or
// more units a cell when the dialog would not fit the terminal otherwise.
struct CellScale {
  int unitsAcross = 4;
  int unitsDown = 8;
  int col(int x) const { return x / unitsAcross; }
  int row(int y) const { return y / unitsDown; }
};

// The smallest scale (up to twice the usual units a cell) at which a dialog
// of w x h units, with its frame and `extraRows` lines below, fits in
// cols x rows cells.
inline CellScale fitDialog(int w, int h, int extraRows, int cols, int rows) {
  CellScale s;
  while (s.unitsAcross < 8 && w / s.unitsAcross + 2 > cols) ++s.unitsAcross;
  while (s.unitsDown < 16 && h / s.unitsDown + 2 + extraRows > rows) ++s.unitsDown;
  return s;
}

// Words of `items` joined by `gap` into lines of at most `width`
// characters (an item longer than that gets a line of its own).
inline std::vector<std::string> flow(const std::vector<std::string>& items, const std::string& gap,
                                     int width) {
  std::vector<std::string> out;
  std::string line;
  for (const std::string& item : items) {
    if (!line.empty() && static_cast<int>(line.size() + gap.size() + item.size()) > width) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : gap) + item;
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace dialogconsole
