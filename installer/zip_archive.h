// ExtractArchive: walks a ZIP archive (the 1.x generation of the format)
// record by record from its start and unpacks every member into the current
// directory: stored, shrunk, reduced and imploded members, each CRC-32
// checked, each file given the archive's date and time. Progress, warnings
// and errors are lines of text through the message sink (messages.h).
//
// Departures from the plain walk, each because the plain one loses data or
// acts on outside input unsafely:
// - After each member the walk goes on at the end of its compressed data as
//   the header gives it, whatever the decoder took, so a member of an
//   unknown method or a refused member does not end the walk.
// - Names and extra fields longer than 255 bytes are skipped in full.
// - Member names that leave the current directory or name a device are
//   refused with a line; folders in names are created.
// - A failed write (a full disk) is reported once and the member ends with
//   "  failed." instead of "  done.".
// - A read error or an archive that ends inside a member's data ends that
//   member's data (the CRC warning follows) instead of handing out stale
//   bytes.
// - The walk reports what it could not do (the archive missing, damaged or
//   cut short; each member not installed whole and why), so that a failed
//   installation is not reported as a finished one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace installer {

enum class ExtractEnd {
  kWalked,          // the walk ended (end record, end of file, bad header, no archive)
  kCannotCreate,    // an output file could not be created: the program must end
};

// How far the archive itself could be read.
enum class ArchiveState {
  kWhole,    // walked up to its end record
  kMissing,  // could not be opened
  kEmpty,    // holds nothing
  kDamaged,  // a record that is no ZIP record (the walk stopped there)
  kCut,      // ends, or could not be read further, before its end record
};

// What the walk did, for the installer's last word on it.
struct ExtractReport {
  ExtractEnd end = ExtractEnd::kWalked;
  ArchiveState archive = ArchiveState::kMissing;
  int members = 0;                  // file members met
  // One "NAME: reason" per member that was not installed whole, in order.
  std::vector<std::string> failed;

  bool complete() const { return archive == ArchiveState::kWhole && failed.empty(); }
};

ExtractReport ExtractArchive(std::string_view archive_name);

}  // namespace installer
