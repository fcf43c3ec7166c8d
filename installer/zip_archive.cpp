// The ZIP record walk and ExtractMember.
#include "installer/zip_archive.h"

#include <cstdio>
#include <memory>
#include <string>

#include "installer/archive_reader.h"
#include "installer/dos_handles.h"
#include "installer/member_io.h"
#include "installer/member_names.h"
#include "installer/messages.h"
#include "installer/methods.h"
#include "platform/dos.h"

namespace installer {
namespace {

// Walks a ZIP archive from its first byte as a chain of records, told apart by their four-byte
// signatures, and unpacks file members as they are met; the central directory is only stepped
// over. ExtractArchive opens the archive and hands the handle to a Walk, whose Run loop dispatches
// on each signature. A local header leads to ExtractMember, which resolves the name and lets
// ExtractFile stream the data from the archive through MemberIo and the method's decoder into a
// DOS file. Findings gather in report_, which Run returns.
constexpr uint32_t kLocalHeader = 0x04034B50;    // "PK" 3 4
constexpr uint32_t kCentralHeader = 0x02014B50;  // "PK" 1 2
constexpr uint32_t kEndRecord = 0x06054B50;      // "PK" 5 6
constexpr unsigned kTextMax = 255;
constexpr char kProgress = '\xB1';               // a shaded block per full buffer

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The high half is widened before the shift, so a half of 0x8000 or more cannot run into the sign
// bit of an int. The bytes 50 4B 03 04 give 0x4B50 and 0x0403, together 0x04034B50.
uint32_t Le32(const uint8_t* p) { return Le16(p) | uint32_t{Le16(p + 2)} << 16; }

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The fixed part after the signature, which Run has already read, so offsets are four lower than
// when counted from the signature. Bytes 0 and 1, the version needed, are not kept.
struct LocalHeader {
  uint16_t flags, method, time, date;
  uint32_t crc, compressed, size;
  uint16_t name_length, extra_length;

  explicit LocalHeader(const uint8_t* h)
      : flags(Le16(h + 2)), method(Le16(h + 4)), time(Le16(h + 6)), date(Le16(h + 8)),
        crc(Le32(h + 10)), compressed(Le32(h + 14)), size(Le32(h + 18)),
        name_length(Le16(h + 22)), extra_length(Le16(h + 24)) {}
};

class Walk {
 public:
  explicit Walk(uint16_t archive) : archive_(archive), io_(std::make_unique<MemberIo>()) {}

  ExtractReport Run() {
    report_.archive = ArchiveState::kCut;  // until the end record is read
    uint8_t signature[4];
    for (bool first = true;; first = false) {
      const int32_t got = archive_.Read(signature, 4);
      if (got != 4) {
        // Only zero bytes at the very first signature count as empty; a first signature cut after
        // one to three bytes stays kCut.
        if (first && got == 0) report_.archive = ArchiveState::kEmpty;
        break;
      }
      bool go_on = false;
      switch (Le32(signature)) {
        case kLocalHeader: go_on = ExtractMember(); break;
        // The lengths of name, extra field and comment.
        case kCentralHeader: go_on = SkipRecord(42, {24, 26, 28}); break;
        case kEndRecord:
          // go_on stays false, so the walk ends here either way; the archive counts as whole only
          // when the record and its comment could be passed.
          if (SkipRecord(18, {16})) report_.archive = ArchiveState::kWhole;
          break;
        default:
          SayLine("Invalid Zipfile Header");
          report_.archive = ArchiveState::kDamaged;
          break;
      }
      if (report_.end != ExtractEnd::kWalked || !go_on) break;
    }
    return report_;
  }

 private:
  bool ReadFixed(uint8_t* buffer, uint16_t size) {
    if (archive_.Read(buffer, size) == size) return true;
    SayLine("Invalid Zipfile Header");  // the archive ends inside a header
    return false;
  }

  bool Skip(uint32_t bytes) { return archive_.Skip(bytes); }

  // A variable part kept as text: its first 255 bytes; the rest is skipped.
  bool ReadText(uint16_t length, std::string& text) {
    const uint16_t kept = length < kTextMax ? length : kTextMax;
    text.assign(kept, '\0');
    if (kept > 0 && !ReadFixed(reinterpret_cast<uint8_t*>(text.data()), kept)) return false;
    // Skipping the rest puts the reader at the next field: a length of 300 keeps 255 bytes and
    // skips 45.
    return Skip(length - kept);
  }

  // A central directory or end record: its fixed part, then the variable
  // parts whose lengths sit at the given offsets of it.
  bool SkipRecord(uint16_t fixed_size, std::initializer_list<unsigned> length_offsets) {
    // Sized for the larger of the two records; a fixed_size above 42 would overrun it.
    uint8_t fixed[42];
    if (!ReadFixed(fixed, fixed_size)) return false;
    for (unsigned at : length_offsets) {
      if (!Skip(Le16(fixed + at))) return false;
    }
    return true;
  }

