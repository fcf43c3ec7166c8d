// The first run: defaults written, then the setup pages one after the other.
#pragma once

namespace tolvan {

void FirstRunSetup();

}  // namespace tolvan
