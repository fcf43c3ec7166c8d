// ZModem receive: ReceiverStart offers ZRINIT until the sender answers,
// ReceiveFiles takes one file after another, ReceiveFile asks for and
// writes the data of one, OpenIncoming decides where it goes, and
// EndOfSession answers the sender's ZFIN.
//
// The data of a file comes in three phases, each a function: the request
// (ZRPOS from the position reached), the headers that follow it
// (ReadHeaders), and the subpackets of each ZDATA (ReadSubpackets). A fault
// in either reader goes to Recover, the one place that spends the retry
// budget (kRetries in a row; every good subpacket fills it again) and says
// what the sender is told before the data is asked for again.
//
// An existing file is never overwritten: it is resumed when the sender
// asks for crash recovery and the file is shorter, otherwise skipped. A
// file of the package's own (ZFiles::IsOwnFile) is always skipped. The
// sender's name is reduced to a safe local one (zmodem_file_info.h); a
// name with nothing usable left is skipped. ZCOMMAND is acknowledged but
// never carried out. A ZFIN that comes in place of the first file is
// answered with the over-and-out exchange too, so the sender ends cleanly.
#include "transfer/zmodem_receive.h"

#include <optional>
#include <string>

#include "transfer/transfer_log.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_frames.h"

namespace tolvan::zmodem {
namespace {

constexpr int kRetries = 10;
constexpr int kStartRounds = 11;
constexpr uint8_t kReceiverFlags = CANFDX | CANOVIO | CANBRK | CANFC32;  // 0x27, no buffer size

// How the start ended; the failures apart, as "Last frame" shows them.
enum class Start { kFile, kComplete, kCancelled, kNoCarrier, kFailed };

int ShownFrame(Start s) {
  switch (s) {
    case Start::kFile: return ZFILE;
    case Start::kComplete: return ZCOMPL;
    case Start::kCancelled: return ZCAN;
    case Start::kNoCarrier: return kCarrierLost;
    case Start::kFailed: break;
  }
  return kError;
}

int ShownFrame(FileResult r) {
  switch (r) {
    case FileResult::kDone: return ZEOF;
    case FileResult::kSkipped: return ZSKIP;
    case FileResult::kFailed: break;
  }
  return kError;
}

// Where a phase of a file's data leaves the receiver.
enum class Next { kHeader, kAskAgain, kEndOfFile, kFailed };

// A fault that makes the receiver ask for the data again, and what it
// costs beside one try of the budget.
enum class Fault { kBadPosition, kNoHeader, kBadHeader, kBadSubpacket, kNoSubpacket };

struct FaultCost {
  bool counted;            // an error in the window's count (counted even when the budget is spent)
  std::string_view text;   // the status shown
  bool progress;           // the position shown again
  bool attention;          // the sender's attention string sent
};

constexpr FaultCost CostOf(Fault f) {
  switch (f) {
    case Fault::kBadPosition: return {true, "Bad position", false, true};
    case Fault::kNoHeader: return {false, "", true, false};  // ZNAK or silence
    case Fault::kBadHeader: return {false, "", true, true};
    case Fault::kBadSubpacket: return {true, "", false, true};
    case Fault::kNoSubpacket: return {false, "", false, false};
  }
  return {};
}

class Receiver {
 public:
  Receiver(ZSession& s, ZFiles& files, std::string_view directory) : s_(s), files_(files), dir_(directory) {
    if (!dir_.empty() && dir_.back() != '\\') dir_ += '\\';
  }

  bool Run() {
    s_.rx_timeout = 100;
    start_type_ = ZRINIT;
    const Start start = ReceiverStart();
    const bool in_order = start == Start::kComplete || (start == Start::kFile && ReceiveFiles());
    if (!in_order) {
      s_.link.PurgeOutput();
      s_.status.Message("Sending CAN");
      ZCancel(s_);
    }
    CloseFile();
    s_.status.Message("Restoring async params");
    return in_order;
  }

