// Building and reading the click bar's texts.
#include "session/click_bar_text.h"

namespace tolvan {
namespace {

// Converts between settings values, their comma-separated text and the fixed-width strings painted
// on row 25. MakeLineSettingsText and ParseLineSettingsText must agree on field order and on one
// character per field after the speed. The label functions yield fixed-width pieces that
// ClickBarFaceText joins into a face. Nothing here keeps state; the widths matter because mouse
// clicks are matched by column.
constexpr char kBar = '\xB3';  // code page 437 vertical line

// Returns exactly width characters: short text gets blanks on the right, long text loses its end.
std::string PadTo(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  if (s.size() > width) s.resize(width);
  return s;
}

std::string WithBars(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '|') c = kBar;
  return out;
}

}  // namespace

LineSettingsFields ParseLineSettingsText(std::string_view text) {
  LineSettingsFields f;
  size_t comma = text.find(',');
  std::string_view digits = text.substr(0, comma);
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    f.speed = f.speed * 10 + static_cast<uint32_t>(c - '0');
  }
  if (comma == std::string_view::npos) return f;
  // Offsets are odd because a comma stands between fields. In "9600,1,8,1,0,N" the first comma is
  // at 4, so parity is at 5, data bits at 7 and advance at 13. A text cut short gives zero
  // characters instead of reading past its end.
  auto at = [&](size_t offset) { return comma + offset < text.size() ? text[comma + offset] : '\0'; };
  f.parity = at(1);
  f.data_bits = at(3);
  f.stop_bits = at(5);
  f.click = at(7);
  f.advance = at(9);
  return f;
}

// Parity, data bits and stop bits must each be a single digit; a second digit would shift the
// later fields away from the places the parser reads.
std::string MakeLineSettingsText(uint32_t speed, int parity_index, int data_bits, int stop_bits,
                                 char click, char advance) {
  return std::to_string(speed) + "," + std::to_string(parity_index) + "," +
         std::to_string(data_bits) + "," + std::to_string(stop_bits) + "," + click + "," +
         advance;
}

std::string TerminalTypeLabel(int terminal_type) {
  static const char* const kLabels[7] = {"|    TTY   |", "|   AVT0+  |", "|  AVT0+/F |",
                                         "|   AVT1   |", "|  AVT1/F  |", "|   ANSI   |",
                                         "| ANSI-BBS |"};
  // Blanks of the same width keep the settings after this label in their columns on face 1.
  if (terminal_type < 1 || terminal_type > 7) return std::string(12, ' ');
  return WithBars(kLabels[terminal_type - 1]);
}

std::string ClickLabel(char click_mode) {
  switch (click_mode) {
    case 'C': return " Click/CR";
    case 'Y': return " Click   ";
    default: return std::string(9, ' ');
  }
}

std::string ParityLetterForField(char parity_field) {
  switch (parity_field) {
    case '1': return "N";
    case '2': return "E";
    case '3': return "O";
    case '4': return "M";
    case '5': return "S";
    default: return "";
  }
}

std::string ClickBarFaceText(const ClickBarContent& c) {
  switch (c.face) {
    case 1: {
      // The 13 columns just hold a six-digit speed: " 115200 N-8-1" fills them, while " 9600
      // N-8-1" gets two blanks. With the 53 characters of buttons, 2 of echo and 12 of terminal
      // label this makes 80.
      std::string settings = " " + std::to_string(c.speed) + " " + c.parity_letter + "-" +
                             c.data_bits + "-" + c.stop_bits;
      return PadTo(WithBars(" MENU | DOWNLOAD | UPLOAD | EXIT | DIALER | HANG-UP |") +
                       PadTo(c.echo_label, 2) + PadTo(c.terminal_label, 12) + PadTo(settings, 13),
                   80);
    }
    case 2: {
      std::string s = WithBars(" HELP |") + PadTo(c.click_label, 9) + WithBars(" |");
      for (int m = 1; m <= 10; ++m) {
        s += m < 10 ? " M0" : " M";
        s += std::to_string(m);
        s += WithBars(" |");
      }
      return PadTo(s, 80);
    }
    case 3:
      return PadTo(
          WithBars(" HELP | INFO | READ FILE | ARCHIVE | UNARCHIVE | PRINT | SHELL |  ") +
              c.time_text,
          80);
    default: {
      std::string s = WithBars(" HELP | ");
      for (char ch = 'A'; ch <= 'Z'; ++ch) s += ch;
      s += "1234567890";
      // These characters skip WithBars so that the | among them stays a real one that can be
      // picked and sent. The face needs no padding: 8 + 26 + 10 + 32 + 4 is 80, with the closing
      // bar and CR at 78 to 80.
      s += "-_+=[]{}|\\`~!@#$%^&*():\"<>?/.,';";
      s += ' ';
      s += kBar;
      s += "CR";
      return s;
    }
  }
}

}  // namespace tolvan
