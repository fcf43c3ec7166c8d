// The ncurses front end: video memory on the user's terminal, the
// terminal's keys and mouse reports into the BIOS keyboard buffer and the
// mouse driver.
//
// The terminal is taken lazily: on the first input poll, or on the first
// Present that finds something on the screen (after a short grace period,
// so a program that writes a usage text and ends leaves the terminal alone
// and its text is printed instead). Every way out hands it back: End() from
// the exit chain, atexit, the destructor, and fatal signals.
#include "host/ncurses_frontend.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/host_stdout.h"
#include "host/input_queue.h"
#include "host/key_decoder.h"
#include "host/terminal_colours.h"
#include "host/video_state.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEscTimeout = std::chrono::milliseconds(25);
// A screen that appears and is gone again within this time is not worth
// taking the terminal for (a usage text); it is printed at the end instead.
constexpr auto kTakeGrace = std::chrono::milliseconds(100);
constexpr int kCells = kScreenCells;

constexpr const char* kMouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";

// ---- Process-wide state for signal handlers ----
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
// What a fatal signal writes to hand the terminal back (no allocation, no
// curses calls in a handler).
char g_restore_bytes[512];
size_t g_restore_size = 0;
struct termios g_shell_termios;
bool g_have_shell_termios = false;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTERM, SIGHUP};

void OnResize(int) { g_resized = 1; }
void OnContinue(int) { g_continued = 1; }

void OnFatalSignal(int sig) {
  if (g_restore_size) {
    ssize_t ignored = write(STDOUT_FILENO, g_restore_bytes, g_restore_size);
    (void)ignored;
  }
  if (g_have_shell_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_shell_termios);
  signal(sig, SIG_DFL);
  raise(sig);
}

// A terminfo string with its padding ("$<5>") taken out, or "" when absent.
std::string Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// Wide curses needs a UTF-8 (or at least a multibyte) LC_CTYPE. With the
// plain C locale the terminal is almost surely UTF-8 anyway, so say so.
bool SetUpLocale() {
  setlocale(LC_CTYPE, "");
  auto utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
  if (utf8()) return true;
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (setlocale(LC_CTYPE, name) && utf8()) return true;
    }
  }
  return false;
}

class NcursesFrontEnd;
NcursesFrontEnd* g_active = nullptr;
void EndActive();

class NcursesFrontEnd final : public pc::FrontEnd {
 public:
  NcursesFrontEnd() {
    for (int c = 0; c < 256; ++c) glyphs_[c] = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(c)));
    g_active = this;
  }
  ~NcursesFrontEnd() override {
    End();
    if (g_active == this) g_active = nullptr;
  }

  int InputFd() const override {
    return (ended_ || suspended_ || input_closed_) ? -1 : STDIN_FILENO;
  }
  void PollInput() override;
  void Present() override;
  void Suspend() override;
  void Resume() override;
  void Bell() override;
  void HostOutput(std::string_view utf8) override;

  // Hands the terminal back and prints what was kept. Idempotent.
  void End();

 private:
  struct CellStyle {
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };
  struct Pointer {
    bool shown = false;
    int cell = -1;
    uint16_t screen_mask = 0, cursor_mask = 0;
    bool operator==(const Pointer&) const = default;
  };

  bool Take();
  void EnterScreen();
  void LeaveScreen();
  void SetUpStyles();
  short PairFor(int fg, int bg);
  void HandleSignals();
  void Draw(const Pointer& pointer);
  void DrawTooSmall();
  void ShowCursor(const HardwareCursor& cursor);
  void ReadInput();
  Pointer ReadPointer() const;
  void WriteOut(std::string_view text);

  Clock::time_point first_content_{};
  bool content_seen_ = false;
  bool taken_ = false, failed_ = false, suspended_ = false, ended_ = false;
  bool input_polled_ = false, input_closed_ = false;
  bool host_output_seen_ = false;
  std::string kept_output_;
  HostStdout stdout_;

  SCREEN* screen_ = nullptr;
  int colours_ = 0, pairs_ = 0;
  CellStyle colour_styles_[256], mono_styles_[256];
  wchar_t glyphs_[256];
  std::string cursor_style_;  // DECSCUSR-like "Ss" capability, "" when absent
  std::string cursor_style_reset_;
  std::string clear_screen_;  // "clear" capability, "" when absent

  // What is on the terminal now.
  bool full_redraw_ = true;
  uint8_t last_video_[kCells * 2] = {};
  uint16_t drawn_[kCells] = {};
  HardwareCursor last_cursor_;
  bool last_cursor_valid_ = false;
  Pointer last_pointer_;
  uint8_t last_mode_ = 0;
  int too_small_cols_ = -1, too_small_lines_ = -1;

  KeyDecoder decoder_;
  std::vector<DecodedInput> decoded_;
  InputQueue queue_;  // decoded, not yet in the BIOS buffer / mouse driver
  Clock::time_point last_byte_{};

  struct sigaction old_winch_{}, old_cont_{};
  struct sigaction old_fatal_[sizeof kFatalSignals / sizeof kFatalSignals[0]]{};
  bool fatal_installed_[sizeof kFatalSignals / sizeof kFatalSignals[0]] = {};
};

