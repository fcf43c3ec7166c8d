// A count of what the front end has handed the machine: keys stored in the
// BIOS buffer and mouse events. A program that must notice input that came
// between its own looks at keyboard and mouse compares two readings; a
// reading is plain memory, not an interrupt window.
#pragma once
#include <cstdint>

namespace pc {

inline uint32_t g_host_input_count = 0;

inline uint32_t HostInputCount() { return g_host_input_count; }
inline void CountHostInput() { ++g_host_input_count; }

}  // namespace pc