 private:
  // ---- Start: ZRINIT until the sender answers ----
  Start ReceiverStart() {
    s_.attention[0] = 0;
    s_.errors = 0;
    s_.status.Errors(s_.errors);
    for (int round = 0; round < kStartRounds; ++round) {
      if (!s_.link.Carrier()) {
        s_.status.Message("Lost carrier");
        return Start::kFailed;
      }
      ZStoreHeader(s_, 0);
      s_.tx_header[F0] = kReceiverFlags;
      ZSendHexHeader(s_, start_type_);
      if (start_type_ == ZSKIP) start_type_ = ZRINIT;
      if (const std::optional<Start> answer = StartAnswer()) return *answer;
    }
    s_.status.Message("Timeout");
    return Start::kFailed;
  }

  // The headers of one start round; none when the round is over.
  std::optional<Start> StartAnswer() {
    for (;;) {
      const int c = ZGetHeader(s_);
      s_.status.Frame(c);
      switch (c) {
        case ZFILE:
          conversion_ = s_.rx_header[F0];
          start_type_ = ZRINIT;
          if (ReadFileInfo()) return Start::kFile;
          ZSendHexHeader(s_, ZNAK);
          break;
        case ZSINIT:
          ZSendHexHeader(s_, ReadAttention() ? ZACK : ZNAK);
          break;
        case ZFREECNT:
          ZStoreHeader(s_, files_.FreeBytes());
          ZSendHexHeader(s_, ZACK);
          break;
        case ZCOMMAND:
          if (ReadSubpacket(info_.data())) {
            RefuseCommand();
            return Start::kComplete;
          }
          ZSendHexHeader(s_, ZNAK);
          break;
        case ZFIN:
          EndOfSession();
          return Start::kComplete;
        case ZCOMPL:
          return Start::kComplete;
        case ZCAN:
          return Start::kCancelled;
        case kCarrierLost:
          return Start::kNoCarrier;
        default:
          return std::nullopt;
      }
    }
  }

  // One subpacket that ends the frame with ZCRCW, into buffer.
  bool ReadSubpacket(uint8_t* buffer, int* count_out = nullptr) {
    int count = 0;
    const int c = ZReadData(s_, buffer, kBufferSize, count);
    if (count_out) *count_out = count;
    return c == kGotCrcW;
  }

  bool ReadFileInfo() {
    info_.fill(0);
    int count = 0;
    if (!ReadSubpacket(info_.data(), &count)) return false;
    info_count_ = count;
    return true;
  }

  bool ReadAttention() {
    int count = 0;
    const bool good = ReadSubpacket(s_.attention.data(), &count);
    s_.attention[static_cast<size_t>(count)] = 0;
    return good;
  }

  // The command is never run: the sender is told it completed.
  void RefuseCommand() {
    ZStoreHeader(s_, 0);
    for (int sent = 0; sent < kStartRounds; ++sent) {
      ZSendHexHeader(s_, ZCOMPL);
      if (ZGetHeader(s_) == ZFIN) break;
    }
    EndOfSession();
  }

  // ---- Files ----
  // True when the sender ended the session in order.
  bool ReceiveFiles() {
    s_.status.Message("Receiving...");
    for (;;) {
      if (!s_.link.Carrier()) return false;
      const FileResult r = ReceiveFile();
      const uint32_t rate = Rate();
      s_.status.Frame(ShownFrame(r));
      CloseFile();
      RecordTransfer({"ZModem", true, incoming_.name.empty() ? incoming_.raw_name : incoming_.name, ResultText(r)});
      s_.status.Message(RateText(rate));
      if (r == FileResult::kFailed) return false;
      const Start next = ReceiverStart();
      s_.status.Frame(ShownFrame(next));
      if (next == Start::kComplete) {
        if (!said_goodbye_) EndOfSession();
        return true;
      }
      if (next != Start::kFile) return false;
    }
  }

  FileResult ReceiveFile() {
    s_.errors = 0;
    s_.status.Errors(s_.errors);
    start_us_ = s_.link.NowMicros();
    switch (OpenIncoming()) {
      case FileResult::kSkipped:
        start_type_ = ZSKIP;
        return FileResult::kSkipped;
      case FileResult::kFailed:
        return FileResult::kFailed;
      case FileResult::kDone:
        break;
    }
    tries_left_ = kRetries;
    position_ = start_offset_;
    s_.last_rx_pos = position_;
    start_us_ = s_.link.NowMicros();
    for (bool first = true;; first = false) {
      AskForData(first);
      switch (ReadHeaders()) {
        case Next::kEndOfFile: return FileResult::kDone;
        case Next::kFailed: return FileResult::kFailed;
        case Next::kHeader:
        case Next::kAskAgain: break;
      }
    }
  }

