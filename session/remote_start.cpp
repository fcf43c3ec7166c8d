// The remote start sequences (recognised only once the transfers exist).
#include "session/remote_start.h"

namespace tolvan {

bool RemoteStartSequences(uint8_t& /*b*/) { return true; }

}  // namespace tolvan
