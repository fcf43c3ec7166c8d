// The transfer records as text, for the tests.
#pragma once
#include <string>
#include <vector>

#include "transfer/transfer_log.h"

namespace tolvan {

// The transfers recorded since the last look, one "protocol direction file
// result" each.
inline std::vector<std::string> RecordedTransfers() {
  size_t more = 0;
  std::vector<std::string> out;
  for (const TransferRecord& r : TakeTransferRecords(more))
    out.push_back(r.protocol + (r.download ? " download " : " upload ") + (r.file.empty() ? "" : r.file + " ") + r.result);
  return out;
}

}  // namespace tolvan
