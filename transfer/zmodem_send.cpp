// ZModem send: GetReceiverInit waits for the receiver's ZRINIT,
// SendFileHeader offers the file (always asking for crash recovery),
// SendFileData streams it with a frame length that adapts to errors,
// GetInSync follows the receiver's repositioning, SayBye ends the session.
//
// The loops that drop what the receiver sent while data streams out take at
// most a ringful per pass, so a receiver that never stops talking cannot
// hold the sender in them.
#include "transfer/zmodem_send.h"

#include <algorithm>
#include <string>

#include "platform/dos.h"
#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_port.h"
#include "transfer/zmodem_status.h"
#include "transfer/transfer_log.h"

namespace tolvan::zmodem {
namespace {

constexpr int kInitHeaders = 10;
constexpr int kSyncTimeouts = 7;
constexpr uint8_t kCommandEcho = 18;  // ZRQINIT F0 of a command request's echo

class Sender {
 public:
  explicit Sender(ZSession& s) : s_(s) {}
  ~Sender() { CloseFile(); }

  bool Run(std::string_view path, bool finish_session) {
    int outcome = kError;
    const bool attempted = Send(path, finish_session, outcome);
    RecordTransfer({"ZModem", false, file_name_.empty() ? std::string(path) : file_name_,
                    outcome == 0 ? "OK" : outcome == ZSKIP ? "skipped" : "failed"});
    return attempted;
  }

 private:
  // outcome: 0 when the file went over whole, ZSKIP when the receiver
  // declined it, otherwise an error.
  bool Send(std::string_view path, bool finish_session, int& outcome) {
    if (!s_.link.Carrier()) {
      ZShowStatus(s_, "Lost carrier");
      s_.link.Pause(2000);
      return false;
    }
    pc::dos::FindData found;
    if (pc::dos::FindFirst(path, pc::dos::kAttrHidden | pc::dos::kAttrSystem | pc::dos::kAttrReadOnly, found) != 0) {
      ZShowStatus(s_, "Unable to find/open file");
      SayBye();
      return false;
    }
    size_ = found.size;
    file_name_ = found.name;
    ZShowName(s_, found.name);
    ZShowSize(s_, size_);
    ZShowEstimate(s_, size_);
    const std::string info = BuildFileInfo(found.name, size_, UnixTimeOfDos(found.date, found.time));
    std::copy(info.begin(), info.end(), info_.begin());

    s_.rx_timeout = static_cast<uint16_t>(s_.speed == 0 ? 100 : std::max<uint32_t>(100, 614400 / s_.speed));
    ZSendString(s_, "rz\r");
    s_.attention[0] = 0;
    ZStoreHeader(s_, 0);
    ZShowStatus(s_, "Sending ZRQINIT");
    ZSendHexHeader(s_, ZRQINIT);
    if (GetReceiverInit() != 0) return false;

    if (pc::dos::Open(path, pc::dos::kRead, file_) != 0) {
      ZShowStatus(s_, "Failure to open file");
      ZCancel(s_);
      return false;
    }
    file_open_ = true;
    start_us_ = s_.link.NowMicros();
    const int c = SendFileHeader();
    outcome = c;
    const uint64_t seconds = (s_.link.NowMicros() - start_us_) / 1'000'000;
    const auto rate = static_cast<uint32_t>(size_ / (seconds == 0 ? 1 : seconds));
    CloseFile();
    ZShowFrame(s_, c);
    ZShowStatus(s_, RateText(rate));
    if (c == 0 && finish_session) SayBye();
    else ZCancel(s_);
    return true;
  }

  int GetReceiverInit() {
    ZShowStatus(s_, "Getting info.");
    for (int i = 0; i < kInitHeaders; ++i) {
      const int c = ZGetHeader(s_);
      ZShowFrame(s_, c);
      switch (c) {
        case ZCHALLENGE:
          ZStoreHeader(s_, s_.last_rx_pos);
          ZSendHexHeader(s_, ZACK);
          break;
        case ZCOMMAND:
          ZStoreHeader(s_, 0);
          ZSendHexHeader(s_, ZRQINIT);
          break;
        case ZRINIT:
          receiver_buffer_ = static_cast<uint16_t>(s_.rx_header[0] | (s_.rx_header[1] << 8));
          s_.tx_crc32 = (s_.rx_header[F0] & CANFC32) != 0;
          ZShowBlockCheck(s_, s_.tx_crc32);
          return 0;
        case ZCAN:
        case kCarrierLost:
        case kTimeout:
          return kError;
        case ZRQINIT:
          if (s_.rx_header[F0] == kCommandEcho) break;
          ZSendHexHeader(s_, ZNAK);
          break;
        default:
          ZSendHexHeader(s_, ZNAK);
          break;
      }
    }
    return kError;
  }