void RestoreTerminalAtExit() { EndActive(); }
void EndActive() {
  if (g_active) g_active->End();
}

// ---- Taking and handing back the terminal ----

bool NcursesFrontEnd::Take() {
  if (taken_) return true;
  if (failed_ || ended_ || suspended_) return false;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    failed_ = true;  // no terminal: nothing is drawn, stdin is still read as keys
    return false;
  }
  decoder_.SetUtf8(SetUpLocale());
  g_have_shell_termios = tcgetattr(STDIN_FILENO, &g_shell_termios) == 0;

  // Our SIGWINCH handler goes in first so that curses does not add its own.
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, &old_winch_);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, &old_cont_);

  const char* term = std::getenv("TERM");
  fflush(stdout);
  if (term && *term) screen_ = newterm(term, stdout, stdin);
  if (!screen_) screen_ = newterm("xterm", stdout, stdin);
  if (!screen_) {
    sigaction(SIGWINCH, &old_winch_, nullptr);
    sigaction(SIGCONT, &old_cont_, nullptr);
    std::fprintf(stderr, "Cannot use the terminal (TERM=%s): no terminal description found.\n",
                 term ? term : "");
    failed_ = true;
    return false;
  }
  set_term(screen_);
  taken_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded here, to keep every Alt and Ctrl form
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    colours_ = COLORS;
    pairs_ = COLOR_PAIRS;
  }
  SetUpStyles();
  cursor_style_ = Capability("Ss");
  cursor_style_reset_ = Capability("Se");
  clear_screen_ = Capability("clear");

  std::string restore = kMouseOff + cursor_style_reset_ + Capability("sgr0") +
                        Capability("cnorm") + Capability("rmcup");
  g_restore_size = std::min(restore.size(), sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, restore.data(), g_restore_size);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction current {};
    sigaction(kFatalSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO)) {
      struct sigaction fatal {};
      fatal.sa_handler = OnFatalSignal;
      sigemptyset(&fatal.sa_mask);
      sigaction(kFatalSignals[i], &fatal, &old_fatal_[i]);
      fatal_installed_[i] = true;
    }
  }
  pc::AddExitProc(&RestoreTerminalAtExit);
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(&EndActive);
    at_exit_registered = true;
  }
  putp(kMouseOn);
  full_redraw_ = true;
  return true;
}

// Back into curses after a child program or a stop.
void NcursesFrontEnd::EnterScreen() {
  reset_prog_mode();
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);
  putp(kMouseOn);
  last_cursor_valid_ = false;
  full_redraw_ = true;
  too_small_cols_ = too_small_lines_ = -1;
}

void NcursesFrontEnd::LeaveScreen() {
  putp(kMouseOff);
  if (!cursor_style_reset_.empty()) putp(cursor_style_reset_.c_str());
  curs_set(1);
  endwin();
  fflush(stdout);
}

void NcursesFrontEnd::End() {
  if (ended_) return;
  ended_ = true;
  if (taken_) {
    if (!suspended_) LeaveScreen();
    g_restore_size = 0;
    sigaction(SIGWINCH, &old_winch_, nullptr);
    sigaction(SIGCONT, &old_cont_, nullptr);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      if (fatal_installed_[i]) sigaction(kFatalSignals[i], &old_fatal_[i], nullptr);
    }
    pc::RemoveExitProc(&RestoreTerminalAtExit);
  }
  if (!kept_output_.empty()) {
    std::string kept;
    kept.swap(kept_output_);
    WriteOut(kept);
  }
  // A program that ended before its screen was shown leaves what it wrote
  // (up to the cursor row) on the user's terminal, as DOS would.
  if (!taken_ && !host_output_seen_ && !ScreenIsBlank()) WriteOut(ScreenTextToCursor());
  if (screen_) {
    delscreen(screen_);
    screen_ = nullptr;
  }
}

// ---- Colours and attributes ----

short NcursesFrontEnd::PairFor(int fg, int bg) {
  if (colours_ < 8) return 0;
  const int fg_count = colours_ >= 16 ? 16 : 8;
  const int pair = 1 + fg + fg_count * bg;
  if (pair >= pairs_) return 0;
  init_pair(static_cast<short>(pair), static_cast<short>(TerminalColour(fg, colours_)),
            static_cast<short>(TerminalColour(bg, colours_)));
  return static_cast<short>(pair);
}

