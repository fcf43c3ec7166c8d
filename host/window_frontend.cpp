// The window front end (SDL2 on X11 or Wayland).
//
// Waiting costs nothing: the machine polls one descriptor, an epoll set of
// the display connection, a timer (the next blink or cursor change, or a
// picture held back by the 60-a-second limit) and an event counter that is
// raised when SDL already holds events the display connection will not
// announce again. Only cells whose look changed are painted and sent.
//
// The window is opened hidden at start (so a missing display is known
// before anything runs) and shown on the first input poll or when the
// screen has held something for a moment; a program that only prints its
// usage text and ends never shows it, and its text is printed instead.
#include "host/window_frontend.h"

#include <SDL.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/host_stdout.h"
#include "host/input_queue.h"
#include "host/machine_config.h"
#include "host/sdl_library.h"
#include "host/terminal_colours.h"
#include "host/vga_text_painter.h"
#include "host/video_state.h"
#include "host/window_display.h"
#include "host/window_keys.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"

namespace host {
namespace {

constexpr uint64_t kFrameGapNs = 1000000000 / 60;      // at most 60 pictures a second
constexpr uint64_t kTakeGraceNs = 100000000;           // a screen gone within this is a usage text
constexpr uint64_t kFlashNs = 120000000;
constexpr uint64_t kNoDisplayFdTickNs = 20000000;      // input polling where SDL gives no descriptor
constexpr size_t kInputLimit = 1 << 16;                // room for a pasted text
constexpr int kMaxWheelSteps = 3;
// Where a parent's window stands, for a child program's window:
// "x,y,width,height,fullscreen".
constexpr const char* kPlaceVariable = "TOLVAN_WINDOW";

uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

struct Place {
  bool known = false, fullscreen = false;
  int x = 0, y = 0, w = 0, h = 0;
};

Place PlaceFromEnvironment() {
  Place p;
  const char* text = std::getenv(kPlaceVariable);
  int full = 0;
  if (text != nullptr && std::sscanf(text, "%d,%d,%d,%d,%d", &p.x, &p.y, &p.w, &p.h, &full) == 5 &&
      p.w > 0 && p.h > 0 && p.w < 100000 && p.h < 100000) {
    p.known = true;
    p.fullscreen = full != 0;
  }
  unsetenv(kPlaceVariable);  // it was meant for this program only
  return p;
}

// What the window says while a child program other than the package's own
// has the user.
enum class Note { kNone, kTerminal, kTerminalWindow, kTransfer };

class WindowScreen;
WindowScreen* g_active = nullptr;
void EndActive();

class WindowScreen final : public WindowFrontEnd {
 public:
  explicit WindowScreen(const WindowOptions& options)
      : options_(options), painter_(options.font, options.cell_width), queue_(kInputLimit) {}
  ~WindowScreen() override {
    End();
    if (g_active == this) g_active = nullptr;
  }

  bool Init(std::string& error);

  int InputFd() const override { return ended_ ? -1 : epoll_fd_; }
  void PollInput() override;
  void Present() override;
  void Suspend() override;
  void Resume() override;
  std::vector<std::string> PrepareChild(pc::ChildKind kind) override;
  void PollSuspended() override;
  void Bell() override { Flash(); }
  void HostOutput(std::string_view utf8) override;
  uint64_t frames_drawn() const override { return frames_; }

  void End();
  // A visual bell: the picture inverted for a moment, and the desktop asked
  // for attention when the window is not in front.
  void Flash();

 private:
  // Re-entry guard: the mouse driver's calls are interrupt windows, which
  // may poll input again.
  class Busy {
   public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    bool& flag_;
  };

  void Take();
  bool Drain();
  void HandleEvent(const SDL_Event& e);
  void HandleWindowEvent(const SDL_WindowEvent& e);
  void HandleMouse(int x, int y, uint8_t buttons);
  void Paste();
  void ToggleFullScreen();
  void Draw(uint64_t now, bool force);
  bool Relayout(SDL_Surface* surface);
  void ApplyPalette();
  void BuildCells(bool& any_blink);
  void AddNote();
  void Schedule(uint64_t now, bool cursor_blinks, bool characters_blink);
  void ArmTimer(uint64_t at_ns);
  void RearmTimer();
  void WakeIfQueued();
  void Show(SDL_Rect* rects, int count);

  WindowOptions options_;
  VgaTextPainter painter_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;   // the picture, in the window's pixel format
  bool acquired_ = false;
  int epoll_fd_ = -1, wake_fd_ = -1, timer_fd_ = -1, display_fd_ = -1;
  DisplayConnection display_;

