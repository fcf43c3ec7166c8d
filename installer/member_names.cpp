// Member name checks.
#include "installer/member_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "installer/dos_handles.h"

namespace installer {
namespace {

// Turns a stored member name into a DOS path and, where the path is not acceptable, a short
// reason. ResolveMemberName unifies the separators, handles blank names itself and passes the rest
// to Problem, which checks the whole path and then each part. An empty reason means no check
// objected.
constexpr std::array<std::string_view, 12> kDevices = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsDevice(std::string_view part) {
  // DOS ignores an extension on a device name, so "nul .txt" is reduced to "NUL" before the
  // lookup.
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = Upper(base);
  return std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end();
}

// "..", "...", ". ." and the like: DOS takes them as the parent.
bool IsParent(std::string_view part) {
  return std::count(part.begin(), part.end(), '.') >= 2 &&
         part.find_first_not_of(". ") == std::string_view::npos;
}

// Nothing but characters 0..32 before the first zero byte and within the
// length DOS takes.
bool IsBlank(std::string_view name) {
  name = name.substr(0, name.find('\0')).substr(0, kDosNameMax);
  // The cast keeps characters above 127 from being negative and counting as blank. An empty name
  // is blank too.
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) <= 32; });
}

std::string_view Problem(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return "has a drive";
  if (name.front() == '\\') return "starts at the root";
  size_t start = 0;
  // The bound is inclusive: "DIR\" ends with an empty part at offset 4, which passes both checks.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('\\', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (IsParent(part)) return "has a \"..\" part";
    if (IsDevice(part)) return "is a device name";
    start = end + 1;
  }
  return {};
}

}  // namespace

MemberPath ResolveMemberName(std::string_view stored_name) {
  MemberPath path;
  std::string name(stored_name);
  std::replace(name.begin(), name.end(), '/', '\\');
  path.dos_name = DosNameOf(name);
  if (IsBlank(name)) {
    path.unsafe = "has no name";  // DOS would be handed "Nul"
    return path;
  }
  path.is_directory = path.dos_name.back() == '\\';
  path.unsafe = Problem(path.dos_name);
  return path;
}

}  // namespace installer
