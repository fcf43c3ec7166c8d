// Builds the line backend named by a machine.cfg com entry.
#include "host/line_backends.h"

#include "host/exec_line.h"
#include "host/modem_line.h"
#include "host/serial_line.h"
#include "host/tcp_line.h"

namespace host {

namespace {

// Turns a LineSpec from machine.cfg into a ready backend. MakeLineBackend picks by kind: serial
// and exec lines are built in place, while the helpers here put together the modem with its phone
// book and listener, and the network lines with their parsed address. Kind none gives null and
// leaves error empty, so a caller tells it from a failure by looking at error, not at the pointer
// alone.
std::unique_ptr<pc::LineBackend> MakeModem(const LineSpec& line_spec, const BackendOptions& options,
                                           std::string& error) {
  PhoneBook book;
  if (!options.phonebook.empty()) {
    std::vector<std::string> errors;
    book = PhoneBook::Load(options.phonebook, errors);
    if (!errors.empty()) {
      // Joins the messages with newlines, so the user sees the whole list at once; a single error
      // is enough to refuse the modem.
      for (const std::string& e : errors) error += (error.empty() ? "" : "\n") + e;
      return nullptr;
    }
  }
  std::unique_ptr<CallListener> listener;
  if (line_spec.listen) {
    listener = CallListener::Open(*line_spec.listen, error);
    if (!listener) return nullptr;
  }
  // The listener stays null when the entry has no listen address.
  return std::make_unique<ModemLine>(std::move(book), std::move(listener));
}

std::unique_ptr<pc::LineBackend> MakeNet(const LineSpec& line_spec, WireMode mode, std::string& error) {
  // Default port 0 makes the port compulsory, because ParseHostPort refuses a result of 0:
  // "bbs:23" passes and "bbs" fails.
  auto target = ParseHostPort(line_spec.argument, 0);
  if (!target) {
    error = line_spec.kind + ": expected HOST:PORT, got '" + line_spec.argument + "'";
    return nullptr;
  }
  return std::make_unique<TcpLine>(*target, mode);
}

// ssh:[USER@]HOST[:PORT] (22) and rlogin:USER@HOST[:PORT] (513).
std::unique_ptr<pc::LineBackend> MakeLogin(const LineSpec& line_spec, WireMode mode, std::string& error) {
  const bool ssh = mode == WireMode::kSsh;
  auto target = ParseUserHostPort(line_spec.argument, ssh ? 22 : 513);
  // ssh may leave the user out, and TcpLine then gets an empty name; rlogin is refused without
  // one.
  if (!target || (!ssh && target->user.empty())) {
    error = line_spec.kind + ": expected " + (ssh ? "[USER@]" : "USER@") + "HOST[:PORT], got '" +
            line_spec.argument + "'";
    return nullptr;
  }
  return std::make_unique<TcpLine>(target->address, mode, target->user);
}

}  // namespace

std::unique_ptr<pc::LineBackend> MakeLineBackend(const LineSpec& line_spec, const BackendOptions& options,
                                                 std::string& error) {
  // MakeModem appends to error and uses its emptiness to decide on the newline, so text left from
  // an earlier call must go first.
  error.clear();
  if (line_spec.kind == "none") return nullptr;
  if (line_spec.kind == "modem") return MakeModem(line_spec, options, error);
  if (line_spec.kind == "tcp") return MakeNet(line_spec, WireMode::kRaw, error);
  if (line_spec.kind == "telnet") return MakeNet(line_spec, WireMode::kTelnet, error);
  if (line_spec.kind == "ssh") return MakeLogin(line_spec, WireMode::kSsh, error);
  if (line_spec.kind == "rlogin") return MakeLogin(line_spec, WireMode::kRlogin, error);
  if (line_spec.kind == "serial") return SerialLine::Open(line_spec.argument, error);
  if (line_spec.kind == "exec") {
    if (line_spec.argument.empty()) {
      error = "exec: no command given (use exec:COMMAND)";
      return nullptr;
    }
    return std::make_unique<ExecLine>(line_spec.argument);
  }
  error = "unknown line kind '" + line_spec.kind + "' (modem, serial, tcp, telnet, ssh, rlogin, exec or none)";
  return nullptr;
}

}  // namespace host
