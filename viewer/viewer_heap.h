// The viewer's share of the PC's conventional memory: the heap that holds
// the reader's block buffer and line index. The reader asks how much is
// free before it sizes its block and its index, as a real-mode program
// must; a test can shrink the heap to reach the "memory short" paths.
#pragma once
#include <cstdint>

namespace qs::heap {

// Free heap of a viewer started from a DOS prompt.
inline constexpr uint32_t kDefaultFree = 512 * 1024;
// The largest single block a real-mode heap hands out.
inline constexpr uint32_t kMaxBlock = 65528;

uint32_t MemAvail();  // all free bytes
uint32_t MaxAvail();  // the largest block that can be had now

// Null when fewer than bytes are free (or bytes exceeds kMaxBlock).
void* Get(uint32_t bytes);
void Release(void* block, uint32_t bytes);

// Tests: set the free heap (live blocks are not tracked across this). A
// machine reset gives it kDefaultFree again.
void SetFree(uint32_t bytes);

}  // namespace qs::heap
