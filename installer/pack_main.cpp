// tolvan-pack: writes the package's installation archive.
//   tolvan-pack [--store] ARCHIVE FILE[=MEMBER]...
// Each FILE becomes a member named MEMBER (default: its file name), dated
// with the file's modification time, shrunk unless --store is given (or
// shrinking does not pay).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "installer/zip_writer.h"

namespace {

// Reads each input file whole into a ZipMember, stamps it with a DOS date and time, lets WriteZip
// turn the members into archive bytes and writes those out. Every input is loaded before the
// archive is opened, so an unreadable file ends the run with an existing archive untouched.
bool Load(const std::string& path, installer::ZipMember& member) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  member.data.assign(std::istreambuf_iterator<char>(in), {});
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  // The date field counts from 1980 and cannot hold an earlier year; month and day are kept as
  // they are.
  const int year = local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900;
  // Year, month and day take 7, 4 and 5 bits: 15 March 2024 is 44, 3, 15, or 0x586F.
  member.date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Seconds are halved to fit five bits, so an odd second is lost.
  member.time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  uint16_t method = 1;
  if (argc > 1 && std::strcmp(argv[1], "--store") == 0) {
    method = 0;
    ++first;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: tolvan-pack [--store] ARCHIVE FILE[=MEMBER]...\n");
    return 2;
  }
  std::vector<installer::ZipMember> members;
  for (int i = first + 1; i < argc; ++i) {
    std::string path = argv[i], name;
    // The first '=' splits, so only MEMBER may contain another one.
    if (const auto eq = path.find('='); eq != std::string::npos) {
      name = path.substr(eq + 1);
      path.resize(eq);
    } else {
      name = std::filesystem::path(path).filename().string();
    }
    installer::ZipMember member;
    member.name = name;
    member.method = method;
    if (!Load(path, member)) {
      std::fprintf(stderr, "tolvan-pack: cannot read %s\n", path.c_str());
      return 1;
    }
    members.push_back(std::move(member));
  }
  const auto archive = installer::WriteZip(members);
  const std::string out_path = argv[first];
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  // Closing flushes the last bytes, so a full disk may show only after this.
  out.close();
  if (!out) {
    std::fprintf(stderr, "tolvan-pack: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