  bool shown_ = false, suspended_ = false, ended_ = false, busy_ = false;
  bool input_polled_ = false, content_seen_ = false, host_output_seen_ = false;
  uint64_t first_content_ns_ = 0;
  Note note_ = Note::kNone;

  // Layout of the picture in the window.
  bool layout_dirty_ = true, full_update_ = true;
  int surface_w_ = 0, surface_h_ = 0, origin_x_ = 0, origin_y_ = 0;
  uint8_t last_mode_ = 0xFF;

  uint8_t cells_[kScreenCells * 2] = {};
  // What the last picture was made of, to skip one that would not differ.
  uint8_t drawn_cells_[kScreenCells * 2] = {};
  struct Looks {
    bool mono = false, blink_enabled = false, blink_shown = false, flashing = false;
    int cursor_cell = -1, cursor_first = 0, cursor_last = -1;
    bool operator==(const Looks&) const = default;
  } drawn_looks_;
  std::vector<PixelRect> changed_;
  std::vector<SDL_Rect> rects_;
  uint64_t frames_ = 0, last_draw_ns_ = 0;
  uint64_t draw_due_ns_ = 0;  // when the picture must be drawn again by itself, 0 = never
  uint64_t flash_until_ns_ = 0;
  bool flashing_ = false;
  int host_pointer_ = -1;  // SDL_ShowCursor state we set last

  WindowKeyboard keys_;
  std::vector<DecodedInput> decoded_;
  InputQueue queue_;
  uint8_t buttons_ = 0;
  int pointer_column_ = 0, pointer_row_ = 0;

  HostStdout stdout_;
};

void EndActive() {
  if (g_active) g_active->End();
}

// ---- Opening and closing ----

bool WindowScreen::Init(std::string& error) {
  // A terminal program must not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The window's own frame buffer (X11 shared memory) where there is one:
  // sending a few changed cells is then all a picture costs, where a
  // texture would be drawn whole each time (in software on many machines).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::string reason;
  if (!sdl::Acquire(SDL_INIT_VIDEO, &reason)) {
    error = "no display (" + (reason.empty() ? std::string("SDL found none") : reason) + ")";
    return false;
  }
  acquired_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if ((chosen == nullptr || *chosen == '\0') && driver != nullptr &&
      std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0) {
    error = std::string("no X11 or Wayland display (SDL offers only '") + driver + "')";
    return false;
  }
  painter_.SetScale(options_.scale);
  const Place place = PlaceFromEnvironment();
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  if (place.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options_.title.c_str(), place.known ? place.x : SDL_WINDOWPOS_UNDEFINED,
                             place.known ? place.y : SDL_WINDOWPOS_UNDEFINED,
                             place.known ? place.w : painter_.width(), place.known ? place.h : painter_.height(),
                             flags);
  if (window_ == nullptr) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, painter_.width() / painter_.scale(), painter_.height() / painter_.scale());
  SDL_StartTextInput();

  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  display_ = ConnectionOf(window_);
  display_fd_ = display_.fd;
  if (epoll_fd_ < 0 || wake_fd_ < 0 || timer_fd_ < 0) {
    error = std::string("cannot wait for window events: ") + std::strerror(errno);
    return false;
  }
  for (int fd : {display_fd_, wake_fd_, timer_fd_}) {
    if (fd < 0) continue;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
  }
  RearmTimer();
  g_active = this;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(&EndActive);
    at_exit_registered = true;
  }
  return true;
}

void WindowScreen::Take() {
  if (shown_ || ended_ || window_ == nullptr) return;
  shown_ = true;
  SDL_ShowWindow(window_);
  pc::AddExitProc(&EndActive);
  layout_dirty_ = true;
  Draw(NowNs(), true);
}

