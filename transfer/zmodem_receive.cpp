// ZModem receive: ReceiverStart offers ZRINIT until the sender answers,
// ReceiveFiles takes one file after another, ReceiveFile asks for and
// writes the data of one, OpenIncoming decides where it goes, and
// EndOfSession answers the sender's ZFIN.
//
// An existing file is never overwritten: it is resumed when the sender
// asks for crash recovery and the file is shorter, otherwise skipped. A
// file of the package's own (pc::dos::IsOwnFile) is always skipped. The
// sender's name is reduced to a safe local one (zmodem_file_info.h); a
// name with nothing usable left is skipped. ZCOMMAND is acknowledged but
// never carried out. A ZFIN that comes in place of the first file is
// answered with the over-and-out exchange too, so the sender ends cleanly.
#include "transfer/zmodem_receive.h"

#include <string>

#include "platform/dos.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_status.h"
#include "transfer/transfer_log.h"
#include "ui/screen.h"

namespace tolvan::zmodem {
namespace {

constexpr int kRetries = 10;
constexpr int kStartRounds = 11;
constexpr uint8_t kReceiverFlags = CANFDX | CANOVIO | CANBRK | CANFC32;  // 0x27, no buffer size

class Receiver {
 public:
  Receiver(ZSession& s, std::string_view directory) : s_(s), dir_(directory) {
    if (!dir_.empty() && dir_.back() != '\\') dir_ += '\\';
  }

  bool Run() {
    s_.rx_timeout = 100;
    start_type_ = ZRINIT;
    const int c = ReceiverStart();
    const bool in_order = c == ZCOMPL || (c == ZFILE && ReceiveFiles() == 0);
    if (!in_order) {
      s_.link.PurgeOutput();
      ZShowStatus(s_, "Sending CAN");
      ZCancel(s_);
    }
    CloseFile();
    ZShowStatus(s_, "Restoring async params");
    return in_order;
  }

 private:
  // ---- Start: ZRINIT until the sender answers ----
  int ReceiverStart() {
    s_.attention[0] = 0;
    s_.errors = 0;
    ZShowErrors(s_);
    for (int round = 0; round < kStartRounds; ++round) {
      if (!s_.link.Carrier()) {
        ZShowStatus(s_, "Lost carrier");
        return kError;
      }
      ZStoreHeader(s_, 0);
      s_.tx_header[F0] = kReceiverFlags;
      ZSendHexHeader(s_, start_type_);
      if (start_type_ == ZSKIP) start_type_ = ZRINIT;
      const int c = StartAnswer();
      if (c != kTimeout) return c;
    }
    ZShowStatus(s_, "Timeout");
    return kError;
  }

  // The headers of one start round; kTimeout ends the round.
  int StartAnswer() {
    for (;;) {
      const int c = ZGetHeader(s_);
      ZShowFrame(s_, c);
      int count = 0;
      switch (c) {
        case ZFILE:
          conversion_ = s_.rx_header[F0];
          start_type_ = ZRINIT;
          info_.fill(0);
          if (ZReadData(s_, info_.data(), kBufferSize, count) == kGotCrcW) {
            info_count_ = count;
            return ZFILE;
          }
          ZSendHexHeader(s_, ZNAK);
          break;
        case ZSINIT:
          if (ReadAttention()) {
            ZSendHexHeader(s_, ZACK);
          } else {
            ZSendHexHeader(s_, ZNAK);
          }
          break;
        case ZFREECNT:
          ZStoreHeader(s_, FreeBytes());
          ZSendHexHeader(s_, ZACK);
          break;
        case ZCOMMAND:
          if (ZReadData(s_, info_.data(), kBufferSize, count) == kGotCrcW) {
            RefuseCommand();
            return ZCOMPL;
          }
          ZSendHexHeader(s_, ZNAK);
          break;
        case ZFIN:
          EndOfSession();
          return ZCOMPL;
        case ZCOMPL:
          return ZCOMPL;
        case ZCAN:
        case kCarrierLost:
          return c;
        default:
          return kTimeout;  // this round is over
      }
    }
  }

