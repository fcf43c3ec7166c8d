// The transfer records, kept in one bounded list.
#include "transfer/transfer_log.h"

#include <utility>

#include "platform/machine.h"

namespace tolvan {
namespace {

// Appends records up to a limit, counts those beyond it, and hands over list and count together in
// a take that empties both, as a machine reset also does.
struct TransferLog {
  std::vector<TransferRecord> records;
  size_t not_kept = 0;
};
TransferLog g_log;

void ForgetTransfers() { g_log = TransferLog{}; }
// The comma expression lets the registration run as this constant is initialised.
const bool g_hooked = (pc::AtMachineReset(ForgetTransfers), true);

}  // namespace

void RecordTransfer(TransferRecord record) {
  if (g_log.records.size() < kMaxTransferRecords) g_log.records.push_back(std::move(record));
  else ++g_log.not_kept;
}

std::vector<TransferRecord> TakeTransferRecords(size_t& not_kept) {
  not_kept = g_log.not_kept;
  TransferLog taken = std::exchange(g_log, TransferLog{});
  return std::move(taken.records);
}

}  // namespace tolvan
