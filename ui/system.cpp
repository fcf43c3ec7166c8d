// The toolkit's helpers: printer status, clock text, commands and the shell,
// the code page 437 case table, file existence and system information.
#include "ui/system.h"

#include <cstdio>

#include "platform/bios.h"
#include "platform/runtime.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace {

// Upper case of 0x80..0xA5 as DOS maps code page 437 for the United States.
constexpr uint8_t kUpperHigh[0xA6 - 0x80] = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49,
    0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99,
    0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5};

std::string Number(int value) { return std::to_string(value); }

}  // namespace

bool PrinterReady(int lpt) {
  if (lpt < 1 || lpt > 3) return false;
  // The BIOS counts printers from 0. The mask leaves bit 6 out, so 0xD0 passes like 0x90, while
  // 0xB0 fails because bit 5 is set.
  return (pc::bios::PrinterStatus(static_cast<uint8_t>(lpt - 1)) & 0xB8) == 0x90;
}

// The remainder of 12 turns both midnight and noon into 0, which is shown as 12; hour 13 gives 1
// and p.m.
std::string TimeText(int hour, int minute, int second) {
  const bool pm = hour >= 12;
  int shown = hour % 12;
  if (shown == 0) shown = 12;
  char text[32];
  std::snprintf(text, sizeof text, "%2d:%02d:%02d %s", shown, minute, second,
                pm ? "p.m." : "a.m.");
  return text;
}

std::string TimeText() {
  uint8_t h, m, s, hundredths;
  pc::dos::GetTime(h, m, s, hundredths);
  return TimeText(h, m, s);
}

uint16_t RunCommand(std::string_view text, const std::vector<std::string>& files) {
  pc::dos::Command command;
  command.text = std::string(text);
  command.files = files;
  // The two SwapVectors calls form a pair around the command. A return placed between them would
  // skip the second one.
  pc::rt::SwapVectors();
  const uint16_t result = pc::dos::RunCommand(command);
  pc::rt::SwapVectors();
  return result;
}

uint16_t RunOnShippedFile(std::string_view program, std::string_view name) {
  const std::string file = pc::dos::ShippedFile(name);
  // An unchanged name means the file is reached by its bare name, which can go straight into the
  // command text. Any other path goes through files, so that it arrives as one quoted word even
  // with blanks in it.
  if (file == name) return RunCommand(std::string(program) + " " + file);
  return RunCommand(program, {file});
}

uint16_t RunShell(std::string_view message) {
  pc::rt::SwapVectors();
  const uint16_t result = pc::dos::RunShell(message);
  pc::rt::SwapVectors();
  return result;
}

// Bytes from 0xA6 up, and those below 0x80 other than a to z, come back unchanged. The table
// starts at 0x80, so 0x87 reads entry 7.
uint8_t CaseMapChar(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 32);
  if (ch >= 0x80 && ch < 0xA6) return kUpperHigh[ch - 0x80];
  return ch;
}

uint8_t LowerCaseChar(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch + 32);
  // Capitals of their own: the first lower-case letter that maps to them.
  if (ch >= 0x80 && ch < 0xA6) {
    // Searches the table backwards. The last condition limits this to characters that are their
    // own upper case: 0x80 finds 0x87, the first other byte that maps to it. Without a match the
    // character is returned as it is.
    for (uint8_t c = 0x80; c < 0xA6; ++c)
      if (c != ch && kUpperHigh[c - 0x80] == ch && CaseMapChar(ch) == ch) return c;
  }
  return ch;
}

std::string CaseMap(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(CaseMapChar(static_cast<uint8_t>(c)));
  return out;
}

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  pc::dos::FindData found;
  // DOS find first leaves out hidden, system and directory entries unless their bits are asked
  // for.
  constexpr uint8_t kAny = pc::dos::kAttrReadOnly | pc::dos::kAttrHidden | pc::dos::kAttrSystem |
                           pc::dos::kAttrDirectory | pc::dos::kAttrArchive;
  return pc::dos::FindFirst(path, kAny, found) == 0;
}

SystemInfo ReadSystemInfo() {
  SystemInfo info;
  info.display_type = pc::bios::DisplayTypeCode();
  info.machine_model = static_cast<int8_t>(pc::bios::RomModelByte());
  const uint16_t equipment = pc::bios::EquipmentWord();
  // The top two bits count the parallel ports and bits 9 to 11 the serial ports: 0x4421 gives 1
  // and 2.
  info.parallel_ports = equipment >> 14;
  info.serial_ports = (equipment >> 9) & 7;
  // Bit 0 tells whether there are floppy drives at all; bits 6 and 7 hold their number less one,
  // so 0x4421 means one drive.
  info.floppy_drives = (equipment & 1) ? ((equipment >> 6) & 3) + 1 : 0;
  info.game_adapter = equipment & 0x1000;
  info.serial_printer = equipment & 0x2000;
  info.math_coprocessor = equipment & 0x0002;
  info.rom_date = pc::bios::RomDate();
  info.base_memory_kb = pc::bios::BaseMemoryKb();
  info.extended_memory_kb = pc::bios::ExtendedMemoryKb();
  info.expanded_memory = pc::bios::ExpandedMemoryPresent();
  uint8_t major, minor;
  pc::dos::GetVersion(major, minor);
  info.dos_version = Number(major) + "." + Number(minor);
  pc::dos::GetCountryInfo(info.country);
  return info;
}

const SystemInfo& StartupSystemInfo() {
  // Must come before the read, because startup is what fills system_info.
  internal::EnsureStarted();
  return internal::State().system_info;
}

}  // namespace ui
