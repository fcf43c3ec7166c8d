// The extractor's thin layer of DOS file-handle calls. Each call does one
// DOS function; every call but open and close reports its own failure as a
// line " DOS error [reason] on file [name] " and returns -1. The name in
// the report is the one last given to SetDosName, which every name passes
// through first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace installer {

inline constexpr unsigned kDosNameMax = 64;

// The name as DOS is handed it: cut at a zero byte and to 64 characters,
// trailing characters 0..32 removed, "Nul" when nothing is left.
std::string DosNameOf(std::string_view name);
// DosNameOf, remembered for error reports.
std::string SetDosName(std::string_view name);
const std::string& LastDosName();

// Reason text of a DOS error code ("file not found"; other codes as numbers).
std::string DosErrorReason(uint16_t code);

int32_t DosOpen(std::string_view name, uint8_t mode);  // handle, or -1 (no report)
int32_t DosCreate(std::string_view name);              // normal attributes; handle or -1
int32_t DosRead(uint16_t handle, void* buffer, uint16_t count);  // bytes read or -1
// All count bytes or -1: a short write (a full disk) is a failure too.
int32_t DosWrite(uint16_t handle, const void* buffer, uint16_t count);
int32_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin);  // new position or -1
void DosClose(uint16_t handle);
// Gets (set false) or sets the handle's packed DOS date and time; 0 or -1.
int32_t DosFileTime(uint16_t handle, bool set, uint16_t& date, uint16_t& time);

}  // namespace installer