  // ZRPOS from the position reached; every request after the first of a
  // file is a resend.
  void AskForData(bool first) {
    if (!first) ++s_.retries;
    ZStoreHeader(s_, position_);
    ZSendHexHeader(s_, ZRPOS);
  }

  // The headers after a request, and the data of each ZDATA among them,
  // until the file ends or has to be asked for again.
  Next ReadHeaders() {
    for (;;) {
      const int c = ZGetHeader(s_);
      s_.status.Frame(c);
      switch (c) {
        case ZDATA: {
          if (ZHeaderPosition(s_.rx_header) != position_) return Recover(Fault::kBadPosition);
          const Next next = ReadSubpackets();
          if (next != Next::kHeader) return next;
          break;
        }
        case ZEOF:
          if (ZHeaderPosition(s_.rx_header) == position_) return Next::kEndOfFile;
          break;  // an old ZEOF: read the next header
        case ZFILE: {  // the sender missed our ZRPOS: its file information again
          int count = 0;
          ZReadData(s_, s_.data.data(), kBufferSize, count);
          return Next::kAskAgain;
        }
        case ZNAK:
        case kTimeout:
          return Recover(Fault::kNoHeader);
        case kError:
          return Recover(Fault::kBadHeader);
        default:
          return Next::kFailed;
      }
    }
  }

  // The subpackets of one ZDATA, each written as it comes and acknowledged
  // when the sender wants it; kHeader once one ends the frame.
  Next ReadSubpackets() {
    for (;;) {
      int count = 0;
      const int c = ZReadData(s_, s_.data.data(), kBufferSize, count);
      s_.status.Frame(c);
      switch (c) {
        case kGotCrcW:
        case kGotCrcQ:
        case kGotCrcG:
        case kGotCrcE:
          tries_left_ = kRetries;
          if (!WriteBlock(count)) return Next::kFailed;
          Progress();
          if (c == kGotCrcW || c == kGotCrcQ) {
            ZStoreHeader(s_, position_);
            ZSendHexHeader(s_, ZACK);
          }
          if (c == kGotCrcW || c == kGotCrcE) return Next::kHeader;
          break;
        case ZCAN:
        case kCarrierLost:
          return Next::kFailed;
        case kError:
          return Recover(Fault::kBadSubpacket);
        case kTimeout:
          return Recover(Fault::kNoSubpacket);
        default:
          return Next::kAskAgain;
      }
    }
  }

  // The one place the retry budget is spent: the fault is counted and
  // shown, and the data asked for again while tries are left.
  Next Recover(Fault fault) {
    const FaultCost cost = CostOf(fault);
    if (cost.counted) {
      ++s_.errors;
      s_.status.Errors(s_.errors);
    }
    if (--tries_left_ < 0) return Next::kFailed;
    if (!cost.text.empty()) s_.status.Message(cost.text);
    if (cost.progress) Progress();
    if (cost.attention) ZSendString(s_, s_.attention.data());
    return Next::kAskAgain;
  }

  // Where the file goes: kDone when it is open for its data (created, or
  // to be resumed at start_offset_), kSkipped or kFailed otherwise.
  FileResult OpenIncoming() {
    incoming_ = ParseFileInfo(info_.data(), info_count_);
    const std::string& name = incoming_.name;
    if (name.empty()) {
      s_.status.FileName(incoming_.raw_name);
      s_.status.Message("Unable to create " + incoming_.raw_name);
      return FileResult::kSkipped;
    }
    const std::string path = dir_ + name;
    if (files_.IsOwnFile(path)) {  // never replaced, extended or resumed from outside
      s_.status.FileName(name);
      s_.status.Message("Skipped, one of TOLVAN's own files");
      return FileResult::kSkipped;
    }
    bool folder = false;
    if (files_.Exists(path, folder)) {
      if (folder || conversion_ != ZCRESUM || incoming_.size <= ExistingSize(path)) {
        s_.status.FileName(name);
        s_.status.Message("File is already complete");
        return FileResult::kSkipped;
      }
      if (!files_.Open(path, ZFiles::Access::kWrite)) {
        s_.status.Message("Error opening " + name);
        return FileResult::kFailed;
      }
      if (!files_.SeekEnd(start_offset_)) {
        s_.status.Message("Error positioning file");
        return FileResult::kFailed;
      }
      s_.status.Message("Recovering");
    } else {
      start_offset_ = 0;
      if (!files_.Create(path)) {
        s_.status.Message("Unable to create " + name);
        return FileResult::kFailed;
      }
    }
    s_.status.FileName(name);
    s_.status.FileSize(incoming_.size);
    return FileResult::kDone;
  }