void NcursesFrontEnd::SetUpStyles() {
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    CellStyle& s = colour_styles_[a];
    s.attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    if (colours_ >= 8) {
      s.pair = PairFor(colours_ >= 16 ? fg : (fg & 7), bg);
      if (colours_ < 16 && (fg & 8)) s.attrs |= A_BOLD;
    } else {
      if (bg != 0) s.attrs |= A_REVERSE;
      if (fg & 8) s.attrs |= A_BOLD;
    }
    // Monochrome adapter: 0x70 inverse, foreground 1 underlined, bit 3
    // bright, 0x00/0x08/0x80/0x88 invisible.
    CellStyle& m = mono_styles_[a];
    m.attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    const int invisible = (a & 0x77) == 0;
    if (invisible) {
      m.attrs |= A_INVIS;
    } else if ((a & 0x70) == 0x70 && (a & 0x07) == 0) {
      m.attrs |= A_REVERSE;
    } else if ((a & 0x07) == 1) {
      m.attrs |= A_UNDERLINE;
    }
    if (a & 0x08) m.attrs |= A_BOLD;
    m.pair = 0;
  }
}

// ---- Drawing ----

void NcursesFrontEnd::HandleSignals() {
  if (!taken_ || suspended_) return;
  if (g_continued) {
    g_continued = 0;
    EnterScreen();
  }
  if (g_resized) {
    g_resized = 0;
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    clearok(curscr, TRUE);
    full_redraw_ = true;
    last_cursor_valid_ = false;
  }
}

NcursesFrontEnd::Pointer NcursesFrontEnd::ReadPointer() const {
  Pointer p;
  if (!pc::mouse::Visible()) return p;
  uint8_t buttons = 0;
  uint16_t x = 0, y = 0;
  pc::mouse::GetStatus(buttons, x, y);
  const int col = std::min(x / 8, kScreenColumns - 1), row = std::min(y / 8, kScreenRows - 1);
  p.shown = true;
  p.cell = row * kScreenColumns + col;
  p.screen_mask = pc::mouse::ScreenMask();
  p.cursor_mask = pc::mouse::CursorMask();
  return p;
}

void NcursesFrontEnd::Present() {
  if (ended_ || suspended_ || failed_) return;
  if (!taken_) {
    // Nothing to show yet, or a screen that may be gone again at once.
    if (ScreenIsBlank()) return;
    const auto now = Clock::now();
    if (!content_seen_) {
      content_seen_ = true;
      first_content_ = now;
    }
    if (now - first_content_ < kTakeGrace) return;
    if (!Take()) return;
  }
  // The mouse driver's calls are interrupt windows, which may poll input
  // (and so see a resize): done before anything is drawn.
  const Pointer pointer = ReadPointer();
  HandleSignals();
  Draw(pointer);
}

void NcursesFrontEnd::Draw(const Pointer& pointer) {
  if (COLS < kScreenColumns || LINES < kScreenRows) {
    DrawTooSmall();
    return;
  }
  const uint8_t* video = TextCells();
  const HardwareCursor cursor = ReadHardwareCursor();
  const uint8_t mode = pc::PeekB(pc::bda::kSegment, pc::bda::kVideoMode);
  const bool cursor_same = last_cursor_valid_ && cursor.shape == last_cursor_.shape &&
                           cursor.column == last_cursor_.column && cursor.row == last_cursor_.row;
  if (!full_redraw_ && cursor_same && pointer == last_pointer_ && mode == last_mode_ &&
      std::memcmp(video, last_video_, sizeof last_video_) == 0) {
    return;  // the usual case while a program is busy: nothing changed
  }
  if (mode != last_mode_) full_redraw_ = true;
  if (full_redraw_) {
    attrset(A_NORMAL);
    erase();
  }
  const CellStyle* styles = mode == 7 ? mono_styles_ : colour_styles_;
  for (int i = 0; i < kCells; ++i) {
    auto word = static_cast<uint16_t>(video[i * 2] | (video[i * 2 + 1] << 8));
    if (pointer.shown && i == pointer.cell) {
      if (pointer.screen_mask == 0 && pointer.cursor_mask == 0) {
        // No text cursor defined: show the cell inverted.
        const uint8_t attr = static_cast<uint8_t>(word >> 8);
        word = static_cast<uint16_t>((word & 0x00FF) | (((attr << 4) & 0x70) | ((attr >> 4) & 0x07) | (attr & 0x88)) << 8);
      } else {
        word = static_cast<uint16_t>((word & pointer.screen_mask) ^ pointer.cursor_mask);
      }
    }
    if (!full_redraw_ && word == drawn_[i]) continue;
    drawn_[i] = word;
    const CellStyle& style = styles[word >> 8];
    wchar_t text[2] = {glyphs_[word & 0xFF], 0};
    cchar_t cell;
    setcchar(&cell, text, style.attrs, style.pair, nullptr);
    mvadd_wch(i / kScreenColumns, i % kScreenColumns, &cell);
  }
  std::memcpy(last_video_, video, sizeof last_video_);
  last_pointer_ = pointer;
  last_mode_ = mode;
  full_redraw_ = false;
  ShowCursor(cursor);
  wnoutrefresh(stdscr);
  doupdate();
}

