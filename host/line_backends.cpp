// Builds the line backend named by a machine.cfg com entry.
#include "host/line_backends.h"

#include "host/exec_line.h"
#include "host/modem_line.h"
#include "host/serial_line.h"
#include "host/tcp_line.h"

namespace host {

namespace {

std::unique_ptr<pc::LineBackend> MakeModem(const BackendOptions& options, std::string& error) {
  PhoneBook book;
  if (!options.phonebook.empty()) {
    std::vector<std::string> errors;
    book = PhoneBook::Load(options.phonebook, errors);
    if (!errors.empty()) {
      for (const std::string& e : errors) error += (error.empty() ? "" : "\n") + e;
      return nullptr;
    }
  }
  return std::make_unique<ModemLine>(std::move(book));
}

std::unique_ptr<pc::LineBackend> MakeNet(const LineSpec& spec, WireMode mode, std::string& error) {
  auto target = ParseHostPort(spec.argument, 0);
  if (!target) {
    error = spec.kind + ": expected HOST:PORT, got '" + spec.argument + "'";
    return nullptr;
  }
  return std::make_unique<TcpLine>(*target, mode);
}

}  // namespace

std::unique_ptr<pc::LineBackend> MakeLineBackend(const LineSpec& spec, const BackendOptions& options,
                                                 std::string& error) {
  error.clear();
  if (spec.kind == "none") return nullptr;
  if (spec.kind == "modem") return MakeModem(options, error);
  if (spec.kind == "tcp") return MakeNet(spec, WireMode::kRaw, error);
  if (spec.kind == "telnet") return MakeNet(spec, WireMode::kTelnet, error);
  if (spec.kind == "serial") return SerialLine::Open(spec.argument, error);
  if (spec.kind == "exec") {
    if (spec.argument.empty()) {
      error = "exec: no command given (use exec:COMMAND)";
      return nullptr;
    }
    return std::make_unique<ExecLine>(spec.argument);
  }
  error = "unknown line kind '" + spec.kind + "' (modem, serial, tcp, telnet, exec or none)";
  return nullptr;
}

}  // namespace host
