// The click bar on row 25: drawing a face from a LineSettingsText, the
// refresh command, and the mouse rules the terminal loop runs on every pass.
#pragma once
#include <string>
#include <string_view>

namespace tolvan {

// Applies the text (speed, parity, data, stop, click mode, advance) to the
// terminal state and draws the current face when the status bar is on.
void DrawClickBar(std::string_view line_settings_text);
// The text for the current settings with click field 0 and the given advance.
std::string CurrentLineSettingsText(char advance);
// Alt-C: clear the screen and redraw the bar.
void RefreshScreen();
// The face's clock, written on every pass while face 3 is shown.
void UpdateClickBarClock();

// The mouse rules for this pass's snapshot (TerminalState). Returns true
// when a rule ran (the loop then does not go idle).
bool RunMouseRules();

}  // namespace tolvan