void NcursesFrontEnd::ShowCursor(const HardwareCursor& cursor) {
  const bool changed = !last_cursor_valid_ || cursor.shape != last_cursor_.shape;
  last_cursor_ = cursor;
  last_cursor_valid_ = true;
  if (cursor.shape == HardwareCursor::Shape::kHidden) {
    if (changed) curs_set(0);
    return;
  }
  move(cursor.row, cursor.column);
  if (!changed) return;
  const bool block = cursor.shape == HardwareCursor::Shape::kBlock;
  if (!cursor_style_.empty()) {
    curs_set(1);
    putp(tparm(const_cast<char*>(cursor_style_.c_str()), block ? 1 : 3));  // blinking block / underline
  } else {
    curs_set(block ? 2 : 1);
  }
}

void NcursesFrontEnd::DrawTooSmall() {
  if (!full_redraw_ && too_small_cols_ == COLS && too_small_lines_ == LINES) return;
  too_small_cols_ = COLS;
  too_small_lines_ = LINES;
  full_redraw_ = true;  // everything is drawn again once it fits
  last_cursor_valid_ = false;
  attrset(A_NORMAL);
  erase();
  const std::string lines[] = {
      "Please enlarge the terminal to at least 80 x 25.",
      "It is now " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
  };
  const int top = std::max(0, LINES / 2 - 1);
  for (int i = 0; i < 2; ++i) {
    const int width = static_cast<int>(lines[i].size());
    mvaddnstr(top + i, std::max(0, (COLS - width) / 2), lines[i].c_str(), COLS);
  }
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
  full_redraw_ = true;
}

// ---- Input ----

void NcursesFrontEnd::PollInput() {
  if (ended_ || suspended_) return;
  if (!input_polled_) {
    input_polled_ = true;
    Take();
  }
  HandleSignals();
  ReadInput();
  queue_.Deliver();
}

void NcursesFrontEnd::ReadInput() {
  if (input_closed_) return;
  uint8_t buffer[4096];
  for (int reads = 0; reads < 16; ++reads) {
    int timeout_ms = 0;
    if (decoder_.Pending()) {
      // A lone ESC or a partial sequence: give the rest a moment to come.
      const auto left = kEscTimeout - (Clock::now() - last_byte_);
      timeout_ms = static_cast<int>(std::max<long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
    }
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&pfd, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (ready == 0 && decoder_.Pending() && Clock::now() - last_byte_ >= kEscTimeout) {
        decoder_.Timeout(decoded_);
      }
      break;
    }
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      input_closed_ = true;  // end of input: stop polling a descriptor that stays readable
      decoder_.Timeout(decoded_);
      break;
    }
    last_byte_ = Clock::now();
    decoder_.Feed(buffer, static_cast<size_t>(n), decoded_);
  }
  for (const DecodedInput& in : decoded_) queue_.Add(in);
  decoded_.clear();
}

// ---- Child programs, sound, text output ----

void NcursesFrontEnd::Suspend() {
  if (ended_ || suspended_) return;
  suspended_ = true;
  if (!taken_) return;
  LeaveScreen();
  // A program started on a cleared screen (the shell) gets a cleared
  // terminal too, not what earlier programs left on it.
  if (!clear_screen_.empty() && ScreenIsBlank()) {
    putp(clear_screen_.c_str());
    fflush(stdout);
  }
}

void NcursesFrontEnd::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (ended_) return;
  if (taken_) {
    const Pointer pointer = ReadPointer();
    EnterScreen();
    Draw(pointer);
  }
}

void NcursesFrontEnd::Bell() {
  if (ended_) return;
  if (taken_ && !suspended_) {
    beep();
  } else if (isatty(STDOUT_FILENO)) {
    WriteOut("\a");
  }
}

void NcursesFrontEnd::HostOutput(std::string_view utf8) {
  host_output_seen_ = true;
  if (taken_ && !suspended_ && !ended_) {
    if (kept_output_.size() < (1u << 20)) kept_output_.append(utf8);
    return;
  }
  WriteOut(utf8);
}

void NcursesFrontEnd::WriteOut(std::string_view text) { stdout_.Write(text, ended_); }

}  // namespace

std::unique_ptr<pc::FrontEnd> MakeNcursesFrontEnd() { return std::make_unique<NcursesFrontEnd>(); }

}  // namespace host
