// Throughput of the terminal emulation: bytes per second through
// EmuFeedByte into text video memory (direct-video hooks), and in the same
// run the same bytes through libvterm's screen layer as the peer; the two
// take turns for a few rounds, medians of each (bench_rounds.h).
//
//   bench_emulation [--short] [FILE...]
//
// Without files it takes the ANSI art of the fixtures (TOLVAN_FIXTURES, else
// ../shared/fixtures beside the source tree) and a synthetic SGR-heavy
// stream; AVATAR files (.avt) are timed through the AVATAR interpreter
// only, as the peer has no AVATAR.
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_rounds.h"
#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsAvatar(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".avt";
}

fs::path FixturesDir() {
  if (const char* env = std::getenv("TOLVAN_FIXTURES")) return fs::path(env) / "ansi";
  return fs::path(TOLVAN_SOURCE_DIR) / "../shared/fixtures/ansi";
}

// ESC [ ... m on nearly every character, as colourful BBS screens are.
std::string SgrStream(size_t bytes) {
  std::mt19937 rng(42);
  std::string s;
  while (s.size() < bytes) {
    const int fg = 30 + static_cast<int>(rng() % 8), bg = 40 + static_cast<int>(rng() % 8);
    s += "\x1b[" + std::to_string(rng() % 2) + ";" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
    const int run = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < run; ++i) s += static_cast<char>(0xB0 + rng() % 4);
    if (rng() % 20 == 0) s += "\r\n";
  }
  return s;
}

struct Corpus {
  std::string name;
  std::string bytes;
  bool avatar;
};

// Repeats feed(bytes) until at least seconds have passed; the rate.
template <typename Feed>
double BytesPerSecond(const std::string& bytes, double seconds, Feed feed) {
  size_t done = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    feed(bytes);
    done += bytes.size();
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return static_cast<double>(done) / elapsed;
}

void StartEmulation(bool avatar) {
  pc::ResetMachine();
  tolvan::EmuStartup();
  tolvan::EmuSetHooks(tolvan::VideoHooks());
  tolvan::VideoFindSegment();
  if (!avatar) tolvan::EmuSelectAnsi();
}

void FeedEmulation(const std::string& bytes) {
  for (unsigned char b : bytes) tolvan::EmuFeedByte(b);
}

struct VtermPeer {
  VTerm* vt = vterm_new(25, 80);
  VtermPeer() {
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
  }
  ~VtermPeer() { vterm_free(vt); }
  void Feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
};

void Line(const std::string& name, double value, const char* unit) {
  std::printf("%s: %.0f %s\n", name.c_str(), value, unit);
}

}  // namespace

int main(int argc, char** argv) {
  bool short_run = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) short_run = true;
    else files.emplace_back(argv[i]);
  }
  const double seconds = short_run ? 0.05 : 0.2;
  const int rounds = short_run ? 3 : 7;

  std::vector<Corpus> corpora;
  if (!files.empty()) {
    for (const auto& f : files) {
      if (!fs::exists(f)) {
        std::fprintf(stderr, "bench_emulation: cannot read %s\n", f.string().c_str());
        return 2;
      }
      corpora.push_back({f.filename().string(), ReadFile(f), IsAvatar(f)});
    }
  } else {
    Corpus ansi{"fixture_art", "", false}, avatar{"fixture_avatar", "", true};
    const fs::path dir = FixturesDir();
    if (fs::is_directory(dir)) {
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".ans") ansi.bytes += ReadFile(e.path());
        else if (ext == ".avt") avatar.bytes += ReadFile(e.path());
      }
    } else {
      std::fprintf(stderr, "bench_emulation: no fixtures at %s, synthetic stream only\n", dir.string().c_str());
    }
    if (!ansi.bytes.empty()) corpora.push_back(ansi);
    if (!avatar.bytes.empty()) corpora.push_back(avatar);
    corpora.push_back({"sgr_stream", SgrStream(1 << 20), false});
  }

  std::printf("emulation_rounds: %d rounds\n", rounds);
  for (const auto& c : corpora) {
    StartEmulation(c.avatar);
    if (c.avatar) {
      std::vector<double> ours;
      for (int i = 0; i < rounds; ++i) ours.push_back(BytesPerSecond(c.bytes, seconds, FeedEmulation));
      Line("emulation_" + c.name, bench::Median(ours), "bytes/s");
      continue;
    }
    VtermPeer peer;
    const bench::Turns turns = bench::TakeTurns(
        rounds, [&] { return BytesPerSecond(c.bytes, seconds, FeedEmulation); },
        [&] { return BytesPerSecond(c.bytes, seconds, [&](const std::string& b) { peer.Feed(b); }); });
    Line("emulation_" + c.name, turns.OursMedian(), "bytes/s");
    Line("libvterm_" + c.name, turns.TheirsMedian(), "bytes/s");
    std::printf("emulation_vs_libvterm_%s: %.2f x\n", c.name.c_str(), turns.Ratio());
  }
  return 0;
}
