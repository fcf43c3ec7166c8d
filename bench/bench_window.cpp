// The window front end's cost: a full screen of changed cells drawn at
// scale 2 (next to SDL scaling a finished picture up, the usual way to draw
// a text screen large), the pictures drawn while a remote streams at full
// speed (next to the machine's calls to draw), and the CPU an idle terminal
// uses in a window (next to the same terminal with nothing drawn).
//
//   bench_window [--short]
//
// The window needs an X server: without DISPLAY the bench starts an Xvfb of
// its own (Debian xvfb); where there is none, those figures are left out.
#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "host/headless_frontend.h"
#include "host/psf_font.h"
#include "host/terminal_colours.h"
#include "host/test_line.h"
#include "host/vga_text_painter.h"
#include "host/video_state.h"
#include "host/window_frontend.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "serial/com_driver.h"
#include "session/terminal.h"
#include "session/terminal_state.h"
#include "ui/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Two screens that differ in every cell: characters and colours at random.
std::vector<uint8_t> RandomScreen(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> cells(host::kScreenCells * 2);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>(0x20 + rng() % 0xDF);
    cells[i + 1] = static_cast<uint8_t>(rng() % 0x80);
  }
  return cells;
}

// Text as a BBS sends it: lines of words with colour changes.
std::string RemoteText(size_t bytes) {
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < bytes) {
    s += "\x1b[1;" + std::to_string(31 + rng() % 7) + "m";
    for (int w = 0; w < 9; ++w) s += std::string(1 + rng() % 7, static_cast<char>('a' + rng() % 26)) + " ";
    s += "\r\n";
  }
  s.resize(bytes);
  return s;
}

// A front end that counts the machine's calls to draw and passes everything on.
class CountingFrontEnd : public pc::FrontEnd {
 public:
  explicit CountingFrontEnd(pc::FrontEnd& inner) : inner_(inner) {}
  int InputFd() const override { return inner_.InputFd(); }
  void PollInput() override { inner_.PollInput(); }
  void Present() override {
    ++presents;
    inner_.Present();
  }
  void Suspend() override { inner_.Suspend(); }
  void Resume() override { inner_.Resume(); }
  void HostOutput(std::string_view utf8) override { inner_.HostOutput(utf8); }
  bool OnStall() override { return inner_.OnStall(); }
  uint64_t presents = 0;

 private:
  pc::FrontEnd& inner_;
};

// TOLVAN's terminal on a test line, connected, drawn by the given front end.
struct Machine {
  host::TestLine* line = nullptr;

  Machine(unsigned speedup, pc::FrontEnd* front_end) {
    pc::MachineConfig config;
    auto l = std::make_unique<host::TestLine>();
    line = l.get();
    config.com[0] = std::move(l);
    config.line_speedup = speedup;
    config.drives[2] = std::filesystem::temp_directory_path();
    pc::ResetMachine(std::move(config), front_end);
    line->SetDcd(true);
    line->SetCts(true);
    line->SetDsr(true);
    tolvan::Settings().main = tolvan::DefaultSetup();
    tolvan::Settings().main.ScrollBackBuffer = 0;
    tolvan::Settings().main.XonXoff = 2;
    tolvan::Settings().first_run = false;
    ui::ToolkitStartup();
    tolvan::EmuStartup();
    tolvan::EmuSelectAnsi();
    tolvan::EmuSetHooks(tolvan::VideoHooks());
    serial::ComInit(1024, 1024, 0, 0, 0);
    serial::ComOpen(1, 115000, 'N', 8, 1);
  }
  ~Machine() {
    serial::ComClose();
    pc::ResetMachine();
  }
};

// An Xvfb of the bench's own, when there is no display; ended with the bench.
class OwnXServer {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 3);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], number, sizeof number - 1) : -1;  // written once it listens
    close(fds[0]);
    if (n <= 0) return false;
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    return true;
  }
  ~OwnXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

