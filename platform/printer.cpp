// Printer outputs: a host file opened for appending, or a host command's
// stdin, opened at the first byte and kept open until CloseAll.
#include "platform/printer.h"

#include <cstdio>

#include "platform/machine.h"

namespace pc::printer {
namespace {

// Sends bytes to up to three host outputs, each a stdio stream kept in its slot of g. Write goes
// through Open, which checks Present and creates the stream on first use, while Flush and Close
// act on the slot and never open one. A failure marks the slot, so later writes and flushes return
// false until Close resets it.
struct Output {
  FILE* stream = nullptr;
  bool is_pipe = false;
  bool failed = false;
};
struct PrinterState {
  Output out[3];
};
PrinterState g;

Output* Open(int port0) {
  if (!Present(port0)) return nullptr;
  Output& o = g.out[port0];
  if (o.failed) return nullptr;
  if (!o.stream) {
    const PrinterConfig& cfg = Config().lpt[port0];
    if (cfg.kind == PrinterConfig::Kind::kFile) {
      o.stream = std::fopen(cfg.target.c_str(), "ab");
      o.is_pipe = false;
    } else {
      o.stream = popen(cfg.target.c_str(), "w");
      o.is_pipe = true;
    }
    if (!o.stream) {
      o.failed = true;
      return nullptr;
    }
  }
  return &o;
}

}  // namespace

bool Present(int port0) {
  return port0 >= 0 && port0 < 3 && Config().lpt[port0].kind != PrinterConfig::Kind::kNone;
}

bool Write(int port0, const void* data, size_t count) {
  Output* o = Open(port0);
  if (!o) return false;
  // stdio buffers these bytes, so a host error may show only in a later Write or Flush.
  if (std::fwrite(data, 1, count, o->stream) != count) {
    o->failed = true;
    return false;
  }
  return true;
}

bool Flush(int port0) {
  if (port0 < 0 || port0 >= 3) return false;
  Output& o = g.out[port0];
  if (o.failed) return false;
  if (o.stream && std::fflush(o.stream) != 0) o.failed = true;
  return !o.failed;
}

void Close(int port0) {
  if (port0 < 0 || port0 >= 3) return;
  Output& o = g.out[port0];
  if (o.stream) {
    // A popen stream has to end with pclose, which also waits for the command.
    if (o.is_pipe) {
      pclose(o.stream);
    } else {
      std::fclose(o.stream);
    }
  }
  o = Output{};
}

void CloseAll() {
  for (int port0 = 0; port0 < 3; ++port0) Close(port0);
}

}  // namespace pc::printer
