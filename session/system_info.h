// The system information window (Alt-G, Alt-I, INFO, menu item 208).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ui/system.h"

namespace tolvan {

// The (row, text) lines the window shows for these values.
std::vector<std::pair<int, std::string>> SystemInfoLines(const ui::SystemInfo& info);

void ShowSystemInfo();

}  // namespace tolvan
