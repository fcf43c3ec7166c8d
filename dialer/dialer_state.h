// The dialing directory's state for one visit: the setup copy, the browsed
// list, the entry being dialed and the dial cycle's counters. Everything is
// reset each time the directory opens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/setup_record.h"
#include "dialer/dial_cycle.h"
#include "dialer/dial_entry.h"
#include "dialer/directory_list.h"

namespace dialer {

struct DialerState {
  tolvan::SetupRecord setup{};  // read from "setup.sls"; DialTime may change here
  DirectoryList list;
  size_t count_read = 0;        // records loaded
  size_t records_in_file = 0;   // more than count_read when the list was cut
  DialEntry current{};          // the record read last for a dial
  uint32_t queue[kMaxQueue] = {};  // record numbers
  uint16_t queue_length = 0;    // 0: the highlighted entry alone
  uint16_t queue_position = 0;  // 1-based
  uint16_t attempt = 0;
  uint32_t seconds = 0;         // clock seconds seen in the current attempt
  std::string last_time;        // the clock text at the previous poll
  std::string received;         // modem reply of the current attempt (bounded)
  int last_key = 0;             // the last key the dial loop read
  bool dialed = false;          // a dial attempt was made in this visit
};

DialerState& Dialer();
// Back to its start (each visit of the directory, and a machine reset).
void ResetDialerState();

}  // namespace dialer
