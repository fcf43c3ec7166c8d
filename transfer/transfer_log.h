// The files the transfers moved since the last look: one record for each
// file a transfer finished, skipped or gave up on, in order. The session's
// usage log takes them at the end of a call.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tolvan {

struct TransferRecord {
  std::string protocol;  // "ZModem", "XModem-1K", "XModem/CRC", "XModem" or an external protocol's name
  bool download = true;
  std::string file;      // the name as the transfer knew it
  std::string result;    // "OK", "skipped" or "failed"
};

// At most this many records are kept between two looks; later ones are only
// counted, so a remote that offers file after file cannot grow the list.
inline constexpr size_t kMaxTransferRecords = 64;

void RecordTransfer(TransferRecord record);
// The records since the last call, and how many more did not fit.
std::vector<TransferRecord> TakeTransferRecords(size_t& not_kept);

}  // namespace tolvan
