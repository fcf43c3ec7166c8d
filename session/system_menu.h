// The pull-down system menu (Alt-M, MENU on the click bar).
#pragma once
#include <string>
#include <vector>

namespace tolvan {

// The menu's lines: label, '"', help line, '"', id (pull-downs without an id
// have no closing quote).
const std::vector<std::string>& SystemMenuLines();

// Runs the menu until Escape, an exit or a dialing directory visit.
void SystemMenu();

}  // namespace tolvan
