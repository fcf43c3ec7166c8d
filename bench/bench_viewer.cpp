// QS's line reader on a large text file: the time to open it (count the
// lines and build the index) next to `wc -l` on the same file, the time to
// jump to the last line and back, and the peak memory for two file sizes.
//   bench_viewer [--short] [FILE]
// Without FILE a text file is generated in a temporary folder (200 MB, or
// 20 MB with --short) and a tenth of it is used as the small size.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/machine.h"
#include "viewer/file_scroller.h"
#include "viewer/line_reader.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CR LF lines of 0 to 120 characters, like prose and program listings: a
// megabyte of them, written over and over.
void Generate(const fs::path& path, uint64_t bytes) {
  std::mt19937 random(1);
  std::string chunk;
  while (chunk.size() < (1u << 20)) {
    const int length = static_cast<int>(random() % 121);
    for (int i = 0; i < length; ++i) chunk += static_cast<char>(i % 9 == 8 ? ' ' : 'a' + random() % 26);
    chunk += "\r\n";
  }
  std::ofstream out(path, std::ios::binary);
  for (uint64_t written = 0; written < bytes; written += chunk.size())
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// Best of three runs of `wc -l`, in seconds.
double TimeWcL(const fs::path& path) {
  const std::string command = "wc -l '" + path.string() + "' >/dev/null";
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench_viewer: wc -l failed\n");
      std::exit(1);
    }
    best = std::min(best, Seconds(start));
  }
  return best;
}

// The PC with drive C: on the file's folder; the file's DOS name.
std::string BootFor(const fs::path& path) {
  pc::MachineConfig config;
  config.drives['C' - 'A'] = fs::absolute(path).parent_path();
  pc::ResetMachine(std::move(config));
  return "C:\\" + path.filename().string();
}

qs::LineReaderPtr Open(const std::string& name) {
  auto reader = qs::LineReaderOpen(name, qs::kViewerBlockSize);
  if (!reader || reader->file.status != qs::kStatusOk) {
    std::fprintf(stderr, "bench_viewer: cannot open %s: %s\n", name.c_str(),
                 reader ? qs::ReaderStatusText(reader->file.status).c_str() : "memory short");
    std::exit(1);
  }
  return reader;
}

long PeakKb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Peak resident memory of a fresh process that opens the file and jumps
// to its last line and back.
long PeakKbOpening(const fs::path& path) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    auto reader = Open(BootFor(path));
    qs::GotoLine(*reader, reader->lineCount);
    qs::GotoLine(*reader, 1);
    long peak = PeakKb();
    if (write(pipe_fds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  long peak = -1;
  if (read(pipe_fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  bool short_run = false;
  fs::path file;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--short") short_run = true;
    else file = arg;
  }
  fs::path folder;
  fs::path small;
  if (file.empty()) {
    char pattern[] = "/tmp/bench-viewer.XXXXXX";
    folder = mkdtemp(pattern);
    const uint64_t size = short_run ? 20u << 20 : 200u << 20;
    file = folder / "large.txt";
    small = folder / "small.txt";
    Generate(file, size);
    Generate(small, size / 10);
  }

  const double wc = TimeWcL(file);
  const std::string name = BootFor(file);
  double open_time = 1e9;
  qs::LineReaderPtr reader;
  for (int i = 0; i < 3; ++i) {
    reader.reset();
    auto start = std::chrono::steady_clock::now();
    reader = Open(name);
    open_time = std::min(open_time, Seconds(start));
  }
  auto start = std::chrono::steady_clock::now();
  qs::GotoLine(*reader, reader->lineCount);
  qs::GotoLine(*reader, 1);
  qs::GotoLine(*reader, 2);
  const double jump = Seconds(start);

  std::printf("file_size: %llu bytes\n", static_cast<unsigned long long>(fs::file_size(file)));
  std::printf("lines: %d lines\n", reader->lineCount);
  std::printf("block_size: %u bytes\n", reader->bufferSize);
  std::printf("index_entries: %u entries\n", reader->indexFilled);
  std::printf("file_cut: %d flag\n", reader->cut ? 1 : 0);
  std::printf("wc_l_time: %.4f s\n", wc);
  std::printf("open_time: %.4f s\n", open_time);
  std::printf("open_vs_wc_l: %.2f x\n", open_time / wc);
  std::printf("jump_last_and_back_time: %.3f ms\n", jump * 1000);
  reader.reset();

  if (!small.empty()) {
    const long peak_small = PeakKbOpening(small);
    const long peak_large = PeakKbOpening(file);
    std::printf("peak_memory_small_file: %ld kB\n", peak_small);
    std::printf("peak_memory_large_file: %ld kB\n", peak_large);
    std::printf("peak_memory_large_vs_small: %.2f x\n",
                peak_small > 0 ? static_cast<double>(peak_large) / static_cast<double>(peak_small) : 0.0);
    fs::remove_all(folder);
  } else {
    std::printf("peak_memory: %ld kB\n", PeakKbOpening(file));
  }
  return 0;
}
