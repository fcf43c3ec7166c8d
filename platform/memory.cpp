// The PC's conventional memory: one static megabyte (plus the wrap-around area).
#include "platform/memory.h"

namespace pc {
namespace {

alignas(16) uint8_t g_memory[kMemoryBytes];

}  // namespace

uint8_t* MemoryBase() { return g_memory; }

}  // namespace pc
