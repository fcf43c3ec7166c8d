// The click bar's texts: the four faces of row 25 and the LineSettingsText
// ("speed,p,d,s,c,a") from which the bar is rebuilt.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan {

// Fields of a LineSettingsText. Speed is the digits before the first comma;
// the other fields are single characters at fixed places after it.
struct LineSettingsFields {
  uint32_t speed = 0;
  char parity = 0;     // '1'..'5'
  char data_bits = 0;  // '5'..'8'
  char stop_bits = 0;  // '1' or '2'
  char click = 0;      // '1' 'C', '2' 'Y', '3' 'N', '0' unchanged
  char advance = 0;    // 'C' = next face
};

LineSettingsFields ParseLineSettingsText(std::string_view text);
std::string MakeLineSettingsText(uint32_t speed, int parity_index, int data_bits, int stop_bits,
                                 char click, char advance);

// "│    TTY   │" ... by TerminalType 1..7 (12 characters; blanks otherwise).
std::string TerminalTypeLabel(int terminal_type);
// " Click/CR", " Click   " or nine blanks by ClickMode 'C', 'Y', 'N'.
std::string ClickLabel(char click_mode);
// Parity letter shown on face 1 for the parity field '1'..'5' (empty otherwise).
std::string ParityLetterForField(char parity_field);

struct ClickBarContent {
  int face = 1;
  std::string echo_label;      // "EC" or two blanks
  std::string terminal_label;  // 12 characters
  std::string click_label;     // 9 characters
  uint32_t speed = 0;
  std::string parity_letter;
  char data_bits = '8';
  char stop_bits = '1';
  std::string time_text;       // face 3
};

// The 80 characters (code page 437) of a face.
std::string ClickBarFaceText(const ClickBarContent& content);

}  // namespace tolvan