  bool ReadAttention() {
    int count = 0;
    const int c = ZReadData(s_, s_.attention.data(), kBufferSize, count);
    s_.attention[static_cast<size_t>(count)] = 0;
    return c == kGotCrcW;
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

  uint32_t FreeBytes() {
    uint16_t spc = 0, free_clusters = 0, bps = 0, total = 0;
    if (pc::dos::DiskFree(0, spc, free_clusters, bps, total) != 0) return 0;
    return static_cast<uint32_t>(spc) * free_clusters * bps;
  }

  // ---- Files ----
  int ReceiveFiles() {
    ZShowStatus(s_, "Receiving...");
    for (;;) {
      if (!s_.link.Carrier()) return kError;
      const int c = ReceiveFile();
      const uint32_t rate = Rate();
      ZShowFrame(s_, c);
      CloseFile();
      RecordTransfer({"ZModem", true, incoming_.name.empty() ? incoming_.raw_name : incoming_.name,
                      c == ZEOF ? "OK" : c == ZSKIP ? "skipped" : "failed"});
      ZShowStatus(s_, RateText(rate));
      if (c != ZEOF && c != ZSKIP) return c;
      const int d = ReceiverStart();
      ZShowFrame(s_, d);
      if (d == ZCOMPL) {
        if (!said_goodbye_) EndOfSession();
        return 0;
      }
      if (d != ZFILE) return kError;
    }
  }

  int ReceiveFile() {
    s_.errors = 0;
    ZShowErrors(s_);
    start_us_ = s_.link.NowMicros();
    const int opened = OpenIncoming();
    if (opened != 0) {
      if (opened == ZSKIP) start_type_ = ZSKIP;
      return opened;
    }
    int retries = kRetries;
    position_ = start_offset_;
    s_.last_rx_pos = position_;
    start_us_ = s_.link.NowMicros();
    bool first_request = true;
    int count = 0;
    // The protocol's three places: ask for data (kAsk), read a header
    // (kHeader), read subpackets (kData).
    enum class Step { kAsk, kHeader, kData } step = Step::kAsk;
    for (;;) {
      switch (step) {
        case Step::kAsk:
          if (!first_request) ++s_.retries;
          first_request = false;
          ZStoreHeader(s_, position_);
          ZSendHexHeader(s_, ZRPOS);
          step = Step::kHeader;
          break;

        case Step::kHeader: {
          const int c = ZGetHeader(s_);
          ZShowFrame(s_, c);
          switch (c) {
            case ZDATA:
              if (ZHeaderPosition(s_.rx_header) == position_) {
                step = Step::kData;
                break;
              }
              ++s_.errors;
              ZShowErrors(s_);
              if (--retries < 0) return kError;
              ZShowStatus(s_, "Bad position");
              ZSendString(s_, s_.attention.data());
              step = Step::kAsk;
              break;
            case ZNAK:
            case kTimeout:
              if (--retries < 0) return kError;
              Progress();
              step = Step::kAsk;
              break;
            case ZFILE:
              ZReadData(s_, s_.data.data(), kBufferSize, count);
              step = Step::kAsk;
              break;
            case ZEOF:
              if (ZHeaderPosition(s_.rx_header) == position_) return ZEOF;
              break;  // an old ZEOF: read the next header
            case kError:
              if (--retries < 0) return kError;
              Progress();
              ZSendString(s_, s_.attention.data());
              step = Step::kAsk;
              break;
            default:
              return kError;
          }
          break;
        }

        case Step::kData: {
          const int c = ZReadData(s_, s_.data.data(), kBufferSize, count);
          ZShowFrame(s_, c);
          switch (c) {
            case ZCAN:
            case kCarrierLost:
              return kError;
            case kError:
              ++s_.errors;
              ZShowErrors(s_);
              if (--retries < 0) return kError;
              ZSendString(s_, s_.attention.data());
              step = Step::kAsk;
              break;
            case kTimeout:
              if (--retries < 0) return kError;
              step = Step::kAsk;
              break;
            case kGotCrcW:
            case kGotCrcQ:
            case kGotCrcG:
            case kGotCrcE: {
              retries = kRetries;
              if (const int w = WriteBlock(count); w != 0) return w;
              Progress();
              if (c == kGotCrcW || c == kGotCrcQ) {
                ZStoreHeader(s_, position_);
                ZSendHexHeader(s_, ZACK);
              }
              if (c == kGotCrcW || c == kGotCrcE) step = Step::kHeader;
              break;
            }
            default:
              step = Step::kAsk;
              break;
          }
          break;
        }
      }
    }
  }

  int OpenIncoming() {
    incoming_ = ParseFileInfo(info_.data(), info_count_);
    const std::string& name = incoming_.name;
    if (name.empty()) {
      ZShowName(s_, incoming_.raw_name);
      ZShowStatus(s_, "Unable to create " + incoming_.raw_name);
      return ZSKIP;
    }
    const std::string path = dir_ + name;
    if (pc::dos::IsOwnFile(path)) {  // never replaced, extended or resumed from outside
      ZShowName(s_, name);
      ZShowStatus(s_, "Skipped, one of TOLVAN's own files");
      return ZSKIP;
    }
    uint8_t attr = 0;
    if (pc::dos::GetAttributes(path, attr) == 0) {
      if (!(attr & pc::dos::kAttrDirectory) && conversion_ == ZCRESUM && incoming_.size > ExistingSize(path)) {
        if (pc::dos::Open(path, pc::dos::kWrite, file_) != 0) {
          ZShowStatus(s_, "Error opening " + name);
          return kError;
        }
        file_open_ = true;
        uint32_t end = 0;
        if (pc::dos::Seek(file_, 0, pc::dos::kSeekEnd, end) != 0) {
          ZShowStatus(s_, "Error positioning file");
          return kError;
        }
        start_offset_ = end;
        ZShowStatus(s_, "Recovering");
      } else {
        ZShowName(s_, name);
        ZShowStatus(s_, "File is already complete");
        return ZSKIP;
      }
    } else {
      start_offset_ = 0;
      if (pc::dos::Create(path, 0, file_) != 0) {
        ZShowStatus(s_, "Unable to create " + name);
        return kError;
      }
      file_open_ = true;
    }
    if (pc::dos::IsDevice(file_)) {  // the device rules above leave none, but never write to one
      CloseFile();
      ZShowStatus(s_, "Unable to create " + name);
      return kError;
    }
    ZShowName(s_, name);
    ZShowSize(s_, incoming_.size);
    if (s_.display) {
      ZShowEstimate(s_, incoming_.size);
    } else if (incoming_.size != 0) {
      ui::ScreenWriteCentered(15, 207, "  Approximate time: " + MinutesText(incoming_.size, s_.speed) + "  ");
    }
    return 0;
  }

  static uint32_t ExistingSize(const std::string& path) {
    pc::dos::FindData found;
    if (pc::dos::FindFirst(path, pc::dos::kAttrHidden | pc::dos::kAttrSystem | pc::dos::kAttrReadOnly, found) != 0)
      return 0;
    return found.size;
  }

  int WriteBlock(int count) {
    if (s_.link.EscapePressed()) {
      ZShowStatus(s_, "Aborted from keyboard");
      ZCancel(s_);
      return kError;
    }
    uint16_t done = 0;
    const uint16_t err = pc::dos::Write(file_, s_.data.data(), static_cast<uint16_t>(count), done);
    position_ += static_cast<uint32_t>(count);
    if (err != 0 || done != count) {
      ZShowStatus(s_, "Disk write error");
      return kError;
    }
    return 0;
  }

  void Progress() { ZShowProgress(s_, position_); }

  uint32_t Rate() const {
    const uint64_t seconds = (s_.link.NowMicros() - start_us_) / 1'000'000;
    return static_cast<uint32_t>(incoming_.size / (seconds == 0 ? 1 : seconds));
  }

  // The file gets the sender's time (when it gave one) and is closed.
  void CloseFile() {
    if (!file_open_) return;
    if (incoming_.mtime != 0) {
      uint16_t date = 0, time = 0;
      DosTimeOfUnix(incoming_.mtime, date, time);
      pc::dos::SetFileTime(file_, date, time);
    }
    pc::dos::Close(file_);
    file_open_ = false;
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
  std::string dir_;
  int start_type_ = ZRINIT;
  uint8_t conversion_ = 0;
  std::array<uint8_t, kBufferSize> info_{};
  int info_count_ = 0;
  IncomingFile incoming_;
  pc::dos::Handle file_ = 0;
  bool file_open_ = false;
  uint32_t start_offset_ = 0;
  uint32_t position_ = 0;
  uint64_t start_us_ = 0;
  bool said_goodbye_ = false;
};

}  // namespace

bool ReceiveSession(ZSession& s, std::string_view directory) { return Receiver(s, directory).Run(); }

}  // namespace tolvan::zmodem