void WindowScreen::End() {
  if (ended_) return;
  ended_ = true;
  if (shown_) pc::RemoveExitProc(&EndActive);
  if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (acquired_) sdl::Release(SDL_INIT_VIDEO);
  acquired_ = false;
  for (int* fd : {&epoll_fd_, &wake_fd_, &timer_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // A program that ended before its screen was shown leaves what it wrote
  // on the terminal, as DOS would.
  if (!shown_ && !host_output_seen_ && !ScreenIsBlank()) stdout_.Write(ScreenTextToCursor(), true);
}

// ---- Input ----

// Clears the counter and the timer; true when the timer is due.
bool WindowScreen::Drain() {
  uint64_t value = 0;
  if (read(wake_fd_, &value, sizeof value) < 0) {
    // nothing was raised
  }
  if (read(timer_fd_, &value, sizeof value) < 0) {
    // not expired
  }
  const bool due = draw_due_ns_ != 0 && NowNs() >= draw_due_ns_;
  if (display_fd_ < 0) RearmTimer();
  return due;
}

void WindowScreen::PollInput() {
  if (ended_ || busy_) return;
  Busy busy(busy_);
  if (!input_polled_ && !suspended_) {
    input_polled_ = true;
    Take();
  }
  pollfd ready{epoll_fd_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 && queue_.empty()) return;  // the usual case: nothing came
  const bool timer_due = Drain();
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
  keys_.Flush(decoded_);
  for (const DecodedInput& in : decoded_) queue_.Add(in);
  decoded_.clear();
  queue_.Deliver();
  if (timer_due) {
    draw_due_ns_ = 0;
    Draw(NowNs(), false);
  }
  WakeIfQueued();
}

void WindowScreen::PollSuspended() {
  if (ended_ || busy_) return;
  Busy busy(busy_);
  Drain();
  SDL_PumpEvents();
  // Window events are served now; keys and clicks wait in SDL's queue
  // until the program has the window back (typed ahead, as on the PC).
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) HandleWindowEvent(e.window);
  SDL_FlushEvent(SDL_QUIT);
}

// Events SDL read from the display while painting stay in its queue, where
// the display descriptor no longer tells of them.
void WindowScreen::WakeIfQueued() {
  if (EventsQueued(display_)) SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    const uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
      // the counter is raised already
    }
  }
}

void WindowScreen::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: {
      const WindowKeyAction action = keys_.Feed(e, decoded_);
      if (action == WindowKeyAction::kToggleFullScreen) ToggleFullScreen();
      if (action == WindowKeyAction::kPaste) Paste();
      const uint16_t mod = SDL_GetModState();
      uint8_t flags = 0;  // the BIOS shift state byte
      if (mod & KMOD_RSHIFT) flags |= 0x01;
      if (mod & KMOD_LSHIFT) flags |= 0x02;
      if (mod & KMOD_CTRL) flags |= 0x04;
      if (mod & KMOD_ALT) flags |= 0x08;
      if (mod & KMOD_SCROLL) flags |= 0x10;
      if (mod & KMOD_NUM) flags |= 0x20;
      if (mod & KMOD_CAPS) flags |= 0x40;
      pc::PokeB(pc::bda::kSegment, pc::bda::kShiftFlags,
                static_cast<uint8_t>((pc::PeekB(pc::bda::kSegment, pc::bda::kShiftFlags) & 0x80) | flags));
      return;
    }
    default:
      break;
  }
  keys_.Flush(decoded_);
  switch (e.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION:
      HandleMouse(e.motion.x, e.motion.y, buttons_);
      break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: {
      uint8_t bit = 0;
      if (e.button.button == SDL_BUTTON_LEFT) bit = pc::mouse::kLeft;
      if (e.button.button == SDL_BUTTON_RIGHT) bit = pc::mouse::kRight;
      if (e.button.button == SDL_BUTTON_MIDDLE) bit = pc::mouse::kMiddle;
      const uint8_t buttons = e.type == SDL_MOUSEBUTTONDOWN ? buttons_ | bit : buttons_ & ~bit;
      HandleMouse(e.button.x, e.button.y, static_cast<uint8_t>(buttons));
      break;
    }
    case SDL_MOUSEWHEEL: {
      // One notch is one line up or down, as a terminal's wheel reports it.
      const int steps = std::clamp(e.wheel.y, -kMaxWheelSteps, kMaxWheelSteps);
      for (int i = 0; i < std::abs(steps); ++i) {
        DecodedInput in;
        in.scan = steps > 0 ? 0x48 : 0x50;
        decoded_.push_back(in);
      }
      break;
    }
    default:
      break;
  }
}

void WindowScreen::HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      layout_dirty_ = true;
      if (shown_) Draw(NowNs(), true);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (shown_ && !layout_dirty_) SDL_UpdateWindowSurface(window_);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // Closing asks the program as its own key for ending does; the
      // program is never ended from here.
      if (!suspended_) {
        DecodedInput in;
        in.scan = options_.close_scan;
        in.ch = options_.close_ch;
        decoded_.push_back(in);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      keys_.Reset();
      break;
    default:
      break;
  }
}

