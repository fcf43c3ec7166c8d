// Benchmark of the extractor: bytes per second that ExtractArchive unpacks
// into files through the emulated DOS, and in the same run Info-ZIP unzip's
// rate extracting the same archive into files, with the ratio.
//
//   bench_installer [--short] [ARCHIVE...]
//
// Without archives it builds one per method from the real archives of the
// ZIP fixtures (their members repeated until the archive is large enough
// for process start-up not to count) and adds the package's own
// build/dist/TOLVAN.XXX when it is there. unzip has no reduced members, so
// those get no peer figure. Prints "name: value unit" lines.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/messages.h"
#include "installer/zip_archive.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Little-endian, low byte first whatever the host's order: the bytes 50 4B give 0x4B50. Neither
// reader checks a length, so the caller must know that two or four bytes are there.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | uint32_t{Le16(p + 2)} << 16; }
// Only the low 16 bits are kept, so larger values are cut without notice. Put32 relies on this
// order and sends its low half first.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A file that cannot be opened gives an empty vector, from which Members gets an empty list.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One member as its local header gives it, with its compressed data.
struct Member {
  std::string name;
  uint16_t flags, method, time, date;
  // crc and size describe the unpacked content; the compressed size is not kept, as it equals
  // data.size().
  uint32_t crc, size;
  Bytes data;
};

// Walks the local headers from offset 0 and never reads the central directory. The walk ends at
// the first record without the local header signature, normally the start of that directory. Each
// step relies on the compressed size in the local header being filled in.
std::vector<Member> Members(const Bytes& zip) {
  std::vector<Member> out;
  size_t at = 0;
  // 30 is the fixed part of a local header; checking for it first keeps the fixed-offset reads
  // below inside the buffer.
  while (at + 30 <= zip.size() && Le32(&zip[at]) == 0x04034B50) {
    // h starts after the signature, so offsets from it are 4 less than in the header: the name
    // length at 26 is read at h + 22.
    const uint8_t* h = &zip[at + 4];
    const uint16_t name_len = Le16(h + 22), extra_len = Le16(h + 24);
    const uint32_t compressed = Le32(h + 14);
    // With at = 0, an 8-byte name and no extra field, the data starts at 38.
    const size_t data = at + 30 + name_len + extra_len;
    // A member cut off by the end of the file stops the walk; those before it are kept.
    if (data + compressed > zip.size()) break;
    Member m{std::string(reinterpret_cast<const char*>(&zip[at + 30]), name_len),
             Le16(h + 2), Le16(h + 4), Le16(h + 6), Le16(h + 8), Le32(h + 10), Le32(h + 18),
             Bytes(zip.begin() + static_cast<ptrdiff_t>(data),
                   zip.begin() + static_cast<ptrdiff_t>(data + compressed))};
    out.push_back(std::move(m));
    at = data + compressed;
  }
  return out;
}

// An archive of the members, repeated (each round in a folder of its own)
// until it holds at least `size` bytes of content.
Bytes Repeat(const std::vector<Member>& members, uint64_t size) {
  // Local records go straight to out while their central records gather in directory, which is
  // appended once its position is known.
  Bytes out, directory;
  uint16_t count = 0;
  uint64_t content = 0;
  // The limits are tested between rounds only, so the last round is always complete and content
  // may overshoot size. An empty member list would never end the loop; main skips such groups. The
  // cap on count is there because the end record stores it in 16 bits.
  for (int round = 0; content < size && count < 60000; ++round) {
    for (const Member& m : members) {
      // Separators become underscores, so each member lies directly in its round's folder:
      // docs/a.txt in round 0 becomes R0/docs_a.txt.
      std::string flat = m.name;
      for (char& c : flat) {
        if (c == '/' || c == '\\') c = '_';
      }
      const std::string name = "R" + std::to_string(round) + "/" + flat;
      // Taken before the local header is appended, as the central record must point at that
      // header's first byte.
      const uint32_t offset = static_cast<uint32_t>(out.size());
      // Both records share the fields from the version needed to the extra length in the same
      // order, so one pass writes either; the central one adds its own fields around them.
      for (Bytes* b : {&out, &directory}) {
        const bool central = b == &directory;
        Put32(*b, central ? 0x02014B50 : 0x04034B50);
        if (central) Put16(*b, 10);
        for (uint32_t v : {10u, uint32_t{m.flags}, uint32_t{m.method}, uint32_t{m.time},
                           uint32_t{m.date}}) {
          Put16(*b, v);
        }
        Put32(*b, m.crc);
        Put32(*b, static_cast<uint32_t>(m.data.size()));
        Put32(*b, m.size);
        Put16(*b, static_cast<uint32_t>(name.size()));
        Put16(*b, 0);
        if (central) {
          for (int i = 0; i < 3; ++i) Put16(*b, 0);  // comment, disk, internal attributes
          Put32(*b, 0);  // external attributes
          Put32(*b, offset);
        }
        b->insert(b->end(), name.begin(), name.end());
        if (!central) b->insert(b->end(), m.data.begin(), m.data.end());
      }
      ++count;
      content += m.size;
    }
  }
  const uint32_t directory_at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, count);
  Put16(out, count);
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_at);
  Put16(out, 0);
  return out;
}