  int SendFileHeader() {
    for (;;) {
      if (s_.link.EscapePressed()) {
        ZCancel(s_);
        ZShowStatus(s_, "Aborted from keyboard");
        return kError;
      }
      if (!s_.link.Carrier()) {
        ZShowStatus(s_, "Lost carrier");
        return kError;
      }
      ZStoreHeader(s_, 0);
      s_.tx_header[F0] = ZCRESUM;
      ZSendBinHeader(s_, ZFILE);
      ZSendData(s_, info_.data(), kBufferSize, ZCRCW);
      const int c = FileHeaderReply();
      if (c != kAgain) return c;
    }
  }

  static constexpr int kAgain = 0x1000;

  // The receiver's answer to ZFILE; kAgain sends the header again.
  int FileHeaderReply() {
    for (;;) {
      const int c = ZGetHeader(s_);
      ZShowFrame(s_, c);
      switch (c) {
        case ZCAN: case kCarrierLost: case kTimeout: case ZFIN: case ZABORT:
          return kError;
        case ZRINIT:
          break;  // the receiver's extra one; read on
        case ZCRC:
          ZStoreHeader(s_, FileCrc());
          ZSendHexHeader(s_, ZCRC);
          return kAgain;
        case ZSKIP:
          return ZSKIP;
        case ZRPOS: {
          const uint32_t position = s_.last_rx_pos;
          if (!SeekTo(position)) {
            ZShowStatus(s_, "File positioning error");
            ZSendHexHeader(s_, ZFERR);
            return kError;
          }
          ZShowStatus(s_, "Setting start position");
          ZShowProgress(s_, position);
          tx_position_ = position;
          return SendFileData();
        }
        default:
          return kAgain;
      }
    }
  }

  int SendFileData() {
    ZShowStatus(s_, "Sending file...");
    int frames_needed = 1;
    int good_frames = 0;
    int max_frame = s_.speed < 300 ? 128 : static_cast<int>(std::min<uint32_t>(1024, s_.speed / 300 * 256));
    if (receiver_buffer_ > 0 && receiver_buffer_ < max_frame) max_frame = receiver_buffer_;
    int frame = max_frame;
    start_us_ = s_.link.NowMicros();
    int allowed = 0;
    // kTop looks for the receiver's word; kSync follows it; kHeader starts
    // a data frame; kFrame sends its subpackets.
    enum class Step { kTop, kSync, kAfterSync, kHeader, kFrame } step = Step::kTop;
    for (;;) {
      switch (step) {
        case Step::kTop:
          step = ReceiverSpoke() ? Step::kSync : Step::kHeader;
          break;

        case Step::kSync: {
          const int c = GetInSync();
          ZShowFrame(s_, c);
          switch (c) {
            case ZSKIP: return ZSKIP;
            case ZRINIT: return 0;
            case ZACK: step = Step::kAfterSync; break;
            case ZRPOS:
              ++s_.errors;
              ++s_.retries;
              ZShowErrors(s_);
              frame = frame / 4 <= 32 ? 32 : frame / 4;
              good_frames = 0;
              frames_needed = frames_needed * 2 + 1;
              step = Step::kAfterSync;
              break;
            default: return kError;
          }
          break;
        }

        case Step::kAfterSync: {
          step = Step::kHeader;
          const int c = DropWaiting();
          if (c == kCarrierLost) return kError;
          if (c == CAN || c == ZPAD) step = Step::kSync;
          break;
        }

        case Step::kHeader:
          allowed = receiver_buffer_;
          ZStoreHeader(s_, tx_position_);
          ZSendBinHeader(s_, ZDATA);
          ZShowStatus(s_, "Sending data header");
          step = Step::kFrame;
          break;

        case Step::kFrame: {
          if (s_.link.EscapePressed()) {
            ZShowStatus(s_, "Aborted from keyboard");
            ZCancel(s_);
            return kError;
          }
          if (!s_.link.Carrier()) return kError;
          uint16_t got = 0;
          if (pc::dos::Read(file_, s_.data.data(), static_cast<uint16_t>(frame), got) != 0) {
            ZShowStatus(s_, "Error reading disk");
            ZCancel(s_);
            return kError;
          }
          uint8_t end = ZCRCG;
          if (got < frame) {
            end = ZCRCE;
          } else if (receiver_buffer_ != 0) {
            allowed -= got;
            if (allowed <= 0) end = ZCRCW;
          }
          ZSendData(s_, s_.data.data(), got, end);
          tx_position_ += got;
          ZShowProgress(s_, tx_position_);
          if (++good_frames > frames_needed && frame < max_frame) {
            frame = std::min(max_frame, frame * 2);
            good_frames = 0;
          }
          if (end == ZCRCW) {
            step = Step::kSync;
            break;
          }
          const int c = DropWaiting();
          if (c == kCarrierLost) return kError;
          if (c == CAN || c == ZPAD) {
            ZShowStatus(s_, "Trouble?");
            s_.link.PurgeOutput();
            ZSendData(s_, s_.data.data(), 0, ZCRCE);
            step = Step::kSync;
            break;
          }
          if (end == ZCRCE) {
            const int e = SendEof();
            if (e != ZRPOS) return e;
            step = Step::kTop;
          }
          break;
        }
      }
    }
  }