// The pointer in cells; the driver hears of it when the cell or the buttons change.
void WindowScreen::HandleMouse(int x, int y, uint8_t buttons) {
  const int cell_w = painter_.cell_width() * painter_.scale();
  const int cell_h = painter_.cell_height() * painter_.scale();
  const int column = std::clamp((x - origin_x_) / cell_w + 1, 1, kScreenColumns);
  const int row = std::clamp((y - origin_y_) / cell_h + 1, 1, kScreenRows);
  if (column == pointer_column_ && row == pointer_row_ && buttons == buttons_) return;
  pointer_column_ = column;
  pointer_row_ = row;
  buttons_ = buttons;
  DecodedInput in;
  in.kind = DecodedInput::Kind::kMouse;
  in.column = column;
  in.row = row;
  in.buttons = buttons;
  decoded_.push_back(in);
}

void WindowScreen::Paste() {
  if (!SDL_HasClipboardText()) return;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return;
  PasteAsKeys(text, decoded_);
  SDL_free(text);
}

void WindowScreen::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  layout_dirty_ = true;
}

// ---- Drawing ----

void WindowScreen::Present() {
  if (ended_ || suspended_ || busy_) return;
  Busy busy(busy_);
  const uint64_t now = NowNs();
  if (!shown_) {
    // Nothing to show yet, or a screen that may be gone again at once.
    if (ScreenIsBlank()) return;
    if (!content_seen_) {
      content_seen_ = true;
      first_content_ns_ = now;
    }
    if (now - first_content_ns_ < kTakeGraceNs) return;
    Take();
    return;
  }
  Draw(now, false);
}

// Fits the picture into the window at the largest whole scale, centred on
// black. False when there is nothing to draw into.
bool WindowScreen::Relayout(SDL_Surface* surface) {
  surface_w_ = surface->w;
  surface_h_ = surface->h;
  const PictureFit fit = FitPicture(surface->w, surface->h, painter_.width() / painter_.scale(),
                                    painter_.height() / painter_.scale());
  painter_.SetScale(fit.scale);
  origin_x_ = fit.x;
  origin_y_ = fit.y;
  const Uint32 format = surface->format->BytesPerPixel == 4 ? surface->format->format
                                                             : static_cast<Uint32>(SDL_PIXELFORMAT_XRGB8888);
  if (canvas_ == nullptr || canvas_->w != painter_.width() || canvas_->h != painter_.height() ||
      canvas_->format->format != format) {
    if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, painter_.width(), painter_.height(), 32, format);
    if (canvas_ == nullptr) return false;
    SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
  }
  ApplyPalette();
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  layout_dirty_ = false;
  full_update_ = true;
  return true;
}

void WindowScreen::ApplyPalette() {
  if (canvas_ == nullptr) return;
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb c = VgaColour(flashing_ ? 15 - i : i);
    colours[i] = SDL_MapRGB(canvas_->format, c.r, c.g, c.b);
  }
  painter_.SetPalette(colours);
}

// Video memory as it is to be shown: with the mouse driver's pointer, and
// the note while a child program has the user.
void WindowScreen::BuildCells(bool& any_blink) {
  std::memcpy(cells_, TextCells(), sizeof cells_);
  if (note_ != Note::kNone) AddNote();
  const bool pointer = pc::mouse::Visible();
  if ((pointer ? 0 : 1) != host_pointer_) {
    host_pointer_ = pointer ? 0 : 1;
    SDL_ShowCursor(pointer ? SDL_DISABLE : SDL_ENABLE);  // the driver draws its own
  }
  if (pointer) {
    uint8_t buttons = 0;
    uint16_t x = 0, y = 0;
    pc::mouse::GetStatus(buttons, x, y);
    const int cell = std::min(y / 8, kScreenRows - 1) * kScreenColumns + std::min(x / 8, kScreenColumns - 1);
    const uint16_t screen = pc::mouse::ScreenMask(), cursor = pc::mouse::CursorMask();
    auto word = static_cast<uint16_t>(cells_[cell * 2] | cells_[cell * 2 + 1] << 8);
    if (screen == 0 && cursor == 0) {
      const uint8_t attr = static_cast<uint8_t>(word >> 8);  // no text pointer defined: the cell inverted
      word = static_cast<uint16_t>((word & 0x00FF) | (((attr << 4) & 0x70) | ((attr >> 4) & 0x07) | (attr & 0x88)) << 8);
    } else {
      word = static_cast<uint16_t>((word & screen) ^ cursor);
    }
    cells_[cell * 2] = static_cast<uint8_t>(word);
    cells_[cell * 2 + 1] = static_cast<uint8_t>(word >> 8);
  }
  any_blink = false;
  for (int i = 0; i < kScreenCells && !any_blink; ++i) any_blink = (cells_[i * 2 + 1] & 0x80) != 0;
}