struct Subject {
  std::string label;
  fs::path archive;
};

// Methods 2 to 5 are the four compression factors of the reduce method.
bool Reduced(uint16_t method) { return method >= 2 && method <= 5; }

// Seconds per extraction of the archive, run for at least `budget`; every
// run unpacks into a fresh folder, as an installation does. The archive's
// folder is drive A:, the work folder drive C:.
double TimeOurs(const fs::path& archive, const fs::path& work, double budget) {
  const fs::path host_cwd = fs::current_path();
  pc::MachineConfig config;
  config.drives['C' - 'A'] = work / "ours";
  // Drives are indexed from A = 0, so C: is 2, the number given to SetCurrentDrive below.
  config.drives['A' - 'A'] = archive.parent_path();
  pc::ResetMachine(std::move(config), nullptr);
  pc::dos::SetCurrentDrive(2);
  const std::string dos_archive = "A:\\" + archive.filename().string();
  int runs = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  // The body runs at least once, so runs is never 0 in the division. Making and entering the
  // folder counts in the time.
  do {
    const std::string folder = "C:\\RUN" + std::to_string(runs);
    pc::dos::MkDir(folder);
    pc::dos::ChDir(folder);
    installer::ExtractArchive(dos_archive);
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < budget);
  fs::current_path(host_cwd);  // DOS made the run folder the host's current folder
  return elapsed / runs;
}

// Mean seconds per run, or -1 as soon as one run fails. Starting the shell and unzip is part of
// each run.
double TimeUnzip(const fs::path& archive, const fs::path& work, double budget) {
  int runs = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    const fs::path out = work / ("run" + std::to_string(runs));
    const std::string command =
        "unzip -o -qq '" + archive.string() + "' -d '" + out.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0 && WEXITSTATUS(status) > 1) return -1;  // 1: warnings (skipped members)
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < budget);
  return elapsed / runs;
}

fs::path Fixtures() {
  // A variable set to an empty string counts as unset.
  const char* env = std::getenv("TOLVAN_FIXTURES");
  return fs::path(env && *env ? env : TOLVAN_FIXTURES_DIR) / "zip";
}

}  // namespace

