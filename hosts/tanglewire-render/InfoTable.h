// SPDX-License-Identifier: GPL-3.0-or-later
// The --info report: identity, pins, parameters and programs, as aligned tables.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace twr {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header) : header_(std::move(header)) {}
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  // Columns two blanks apart, each as wide as its widest cell; the last
  // column is not padded.
  std::string render(const std::string& indent = "  ") const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

std::string infoReport(const PluginHost& host, const std::string& path);

}  // namespace twr