void WindowScreen::AddNote() {
  std::string text;
  switch (note_) {
    case Note::kTerminal: text = options_.title + " waits while the program runs in the terminal"; break;
    case Note::kTerminalWindow: text = options_.title + " waits while the program runs in its terminal window"; break;
    case Note::kTransfer: text = options_.title + " waits while the transfer program runs"; break;
    case Note::kNone: return;
  }
  text = " " + text.substr(0, kScreenColumns - 6) + " ";
  const int width = static_cast<int>(text.size()) + 2, left = (kScreenColumns - width) / 2, top = 11;
  const std::string rows[3] = {"\xDA" + std::string(text.size(), '\xC4') + "\xBF", "\xB3" + text + "\xB3",
                               "\xC0" + std::string(text.size(), '\xC4') + "\xD9"};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < width; ++c) {
      const int cell = (top + r) * kScreenColumns + left + c;
      cells_[cell * 2] = static_cast<uint8_t>(rows[r][c]);
      cells_[cell * 2 + 1] = 0x70;
    }
  }
}

void WindowScreen::Draw(uint64_t now, bool force) {
  if (window_ == nullptr || !shown_) return;
  if (!force && now < last_draw_ns_ + kFrameGapNs) {
    ArmTimer(last_draw_ns_ + kFrameGapNs);  // held back, not lost
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (layout_dirty_ || surface->w != surface_w_ || surface->h != surface_h_) {
    if (!Relayout(surface)) return;
  }
  if (flashing_ && now >= flash_until_ns_) {
    flashing_ = false;
    ApplyPalette();
  }
  const uint8_t mode = pc::PeekB(pc::bda::kSegment, pc::bda::kVideoMode);
  if (mode != last_mode_) painter_.Invalidate();
  last_mode_ = mode;

  bool any_blink = false;
  BuildCells(any_blink);
  VgaTextPainter::Frame frame;
  frame.cells = cells_;
  frame.mono = mode == 7;
  frame.blink_enabled = pc::bios::BlinkEnabled();
  const bool animate = !suspended_;
  frame.blink_shown = !animate || BlinkShown(now, kCharacterBlinkFrames);
  const HardwareCursor cursor = ReadHardwareCursor();
  const bool cursor_on_screen = cursor.shape != HardwareCursor::Shape::kHidden && note_ == Note::kNone;
  if (cursor_on_screen) {
    frame.cursor = EmulatedCursorLines(cursor.start_line, cursor.end_line, painter_.cell_height());
    if (!animate || BlinkShown(now, kCursorBlinkFrames)) frame.cursor_cell = cursor.row * kScreenColumns + cursor.column;
  }

  const Looks looks{frame.mono, frame.blink_enabled, frame.blink_shown && any_blink, flashing_,
                    frame.cursor_cell, frame.cursor.first, frame.cursor.last};
  if (!full_update_ && looks == drawn_looks_ && std::memcmp(cells_, drawn_cells_, sizeof cells_) == 0) {
    return;  // the usual call while nothing changes: the timer is armed already
  }
  drawn_looks_ = looks;
  std::memcpy(drawn_cells_, cells_, sizeof cells_);

  changed_.clear();
  if (SDL_MUSTLOCK(canvas_)) SDL_LockSurface(canvas_);
  const int painted = painter_.Paint(frame, static_cast<uint32_t*>(canvas_->pixels), canvas_->pitch / 4, changed_);
  if (SDL_MUSTLOCK(canvas_)) SDL_UnlockSurface(canvas_);
  rects_.clear();
  if (full_update_) {
    SDL_Rect all{origin_x_, origin_y_, painter_.width(), painter_.height()};
    SDL_BlitSurface(canvas_, nullptr, surface, &all);
    SDL_UpdateWindowSurface(window_);
    full_update_ = false;
  } else {
    for (const PixelRect& r : changed_) {
      SDL_Rect from{r.x, r.y, r.w, r.h}, to{origin_x_ + r.x, origin_y_ + r.y, r.w, r.h};
      SDL_BlitSurface(canvas_, &from, surface, &to);
      rects_.push_back(to);
    }
    if (!rects_.empty()) Show(rects_.data(), static_cast<int>(rects_.size()));
  }
  if (painted > 0) {
    ++frames_;
    last_draw_ns_ = now;
  }
  Schedule(now, animate && cursor_on_screen && frame.cursor.visible(),
           animate && any_blink && frame.blink_enabled);
}

// Sends the changed rectangles to the window, clipped to it.
void WindowScreen::Show(SDL_Rect* rects, int count) {
  const SDL_Rect bounds{0, 0, surface_w_, surface_h_};
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    SDL_Rect clipped;
    if (SDL_IntersectRect(&rects[i], &bounds, &clipped)) rects[kept++] = clipped;
  }
  if (kept > 0) SDL_UpdateWindowSurfaceRects(window_, rects, kept);
}

