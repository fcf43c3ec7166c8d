// The machine's side of the port bus (internal to platform/).
#pragma once

namespace pc::ports_control {
void Reset();  // unmaps every device and drops the trace
}  // namespace pc::ports_control