  // Returns whether the walk can go on. A refused, damaged or unknown member still gives true as
  // long as the end of its data can be reached.
  bool ExtractMember() {
    uint8_t fixed[26];
    if (!ReadFixed(fixed, sizeof fixed)) return false;
    const LocalHeader header(fixed);
    std::string name;
    if (!ReadText(header.name_length, name) || !Skip(header.extra_length)) return false;
    const uint32_t data_start = archive_.position();

    const MemberPath path = ResolveMemberName(name);
    if (!path.unsafe.empty()) {
      ++report_.members;
      SayLine("   Skipping: " + name + " (unsafe name: " + std::string(path.unsafe) + ")");
      Failed(name, "unsafe name, not installed");
    } else if (path.is_directory) {
      // A folder entry is not counted in members, and it writes no file.
      MakeFolders(path.dos_name);
      SayLine("   Creating: " + name);
    } else {
      ++report_.members;
      ExtractFile(header, name, path.dos_name);
      if (report_.end != ExtractEnd::kWalked) return false;
    }
    const uint64_t data_end = uint64_t{data_start} + header.compressed;
    // Added in 64 bits, because the header may give any size: 0x100 + 0xFFFFFFF0 is 0x1000000F0,
    // which ends the walk here instead of wrapping round to 0xF0.
    return data_end <= UINT32_MAX && archive_.SkipTo(static_cast<uint32_t>(data_end));
  }

  // Creates the folders a name runs through ("A\B\C.TXT": A and A\B).
  // Members of one folder usually follow each other: the folder checked
  // last is not checked again.
  void MakeFolders(const std::string& dos_name) {
    // Only what lies before the last backslash is folder path; a name without a backslash needs no
    // folders.
    const size_t last = dos_name.rfind('\\');
    if (last == std::string::npos || dos_name.compare(0, last, made_folder_) == 0) return;
    for (size_t at = dos_name.find('\\'); at != std::string::npos;
         at = dos_name.find('\\', at + 1)) {
      const std::string folder = dos_name.substr(0, at);
      uint8_t attr = 0;
      // A plain file with the folder's name does not pass this test and goes on to MkDir.
      if (pc::dos::GetAttributes(folder, attr) == 0 && (attr & pc::dos::kAttrDirectory)) continue;
      SetDosName(folder);
      const uint16_t code = pc::dos::MkDir(folder);
      if (code != 0) {
        Say(" DOS error [" + DosErrorReason(code) + "] on file [" + folder + "] ");
        SayLine();
        // made_folder_ is left as it was, so the next member below this path tries again.
        return;
      }
    }
    made_folder_ = dos_name.substr(0, last);
  }

  void ExtractFile(const LocalHeader& header, const std::string& name,
                   const std::string& dos_name) {
    MakeFolders(dos_name);
    const int32_t created = DosCreate(dos_name);
    // Unlike the other failures of a member, this one ends the whole walk, through report_.end.
    if (created < 0) {
      SayLine("Can't create output: " + name);
      Failed(name, "cannot be created");
      report_.end = ExtractEnd::kCannotCreate;
      return;
    }
    const uint16_t out = static_cast<uint16_t>(created);
    bool write_failed = false, data_cut = false;
    // The callbacks hold references to locals of this call, so they must not run after it returns;
    // each member hands Start a fresh set.
    io_->Start({header.flags, header.compressed, header.size},
               // The reader asks for no more than the member holds: a short
               // read means the archive ends inside the member.
               [this, &data_cut](uint8_t* buffer, uint16_t count) {
                 const int32_t got = archive_.Read(buffer, count);
                 if (got < count) data_cut = true;
                 return got;
               },
               [out, &write_failed](const uint8_t* data, uint16_t count) {
                 // After one failed write no further block goes to the file, but the decoder is
                 // not told and runs on.
                 if (!write_failed && DosWrite(out, data, count) < 0) write_failed = true;
               },
               [] { Say(std::string_view(&kProgress, 1)); });
    const Method* method = FindMethod(header.method);
    DecodeStatus status = DecodeStatus::kDone;
    if (method) {
      Say(std::string(method->label) + name + ": ");
      status = method->unpack(*io_, method->argument);
    } else {
      Say("Unknown compression method.");
    }
    // Called while out is still open, since any output handed over here goes through the write
    // callback to that handle.
    io_->Finish();
    uint16_t date = header.date, time = header.time;
    DosFileTime(out, true, date, time);
    DosClose(out);
    const bool crc_failed = io_->crc() != header.crc;
    if (crc_failed) {
      SayLine("WARNING - preceeding fails CRC check.");
      SayLine("Stored CRC=" + Hex8(header.crc));
      SayLine("Calculated CRC=" + Hex8(io_->crc()));
    }
    SayLine(write_failed ? "  failed." : "  done.");
    // The reason that explains the others best.
    if (!method) Failed(name, "unknown compression method " + std::to_string(header.method));
    else if (write_failed) Failed(name, "could not be written whole (disk full?)");
    else if (data_cut) Failed(name, "the archive ends inside it");
    else if (status != DecodeStatus::kDone) Failed(name, "damaged data");
    else if (crc_failed) Failed(name, "fails the CRC check");
  }

  void Failed(const std::string& name, const std::string& reason) {
    report_.failed.push_back(name + ": " + reason);
  }

  ArchiveReader archive_;
  std::unique_ptr<MemberIo> io_;
  ExtractReport report_;
  // The last folder path found or made in full, without its final backslash; empty at the start.
  std::string made_folder_;
};

}  // namespace

ExtractReport ExtractArchive(std::string_view archive_name) {
  int32_t archive = -1;
  for (int attempt = 0; attempt < 3 && archive < 0; ++attempt) {
    archive = DosOpen(archive_name, pc::dos::kRead);
  }
  // The default report already says kMissing, with no members and no failures.
  if (archive < 0) return {};
  const ExtractReport report = Walk(static_cast<uint16_t>(archive)).Run();
  DosClose(static_cast<uint16_t>(archive));
  return report;
}

}  // namespace installer
