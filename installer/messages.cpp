// The extractor's message sink.
#include "installer/messages.h"

#include <string>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace installer {
namespace {

MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}

// A machine reset: the lines go to the screen again.
void ForgetSink() { Sink() = {}; }
const bool g_hooked = (pc::AtMachineReset(ForgetSink), true);

}  // namespace

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

void Say(std::string_view text) {
  if (Sink()) {
    Sink()(text);
  } else {
    pc::rt::Write(text);
  }
}

void SayLine(std::string_view text) {
  if (Sink()) {
    Sink()(std::string(text) + "\n");
  } else {
    pc::rt::WriteLn(text);
  }
}

}  // namespace installer
