#include "platform/memory.h"
namespace pc { namespace { alignas(16) uint8_t g_memory[kMemoryBytes]; } uint8_t* MemoryBase() { return g_memory; } }