  uint32_t ExistingSize(const std::string& path) {
    ZFiles::Entry entry;
    return files_.Find(path, entry) ? entry.size : 0;
  }

  bool WriteBlock(int count) {
    if (s_.link.EscapePressed()) {
      s_.status.Message("Aborted from keyboard");
      ZCancel(s_);
      return false;
    }
    const bool written = files_.Write(s_.data.data(), static_cast<uint16_t>(count));
    position_ += static_cast<uint32_t>(count);
    if (!written) s_.status.Message("Disk write error");
    return written;
  }

  void Progress() { s_.status.Progress(position_); }

  uint32_t Rate() const {
    const uint64_t seconds = (s_.link.NowMicros() - start_us_) / 1'000'000;
    return static_cast<uint32_t>(incoming_.size / (seconds == 0 ? 1 : seconds));
  }

  // The file gets the sender's time (when it gave one) and is closed.
  void CloseFile() {
    if (!files_.IsOpen()) return;
    if (incoming_.mtime != 0) {
      uint16_t date = 0, time = 0;
      DosTimeOfUnix(incoming_.mtime, date, time);
      files_.SetTime(date, time);
    }
    files_.Close();
  }

  // Answers the sender's ZFIN and waits for its "OO". Another ZFIN goes
  // out only when the sender answers with a header (its ZFIN again). Other
  // bytes are passed over: the tail of the sender's last header (CR, LF,
  // XON) may arrive after the drain, and once the sender has gone, what the
  // far end runs next speaks (a shell's prompt, when a telnet server has
  // dropped the "OO" with the rest of sz's output); a ZFIN sent for them
  // would reach that program as input. Silence ends the wait, as the
  // sender has what it needs.
  void EndOfSession() {
    said_goodbye_ = true;
    ZStoreHeader(s_, s_.last_rx_pos);
    ZDrainInput(s_);
    for (int i = 0; i < 4; ++i) {
      ZSendHexHeader(s_, ZFIN);
      const int c = ReadOverAndOut();
      if (c == 'O') {
        ZReadByte(s_, 10);
        ZDrainInput(s_);
        return;
      }
      if (c != ZPAD) return;  // silence, carrier lost, or only other bytes
      ZDrainInput(s_);
    }
  }

  // 'O', ZPAD (a header begins), or why the wait ended.
  int ReadOverAndOut() {
    constexpr int kOtherBytesLimit = 256;
    for (int skipped = 0; skipped < kOtherBytesLimit; ++skipped) {
      const int c = ZReadByte(s_, 20);
      if (c < 0 || c == 'O') return c;
      if ((c & 0x7F) == ZPAD) return ZPAD;
    }
    return kTimeout;
  }

  ZSession& s_;
  ZFiles& files_;
  std::string dir_;
  int start_type_ = ZRINIT;
  uint8_t conversion_ = 0;
  std::array<uint8_t, kBufferSize> info_{};
  int info_count_ = 0;
  IncomingFile incoming_;
  uint32_t start_offset_ = 0;
  uint32_t position_ = 0;
  int tries_left_ = kRetries;
  uint64_t start_us_ = 0;
  bool said_goodbye_ = false;
};

}  // namespace

bool ReceiveSession(ZSession& s, ZFiles& files, std::string_view directory) {
  return Receiver(s, files, directory).Run();
}

}  // namespace tolvan::zmodem