int main(int argc, char** argv) {
  bool short_run = false;
  std::vector<Subject> subjects;
  // The process id keeps benchmarks running at the same time out of each other's folders.
  const fs::path work = fs::temp_directory_path() / ("bench-installer-" + std::to_string(getpid()));
  fs::create_directories(work / "ours");
  fs::create_directories(work / "unzip");
  fs::create_directories(work / "archives");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) {
      short_run = true;
    } else {
      // TimeOurs mounts the parent folder as A:, and a bare file name would have none until made
      // absolute.
      subjects.push_back({fs::path(argv[i]).stem().string(), fs::absolute(argv[i])});
    }
  }
  const uint64_t content = short_run ? (2u << 20) : (16u << 20);
  const double budget = short_run ? 0.2 : 1.5;

  if (subjects.empty()) {
    const fs::path fixtures = Fixtures();
    // Not fatal: the groups below find no members and are skipped, and the package can still be
    // measured.
    if (!fs::is_directory(fixtures)) {
      std::fprintf(stderr, "bench_installer: no ZIP fixtures at %s; name archives to measure\n",
                   fixtures.c_str());
    }
    const struct {
      const char* label;
      std::vector<const char*> sources;
      uint16_t method_low, method_high;
    } groups[] = {
        {"stored", {"sharpcompress/Zip.none.zip"}, 0, 0},
        {"shrunk", {"sharpcompress/Zip.shrink.zip", "commons-compress/SHRUNK.ZIP"}, 1, 1},
        {"reduced", {"sharpcompress/Zip.reduce1.zip", "sharpcompress/Zip.reduce4.zip"}, 2, 5},
        {"imploded", {"commons-compress/moby-imploded.zip", "sharpcompress/Zip.implode.zip"}, 6, 6},
    };
    for (const auto& group : groups) {
      std::vector<Member> members;
      for (const char* source : group.sources) {
        for (Member& m : Members(ReadFile(fixtures / source))) {
          // Dropping empty members, folders among them, also ensures that every round of Repeat
          // adds content and so reaches its target.
          if (m.method >= group.method_low && m.method <= group.method_high && m.size > 0) {
            members.push_back(std::move(m));
          }
        }
      }
      if (members.empty()) continue;
      const fs::path path = work / "archives" / (std::string(group.label) + ".zip");
      const Bytes zip = Repeat(members, content);
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the archive before it is measured.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
      subjects.push_back({group.label, path});
    }
    // Found from the executable's own location, so the current folder does not matter.
    const fs::path package = fs::read_symlink("/proc/self/exe").parent_path() / "../dist/TOLVAN.XXX";
    if (fs::exists(package)) subjects.push_back({"package", fs::canonical(package)});
  }

  installer::SetMessageSink([](std::string_view) {});
  const bool have_unzip = std::system("unzip -v >/dev/null 2>&1") == 0;
  if (!have_unzip) std::fprintf(stderr, "bench_installer: unzip not found, no peer figures\n");

  for (const Subject& s : subjects) {
    const std::vector<Member> members = Members(ReadFile(s.archive));
    uint64_t ours = 0, theirs = 0;
    bool same_work = true;
    for (const Member& m : members) {
      // Each rate counts only the methods credited to that side: a reduced member adds to ours
      // alone, a deflated one (8) to theirs alone. Either clears same_work, and the ratio is left
      // out because the byte counts differ.
      if (m.method <= 6) ours += m.size;
      if (!Reduced(m.method)) theirs += m.size;
      if (Reduced(m.method) || m.method > 6) same_work = false;
    }
    const double our_time = TimeOurs(s.archive, work, budget);
    // Decimal megabytes: 16777216 bytes in 0.1 s print as 167.8 MB/s.
    const double our_rate = ours / our_time / 1e6;
    std::printf("extract_%s: %.1f MB/s\n", s.label.c_str(), our_rate);
    if (!have_unzip || theirs == 0) continue;
    std::error_code ec;
    fs::remove_all(work / "ours", ec);
    fs::create_directories(work / "ours");
    const double unzip_time = TimeUnzip(s.archive, work / "unzip", budget);
    fs::remove_all(work / "unzip", ec);
    fs::create_directories(work / "unzip");
    if (unzip_time <= 0) {
      std::printf("unzip_%s: failed\n", s.label.c_str());
      continue;
    }
    const double unzip_rate = theirs / unzip_time / 1e6;
    std::printf("unzip_%s: %.1f MB/s\n", s.label.c_str(), unzip_rate);
    if (same_work) std::printf("extract_vs_unzip_%s: %.2f x\n", s.label.c_str(), our_rate / unzip_rate);
  }
  installer::SetMessageSink({});
  std::error_code ec;
  // Any value of BENCH_KEEP, even an empty one, leaves the work folder in place.
  if (!std::getenv("BENCH_KEEP")) fs::remove_all(work, ec);
  return 0;
}
