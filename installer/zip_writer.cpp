// ZIP archive writer.
#include "installer/zip_writer.h"

#include "installer/crc32.h"
#include "installer/shrink.h"

namespace installer {
namespace {

// Builds a whole ZIP archive in one byte vector, front to back, without patching earlier bytes.
// WriteZip appends each member's header, name and data and notes method, CRC, size and offset in a
// Written. The central directory is then made from those notes, with PutCommon keeping the shared
// fields of both headers alike, and the end record from the directory's start and size.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Written {
  uint16_t method;
  uint32_t crc, compressed, offset;
};

// The fields local and central headers share, from "version needed" on.
void PutCommon(std::vector<uint8_t>& out, const ZipMember& m, const Written& w) {
  Put16(out, 10);  // version needed: 1.0
  Put16(out, 0);   // flags
  Put16(out, w.method);
  Put16(out, m.time);
  Put16(out, m.date);
  Put32(out, w.crc);
  Put32(out, w.compressed);
  Put32(out, static_cast<uint32_t>(m.data.size()));
  Put16(out, static_cast<uint32_t>(m.name.size()));
  Put16(out, 0);  // extra field length
}

}  // namespace

std::vector<uint8_t> WriteZip(const std::vector<ZipMember>& members) {
  std::vector<uint8_t> out;
  std::vector<Written> written;
  for (const ZipMember& m : members) {
    // The running CRC is inverted to give the stored value. The offset is taken before anything of
    // this member is appended, so it points at the local header's signature.
    Written w{0, ~Crc32Update(kCrc32Start, m.data.data(), m.data.size()), 0,
              static_cast<uint32_t>(out.size())};
    std::vector<uint8_t> packed;
    if (m.method == 1) {
      packed = Shrink(m.data.data(), m.data.size());
      // Only a strictly smaller result is used: 100 bytes that shrink to 100 stay stored, as does
      // an empty member.
      if (packed.size() < m.data.size()) w.method = 1;
    }
    const std::vector<uint8_t>& body = w.method == 1 ? packed : m.data;
    w.compressed = static_cast<uint32_t>(body.size());
    Put32(out, 0x04034B50);
    PutCommon(out, m, w);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), body.begin(), body.end());
    written.push_back(w);
  }
  const uint32_t directory = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < members.size(); ++i) {
    Put32(out, 0x02014B50);
    Put16(out, 10);  // made by: DOS, 1.0
    PutCommon(out, members[i], written[i]);
    Put16(out, 0);   // comment length
    Put16(out, 0);   // disk number
    Put16(out, 0);   // internal attributes
    Put32(out, 0x20);  // external attributes: archive bit
    Put32(out, written[i].offset);
    out.insert(out.end(), members[i].name.begin(), members[i].name.end());
  }
  const uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  // Entries on this disk, then entries in total: the same number, as the archive is one piece.
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, directory_size);
  Put32(out, directory);
  Put16(out, 0);  // comment length
  return out;
}

}  // namespace installer
