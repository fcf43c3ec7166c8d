// The viewer's heap budget (see viewer_heap.h).
#include "viewer/viewer_heap.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine.h"

namespace qs::heap {
namespace {
// Keeps a byte budget over malloc: Get refuses a block the budget cannot cover and subtracts the
// size of one it hands out, and Release adds it back.
uint32_t g_free = kDefaultFree;

void ForgetHeap() { g_free = kDefaultFree; }
// The initializer registers the hook at start-up.
const bool g_hooked = (pc::AtMachineReset(ForgetHeap), true);
}  // namespace

uint32_t MemAvail() { return g_free; }
uint32_t MaxAvail() { return std::min(g_free, kMaxBlock); }

void* Get(uint32_t bytes) {
  if (bytes == 0 || bytes > MaxAvail()) return nullptr;
  void* block = std::malloc(bytes);
  if (block != nullptr) g_free -= bytes;
  return block;
}

// bytes must be the size given to Get, or the budget drifts.
void Release(void* block, uint32_t bytes) {
  if (block == nullptr) return;
  std::free(block);
  g_free += bytes;
}

void SetFree(uint32_t bytes) { g_free = bytes; }

}  // namespace qs::heap
