// frontend-probe: a small program on the emulated PC for trying the front
// ends by hand and in the end-to-end tests. It draws code page 437 line and
// block characters in the 16 colours, shows every key as its BIOS scan code
// and character, and the mouse state.
//   frontend-probe            interactive; "q" ends it, "s" runs a child
//                             program, "b" sounds a tone, "i" turns blinking
//                             off and on (bright backgrounds)
//   frontend-probe --print    writes a line into video memory and ends at once
//   frontend-probe --message  as interactive, and reports a message for after the end
//   --window                  in a window (the VGA font of console-data) instead of the terminal
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/cp437.h"
#include "host/ncurses_frontend.h"
#include "host/speaker_output.h"
#include "host/window_frontend.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/speaker.h"

namespace {

enum class Mode { kInteractive, kPrint, kMessage };
Mode g_mode = Mode::kInteractive;
bool g_window = false;

void Put(int column, int row, std::string_view cp437, uint8_t attr) {
  uint8_t* cell = pc::FarPtr(pc::bios::TextSegment(), static_cast<uint16_t>((row * 80 + column) * 2));
  for (char c : cp437) {
    if (column++ >= 80) break;
    *cell++ = static_cast<uint8_t>(c);
    *cell++ = attr;
  }
}

void PutUtf8(int column, int row, std::string_view utf8, uint8_t attr) {
  Put(column, row, host::Utf8ToCp437(utf8), attr);
}

void Clear() {
  for (int row = 0; row < 25; ++row) Put(0, row, std::string(80, ' '), 0x07);
}

int Body() {
  if (g_mode == Mode::kPrint) {
    Clear();
    Put(0, 0, "Usage: frontend-probe [--print | --message]", 0x07);
    pc::bios::SetCursorPos(0, 1);
    return 0;
  }
  Clear();
  PutUtf8(0, 0, "╔══════════ Front end probe ═══════════╗", 0x1F);
  PutUtf8(0, 1, "║ ░▒▓█ ☺☻♥♦ ⌂ ≡ ½ ß ─│┌┐└┘├┤┬┴┼       ║", 0x1F);
  PutUtf8(0, 2, "╚══════════════════════════════════════╝", 0x1F);
  for (int c = 0; c < 16; ++c) Put(c * 3, 3, " " + std::string(1, static_cast<char>('A' + c)) + " ", static_cast<uint8_t>(c << 4 | (15 - c) | (c == 4 ? 0x80 : 0)));
  Put(0, 24, "q ends; keys and mouse are shown above", 0x70);
  if (pc::mouse::Reset() != 0) pc::mouse::Show();
  if (g_mode == Mode::kMessage) pc::CurrentFrontEnd()->HostOutput("Cannot open serial port.\r\n");

  int history = 0;
  uint8_t last_buttons = 0xFF;
  uint16_t last_x = 0xFFFF, last_y = 0xFFFF;
  for (;;) {
    if (pc::keyboard::KeyWaiting()) {
      const uint16_t word = pc::keyboard::ReadKeyWord();
      char line[40];
      std::snprintf(line, sizeof line, "KEY %02X:%02X", word >> 8, word & 0xFF);
      ++history;
      Put(0, 4, "#" + std::to_string(history) + " " + line + "    ", 0x0F);
      Put(0, 5 + history % 16, std::string(line) + "  ", 0x0E);
      Put(0, 5 + (history + 1) % 16, std::string(12, ' '), 0x07);
      pc::bios::SetCursorPos(0, static_cast<uint8_t>(5 + history % 16));
      if ((word & 0xFF) == 'q') return 0;
      if ((word & 0xFF) == 'i') pc::bios::SetBlink(!pc::bios::BlinkEnabled());
      if ((word & 0xFF) == 'b') {  // a short tone
        pc::speaker::Sound(880);
        pc::Delay(60);
        pc::speaker::NoSound();
      }
      if ((word & 0xFF) == 's') {  // a child program on the terminal
        pc::CurrentFrontEnd()->Suspend();
        const int status = std::system("echo 'Child program runs; Enter ends it.'; read line");
        pc::CurrentFrontEnd()->Resume();
        Put(40, 23, "child status " + std::to_string(status), 0x07);
      }
      continue;
    }
    uint8_t buttons = 0;
    uint16_t x = 0, y = 0;
    pc::mouse::GetStatus(buttons, x, y);
    if (buttons != last_buttons || x != last_x || y != last_y) {
      char line[64];
      std::snprintf(line, sizeof line, "MOUSE %d,%d buttons %d   ", x / 8 + 1, y / 8 + 1, buttons);
      Put(40, 22, line, 0x0B);
      last_buttons = buttons;
      last_x = x;
      last_y = y;
    }
    pc::Idle();
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--print") == 0) {
      g_mode = Mode::kPrint;
    } else if (std::strcmp(argv[i], "--message") == 0) {
      g_mode = Mode::kMessage;
    } else if (std::strcmp(argv[i], "--window") == 0) {
      g_window = true;
    } else {
      std::fprintf(stderr, "usage: frontend-probe [--print | --message] [--window]\n");
      return 2;
    }
  }
  static std::unique_ptr<pc::FrontEnd> front_end;
  if (g_window) {
    host::WindowOptions options;
    std::string error;
    if (!host::LoadPsfFont(host::kDefaultFontPath, options.font, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    options.title = "Front end probe";
    front_end = host::WindowFrontEnd::Open(options, error);
    if (!front_end) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
  } else {
    front_end = host::MakeNcursesFrontEnd();
  }
  pc::MachineConfig config;
  config.speaker = std::make_unique<host::BellSink>(front_end.get());  // tones ring the bell (a window flashes)
  pc::Boot(std::move(config), front_end.get());
  pc::RunProgram(&Body);
}