  // Something other than XON/XOFF waits (the tail of the receiver's hex
  // headers is no reason to wait for a header); it is put back.
  bool ReceiverSpoke() {
    for (int i = 0; i < kZRingSize && ZCharReady(s_); ++i) {
      const int c = ZReadByte(s_, 1);
      if (c < 0) return false;
      if ((c & 0x7F) == XON || (c & 0x7F) == XOFF) continue;
      ZUnreadByte(s_, static_cast<uint8_t>(c));
      return true;
    }
    return false;
  }

  // Drops what the receiver has sent, at most a ringful, up to a CAN or a
  // ZPAD (returned), a lost carrier (kCarrierLost) or an empty ring (0).
  int DropWaiting() {
    for (int i = 0; i < kZRingSize && ZCharReady(s_); ++i) {
      const int c = ZReadByte(s_, 1);
      if (c == CAN || c == ZPAD || c == kCarrierLost) return c;
    }
    return 0;
  }

  // ZEOF until the receiver answers other than ZACK: ZRPOS (send again from
  // there), ZRINIT (0, done), ZSKIP, or kError.
  int SendEof() {
    int c;
    do {
      ZStoreHeader(s_, tx_position_);
      ZShowStatus(s_, "Sending EOF");
      ZSendBinHeader(s_, ZEOF);
      c = GetInSync();
    } while (c == ZACK);
    if (c == ZRPOS || c == ZSKIP) return c;
    return c == ZRINIT ? 0 : kError;
  }

  int GetInSync() {
    int timeouts = kSyncTimeouts;
    for (;;) {
      const int c = ZGetHeader(s_);
      ZShowFrame(s_, c);
      ZDrainInput(s_);
      switch (c) {
        case ZCAN: case ZABORT: case ZFIN: case kCarrierLost:
          return kError;
        case ZRPOS: {
          const uint32_t position = s_.last_rx_pos;
          if (!SeekTo(position)) {
            ZShowStatus(s_, "File seek error");
            return kError;
          }
          ZShowStatus(s_, "Repositioning...");
          ZShowProgress(s_, position);
          tx_position_ = position;
          return ZRPOS;
        }
        case ZACK: case ZSKIP: case ZRINIT:
          return c;
        case kTimeout:
          if (--timeouts < 0) return kError;
          break;
        default:
          ZShowStatus(s_, "I dunno what happened!");
          ZSendBinHeader(s_, ZNAK);
          break;
      }
    }
  }

  void SayBye() {
    for (;;) {
      ZStoreHeader(s_, tx_position_);
      ZSendBinHeader(s_, ZFIN);
      const int c = ZGetHeader(s_);
      if (c == ZFIN) {
        ZSendString(s_, "OO");
        s_.link.Pause(500);
        s_.link.PurgeOutput();
        return;
      }
      if (c == ZFERR || c == ZCAN || c == kCarrierLost || c == kTimeout) return;
    }
  }

  // The CRC-32 register over the whole file (not complemented); the file
  // is at its start again afterwards.
  uint32_t FileCrc() {
    uint32_t crc = kCrc32Start;
    uint32_t at = 0;
    pc::dos::Seek(file_, 0, pc::dos::kSeekSet, at);
    uint16_t got = 0;
    while (pc::dos::Read(file_, s_.data.data(), kBufferSize, got) == 0 && got > 0)
      crc = Crc32Register(s_.data.data(), got, crc);
    pc::dos::Seek(file_, 0, pc::dos::kSeekSet, at);
    return crc;
  }

  bool SeekTo(uint32_t position) {
    uint32_t at = 0;
    return pc::dos::Seek(file_, static_cast<int32_t>(position), pc::dos::kSeekSet, at) == 0;
  }

  void CloseFile() {
    if (file_open_) pc::dos::Close(file_);
    file_open_ = false;
  }

  ZSession& s_;
  std::array<uint8_t, kBufferSize> info_{};
  uint32_t size_ = 0;
  std::string file_name_;  // as offered to the receiver
  pc::dos::Handle file_ = 0;
  bool file_open_ = false;
  uint16_t receiver_buffer_ = 0;
  uint32_t tx_position_ = 0;
  uint64_t start_us_ = 0;
};

}  // namespace

bool SendSession(ZSession& s, std::string_view path, bool finish_session) {
  return Sender(s).Run(path, finish_session);
}

}  // namespace tolvan::zmodem
