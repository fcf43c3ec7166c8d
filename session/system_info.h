// The system information window (Alt-G, Alt-I, INFO, menu item 208).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/system.h"

namespace tolvan {

// The (row, text) lines the window shows for these values; lost_bytes, the
// received bytes the serial driver had to drop, adds a line when not 0.
std::vector<std::pair<int, std::string>> SystemInfoLines(const ui::SystemInfo& info, uint32_t lost_bytes);

void ShowSystemInfo();

}  // namespace tolvan