void DrawFullScreens(const host::TextFont& font, int runs) {
  host::VgaTextPainter painter(font, 8);
  painter.SetScale(2);
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, painter.width(), painter.height(), 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, painter.width(), painter.height(), 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_SetSurfaceBlendMode(canvas, SDL_BLENDMODE_NONE);
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    const host::Rgb c = host::VgaColour(i);
    colours[i] = SDL_MapRGB(canvas->format, c.r, c.g, c.b);
  }
  painter.SetPalette(colours);
  const std::vector<uint8_t> screens[2] = {RandomScreen(1), RandomScreen(2)};
  std::vector<host::PixelRect> changed;
  std::vector<double> ours, peer;
  for (int i = 0; i < runs; ++i) {
    host::VgaTextPainter::Frame frame;
    frame.cells = screens[i % 2].data();
    changed.clear();
    const auto t0 = Clock::now();
    const int painted = painter.Paint(frame, static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4, changed);
    SDL_BlitSurface(canvas, nullptr, window, nullptr);  // into the window's frame buffer
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (painted != host::kScreenCells) std::fprintf(stderr, "only %d cells changed\n", painted);
  }
  // The peer: a picture at scale 1 stretched to scale 2 by SDL (nearest pixel).
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, painter.width() / 2, painter.height() / 2, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_SetSurfaceBlendMode(small, SDL_BLENDMODE_NONE);
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    SDL_BlitScaled(small, nullptr, window, nullptr);
    peer.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double a = Median(ours), b = Median(peer);
  std::printf("window_draw_full_screen_scale2: %.3f ms\n", a);
  std::printf("window_draw_full_screen_scale2_target: 2 ms\n");
  std::printf("sdl_blit_scaled_full_screen_scale2: %.3f ms\n", b);
  std::printf("window_draw_vs_sdl_blit_scaled: %.2f x\n", a / b);
  SDL_FreeSurface(small);
  SDL_FreeSurface(window);
  SDL_FreeSurface(canvas);
}

std::unique_ptr<host::WindowFrontEnd> OpenWindow(const host::TextFont& font) {
  host::WindowOptions options;
  options.font = font;
  std::string error;
  auto window = host::WindowFrontEnd::Open(options, error);
  if (!window) std::fprintf(stderr, "no window: %s\n", error.c_str());
  return window;
}

// Pictures drawn while the line brings text as fast as the terminal takes it.
void FramesWhileStreaming(const host::TextFont& font, double seconds) {
  auto window = OpenWindow(font);
  if (!window) return;
  CountingFrontEnd counting(*window);
  Machine m(100000, &counting);
  const std::string text = RemoteText(1 << 20);
  bool busy = false;
  const uint64_t frames0 = window->frames_drawn();
  const auto t0 = Clock::now();
  const auto end = t0 + std::chrono::duration<double>(seconds);
  uint64_t frames_start = frames0, presents_start = 0;
  bool started = false;
  while (Clock::now() < end) {
    if (m.line->Pending() < text.size() / 2) m.line->Push(text);
    tolvan::TerminalPass(busy);
    if (!busy) pc::Idle();
    if (!started && window->frames_drawn() > frames0) {  // shown: count from here
      started = true;
      frames_start = window->frames_drawn();
      presents_start = counting.presents;
    }
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("window_frames_while_streaming: %.1f frames/s\n", static_cast<double>(window->frames_drawn() - frames_start) / s);
  std::printf("window_frames_while_streaming_limit: 60 frames/s\n");
  std::printf("machine_present_calls_while_streaming: %.1f calls/s\n", static_cast<double>(counting.presents - presents_start) / s);
}

// The connected terminal with nothing arriving, a blinking character and
// the blinking cursor on the screen.
double IdleCpu(pc::FrontEnd* front_end, double seconds) {
  Machine m(1, front_end);
  bool busy = false;
  for (int i = 0; i < 20; ++i) {  // the first passes draw the terminal and show the window
    tolvan::TerminalPass(busy);
    pc::Idle();
  }
  pc::PokeW(pc::kColourTextSegment, 2 * 81, 0x9E42);  // a blinking "B"
  const double cpu0 = CpuSeconds();
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (tolvan::TerminalPass(busy) && !busy) pc::Idle();
  }
  return (CpuSeconds() - cpu0) / seconds * 100.0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  host::TextFont font;
  std::string error;
  if (!host::LoadPsfFont(host::kDefaultFontPath, font, error)) {
    std::printf("bench_window: skipped: %s (Debian console-data)\n", error.c_str());
    return 0;
  }
  DrawFullScreens(font, quick ? 100 : 1000);

  OwnXServer server;
  const char* display = std::getenv("DISPLAY");
  if ((display == nullptr || *display == '\0') && !server.Start()) {
    std::printf("bench_window: no X server (Debian xvfb): the window figures are left out\n");
    return 0;
  }
  FramesWhileStreaming(font, quick ? 2.0 : 5.0);

  const double idle_seconds = quick ? 3.0 : 10.0;
  if (auto window = OpenWindow(font)) {
    std::printf("idle_window_cpu: %.3f %%\n", IdleCpu(window.get(), idle_seconds));
    std::printf("idle_window_cpu_target: 1 %%\n");
  }
  host::HeadlessFrontEnd headless;
  headless.OnStallDo([] {});
  std::printf("idle_terminal_without_drawing_cpu: %.3f %%\n", IdleCpu(&headless, idle_seconds));
  return 0;
}
