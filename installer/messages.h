// Where the extractor's lines go: standard output (the runtime's Crt writer,
// which the installer confines to its text area) unless a test takes them.
#pragma once
#include <functional>
#include <string_view>

namespace installer {

using MessageSink = std::function<void(std::string_view text)>;

// An empty sink restores standard output.
void SetMessageSink(MessageSink sink);
void Say(std::string_view text);
void SayLine(std::string_view text = {});  // text, then the end of the line

}  // namespace installer