// The next moment the picture changes by itself.
void WindowScreen::Schedule(uint64_t now, bool cursor_blinks, bool characters_blink) {
  uint64_t next = UINT64_MAX;
  if (cursor_blinks) next = std::min(next, NextBlinkChangeNs(now, kCursorBlinkFrames));
  if (characters_blink) next = std::min(next, NextBlinkChangeNs(now, kCharacterBlinkFrames));
  if (flashing_) next = std::min(next, flash_until_ns_);
  ArmTimer(next == UINT64_MAX ? 0 : next);
}

void WindowScreen::ArmTimer(uint64_t at_ns) {
  draw_due_ns_ = at_ns;
  RearmTimer();
}

// The timer wakes the machine for the next drawing; where SDL gave no
// display descriptor, also every few milliseconds to look for input.
void WindowScreen::RearmTimer() {
  if (timer_fd_ < 0) return;
  uint64_t at = draw_due_ns_;
  if (display_fd_ < 0) {
    const uint64_t tick = NowNs() + kNoDisplayFdTickNs;
    at = at == 0 ? tick : std::min(at, tick);
  }
  itimerspec wake{};
  wake.it_value.tv_sec = static_cast<time_t>(at / 1000000000ull);
  wake.it_value.tv_nsec = static_cast<long>(at % 1000000000ull);
  timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &wake, nullptr);  // 0 disarms
}

void WindowScreen::Flash() {
  if (window_ == nullptr || !shown_ || ended_) return;
  const uint64_t now = NowNs();
  flash_until_ns_ = now + kFlashNs;
  if (!flashing_) {
    flashing_ = true;
    ApplyPalette();
  }
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
  Draw(now, true);
}

// ---- Child programs, text output ----

std::vector<std::string> WindowScreen::PrepareChild(pc::ChildKind kind) {
  note_ = Note::kNone;
  switch (kind) {
    case pc::ChildKind::kOwnProgram: {
      // Its window opens where this one is, and as large.
      if (window_ == nullptr || !shown_) return {};
      int x = 0, y = 0, w = 0, h = 0;
      SDL_GetWindowPosition(window_, &x, &y);
      SDL_GetWindowSize(window_, &w, &h);
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      const std::string place = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
                                "," + std::to_string(h) + "," + (full ? "1" : "0");
      setenv(kPlaceVariable, place.c_str(), 1);
      return {};
    }
    case pc::ChildKind::kLineProgram:
      note_ = Note::kTransfer;
      return {};
    case pc::ChildKind::kHostProgram: {
      if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        note_ = Note::kTerminal;
        return {};
      }
      std::filesystem::path emulator;
      if (FindInPath("x-terminal-emulator", emulator)) {
        note_ = Note::kTerminalWindow;
        return {emulator.string(), "-e"};
      }
      note_ = Note::kTerminal;
      return {};
    }
  }
  return {};
}

void WindowScreen::Suspend() {
  if (ended_ || suspended_) return;
  suspended_ = true;
  keys_.Reset();
  if (shown_ && note_ != Note::kNone) Draw(NowNs(), true);
}

void WindowScreen::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  note_ = Note::kNone;
  unsetenv(kPlaceVariable);
  if (ended_ || !shown_) return;
  keys_.Reset();
  // Back in front, with the keyboard (which the child's window had).
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  painter_.Invalidate();
  full_update_ = true;
  Draw(NowNs(), true);
  WakeIfQueued();  // what was typed meanwhile
}

void WindowScreen::HostOutput(std::string_view utf8) {
  // The terminal is not the window's: the text goes there at once.
  host_output_seen_ = true;
  stdout_.Write(utf8, ended_);
}

}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(const WindowOptions& options, std::string& error) {
  auto screen = std::make_unique<WindowScreen>(options);
  if (!screen->Init(error)) return nullptr;
  return screen;
}

}  // namespace host
