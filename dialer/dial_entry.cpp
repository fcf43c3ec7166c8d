// The directory file's records, read and written with the runtime's checked
// record files; the file is open only for the length of one operation.
#include "dialer/dial_entry.h"

#include "platform/runtime.h"

namespace dialer {
namespace {

using pc::rt::Check;

// Seeks to an existing record; a record past the end is reported as reading
// past the end of the file.
void SeekRecord(pc::rt::RecordFile& file, uint32_t index) {
  uint32_t records = 0;
  Check(file.Size(records));
  if (index >= records) pc::rt::RunError(pc::rt::kErrReadPastEnd);
  Check(file.Seek(index));
}

}  // namespace

DialEntry MakeEntry(std::string_view name, std::string_view number, int32_t baud, char parity,
                    uint8_t data_bits, uint8_t stop_bits, uint8_t clicker) {
  DialEntry e{};
  e.Name = name;
  e.Number = number;
  e.Baud.set(baud);
  e.Parity = std::string_view(&parity, 1);
  e.DataBits = data_bits;
  e.StopBits = stop_bits;
  e.Clicker = clicker;
  return e;
}

DialEntry DefaultEntry() { return MakeEntry("Vertrauen BBS", "vert.synchro.net"); }

void CreateDefaultDirectory() {
  const DialEntry entry = DefaultEntry();
  pc::rt::RecordFile f;
  f.Assign(kDirectoryFileName);
  Check(f.Rewrite(kDialEntrySize));
  Check(f.Write(&entry));
  Check(f.Close());
}

DialEntry ReadEntry(uint32_t index) {
  DialEntry entry{};
  pc::rt::RecordFile f;
  f.Assign(kDirectoryFileName);
  Check(f.Reset(kDialEntrySize));
  SeekRecord(f, index);
  Check(f.Read(&entry));
  Check(f.Close());
  return entry;
}

void ReplaceEntry(uint32_t index, const DialEntry& entry) {
  pc::rt::RecordFile f;
  f.Assign(kDirectoryFileName);
  Check(f.Reset(kDialEntrySize));
  SeekRecord(f, index);
  Check(f.Write(&entry));
  Check(f.Close());
}

void AppendEntry(const DialEntry& entry) {
  pc::rt::RecordFile f;
  f.Assign(kDirectoryFileName);
  if (pc::rt::FileExists(kDirectoryFileName)) Check(f.Reset(kDialEntrySize));
  else Check(f.Rewrite(kDialEntrySize));
  uint32_t records = 0;
  Check(f.Size(records));
  Check(f.Seek(records));
  Check(f.Write(&entry));
  Check(f.Close());
}

}  // namespace dialer
