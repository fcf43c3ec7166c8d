// Builds the line backend for one COM port from its machine.cfg entry.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "host/machine_config.h"
#include "platform/line.h"

namespace host {

struct BackendOptions {
  std::filesystem::path phonebook;  // virtual modem's phone book (may be empty)
};

// nullptr for "none". A backend that cannot be set up (a serial device that
// cannot be opened) gives nullptr and a message in error.
std::unique_ptr<pc::LineBackend> MakeLineBackend(const LineSpec& line_spec, const BackendOptions& options,
                                                 std::string& error);

}  // namespace host
