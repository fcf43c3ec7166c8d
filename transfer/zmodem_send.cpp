// ZModem send: GetReceiverInit waits for the receiver's ZRINIT,
// SendFileHeader offers the file (always asking for crash recovery),
// SendFileData streams it, GetInSync follows the receiver's repositioning,
// SayBye ends the session.
//
// The data goes out in phases, each a function: StreamFrame sends a ZDATA
// header and its subpackets until the receiver is to answer (a ZCRCW, or it
// spoke up) or the file's last subpacket has gone; Resynchronise follows
// the receiver until it wants data again; SendEof offers the end until the
// receiver takes it or asks for data again. The frame length adapts to
// errors (FrameLength).
//
// The loops that drop what the receiver sent while data streams out take at
// most a ringful per pass, so a receiver that never stops talking cannot
// hold the sender in them.
#include "transfer/zmodem_send.h"

#include <algorithm>
#include <optional>
#include <string>

#include "transfer/transfer_log.h"
#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_port.h"

namespace tolvan::zmodem {
namespace {

constexpr int kInitHeaders = 10;
constexpr int kSyncTimeouts = 7;
constexpr uint8_t kCommandEcho = 18;  // ZRQINIT F0 of a command request's echo

// The length of the data subpackets: the longest at first; every
// reposition quarters it (to no less than 32) and doubles the good frames
// it takes to double it again, up to the longest.
class FrameLength {
 public:
  explicit FrameLength(int longest) : longest_(longest), length_(longest) {}
  int Get() const { return length_; }
  void Sent() {
    if (++good_ > needed_ && length_ < longest_) {
      length_ = std::min(longest_, length_ * 2);
      good_ = 0;
    }
  }
  void Repositioned() {
    length_ = length_ / 4 <= 32 ? 32 : length_ / 4;
    good_ = 0;
    needed_ = needed_ * 2 + 1;
  }

 private:
  int longest_;
  int length_;
  int good_ = 0;
  int needed_ = 1;
};

// The receiver's answer while data flows.
enum class Answer { kAck, kReposition, kSkip, kDone, kFailed };
// What waited from the receiver while data went out.
enum class Waiting { kNothing, kReceiverSpoke, kCarrierLost };
// How a data frame ended.
enum class Streamed { kListen, kFileEnded, kFailed };

class Sender {
 public:
  Sender(ZSession& s, ZFiles& files) : s_(s), files_(files) {}
  ~Sender() { files_.Close(); }

  bool Run(std::string_view path, bool finish_session) {
    FileResult result = FileResult::kFailed;
    const bool attempted = Send(path, finish_session, result);
    RecordTransfer({"ZModem", false, file_name_.empty() ? std::string(path) : file_name_, ResultText(result)});
    return attempted;
  }

 private:
  bool Send(std::string_view path, bool finish_session, FileResult& result) {
    if (!s_.link.Carrier()) {
      s_.status.Message("Lost carrier");
      s_.link.Pause(2000);
      return false;
    }
    ZFiles::Entry found;
    if (!files_.Find(path, found)) {
      s_.status.Message("Unable to find/open file");
      SayBye();
      return false;
    }
    size_ = found.size;
    file_name_ = found.name;
    s_.status.FileName(found.name);
    s_.status.FileSize(size_);
    const std::string info = BuildFileInfo(found.name, size_, UnixTimeOfDos(found.date, found.time));
    std::copy(info.begin(), info.end(), info_.begin());

    s_.rx_timeout = static_cast<uint16_t>(s_.speed == 0 ? 100 : std::max<uint32_t>(100, 614400 / s_.speed));
    ZSendString(s_, "rz\r");
    s_.attention[0] = 0;
    ZStoreHeader(s_, 0);
    s_.status.Message("Sending ZRQINIT");
    ZSendHexHeader(s_, ZRQINIT);
    if (!GetReceiverInit()) return false;

    if (!files_.Open(path, ZFiles::Access::kRead)) {
      s_.status.Message("Failure to open file");
      ZCancel(s_);
      return false;
    }
    start_us_ = s_.link.NowMicros();
    result = SendFileHeader();
    const uint64_t seconds = (s_.link.NowMicros() - start_us_) / 1'000'000;
    const auto rate = static_cast<uint32_t>(size_ / (seconds == 0 ? 1 : seconds));
    files_.Close();
    // A sent file leaves the receiver's last frame shown.
    if (result != FileResult::kDone) s_.status.Frame(result == FileResult::kSkipped ? ZSKIP : kError);
    s_.status.Message(RateText(rate));
    if (result == FileResult::kDone && finish_session) SayBye();
    else ZCancel(s_);
    return true;
  }

  bool GetReceiverInit() {
    s_.status.Message("Getting info.");
    for (int i = 0; i < kInitHeaders; ++i) {
      const int c = ZGetHeader(s_);
      s_.status.Frame(c);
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
          TakeReceiverInit();
          return true;
        case ZCAN:
        case kCarrierLost:
        case kTimeout:
          return false;
        case ZRQINIT:
          if (s_.rx_header[F0] == kCommandEcho) break;
          ZSendHexHeader(s_, ZNAK);
          break;
        default:
          ZSendHexHeader(s_, ZNAK);
          break;
      }
    }
    return false;
  }

  // The receiver's buffer size (0: it takes a stream) and what it asks of
  // the check and the escaping.
  void TakeReceiverInit() {
    receiver_buffer_ = static_cast<uint16_t>(s_.rx_header[0] | (s_.rx_header[1] << 8));
    s_.tx_crc32 = (s_.rx_header[F0] & CANFC32) != 0;
    s_.tx_escape_controls = (s_.rx_header[F0] & ESCCTL) != 0;
    s_.status.BlockCheck(s_.tx_crc32);
  }

  FileResult SendFileHeader() {
    for (;;) {
      if (s_.link.EscapePressed()) {
        ZCancel(s_);
        s_.status.Message("Aborted from keyboard");
        return FileResult::kFailed;
      }
      if (!s_.link.Carrier()) {
        s_.status.Message("Lost carrier");
        return FileResult::kFailed;
      }
      ZStoreHeader(s_, 0);
      s_.tx_header[F0] = ZCRESUM;
      ZSendBinHeader(s_, ZFILE);
      ZSendData(s_, info_.data(), kBufferSize, ZCRCW);
      if (const std::optional<FileResult> r = FileHeaderReply()) return *r;
    }
  }

  // The receiver's answer to ZFILE, and the file's data when it asks for
  // it; none when the header is to go again.
  std::optional<FileResult> FileHeaderReply() {
    for (;;) {
      const int c = ZGetHeader(s_);
      s_.status.Frame(c);
      switch (c) {
        case ZCAN: case kCarrierLost: case kTimeout: case ZFIN: case ZABORT:
          return FileResult::kFailed;
        case ZRINIT:
          break;  // the receiver's extra one; read on
        case ZCRC:
          ZStoreHeader(s_, FileCrc());
          ZSendHexHeader(s_, ZCRC);
          return std::nullopt;
        case ZSKIP:
          return FileResult::kSkipped;
        case ZRPOS: {
          const uint32_t position = s_.last_rx_pos;
          if (!files_.Seek(position)) {
            s_.status.Message("File positioning error");
            ZSendHexHeader(s_, ZFERR);
            return FileResult::kFailed;
          }
          s_.status.Message("Setting start position");
          s_.status.Progress(position);
          tx_position_ = position;
          return SendFileData();
        }
        default:
          return std::nullopt;
      }
    }
  }

  FileResult SendFileData() {
    s_.status.Message("Sending file...");
    int longest = s_.speed < 300 ? 128 : static_cast<int>(std::min<uint32_t>(1024, s_.speed / 300 * 256));
    if (receiver_buffer_ > 0 && receiver_buffer_ < longest) longest = receiver_buffer_;
    FrameLength frame(longest);
    start_us_ = s_.link.NowMicros();
    for (;;) {
      if (ReceiverSpoke()) {
        if (const std::optional<FileResult> end = Resynchronise(frame)) return *end;
      }
      for (;;) {
        const Streamed streamed = StreamFrame(frame);
        if (streamed == Streamed::kFailed) return FileResult::kFailed;
        if (streamed == Streamed::kFileEnded) break;
        if (const std::optional<FileResult> end = Resynchronise(frame)) return *end;
      }
      if (const std::optional<FileResult> end = SendEof()) return *end;
    }
  }

  // A ZDATA header at the position reached and its subpackets.
  Streamed StreamFrame(FrameLength& frame) {
    int allowed = receiver_buffer_;
    ZStoreHeader(s_, tx_position_);
    ZSendBinHeader(s_, ZDATA);
    s_.status.Message("Sending data header");
    for (;;) {
      if (s_.link.EscapePressed()) {
        s_.status.Message("Aborted from keyboard");
        ZCancel(s_);
        return Streamed::kFailed;
      }
      if (!s_.link.Carrier()) return Streamed::kFailed;
      const int length = frame.Get();
      uint16_t got = 0;
      if (!files_.Read(s_.data.data(), static_cast<uint16_t>(length), got)) {
        s_.status.Message("Error reading disk");
        ZCancel(s_);
        return Streamed::kFailed;
      }
      uint8_t end = ZCRCG;
      if (got < length) {
        end = ZCRCE;
      } else if (receiver_buffer_ != 0) {
        allowed -= got;
        if (allowed <= 0) end = ZCRCW;
      }
      ZSendData(s_, s_.data.data(), got, end);
      tx_position_ += got;
      s_.status.Progress(tx_position_);
      frame.Sent();
      if (end == ZCRCW) return Streamed::kListen;
      switch (DropWaiting()) {
        case Waiting::kCarrierLost:
          return Streamed::kFailed;
        case Waiting::kReceiverSpoke:
          s_.status.Message("Trouble?");
          s_.link.PurgeOutput();
          ZSendData(s_, s_.data.data(), 0, ZCRCE);
          return Streamed::kListen;
        case Waiting::kNothing:
          break;
      }
      if (end == ZCRCE) return Streamed::kFileEnded;
    }
  }

  // Follows the receiver until it wants data again (none) or the file has
  // ended for it.
  std::optional<FileResult> Resynchronise(FrameLength& frame) {
    for (;;) {
      switch (GetInSync()) {
        case Answer::kSkip:
          return FileResult::kSkipped;
        case Answer::kDone:
          return FileResult::kDone;
        case Answer::kFailed:
          return FileResult::kFailed;
        case Answer::kAck:
          break;
        case Answer::kReposition:
          ++s_.errors;
          ++s_.retries;
          s_.status.Errors(s_.errors);
          frame.Repositioned();
          break;
      }
      switch (DropWaiting()) {
        case Waiting::kCarrierLost:
          return FileResult::kFailed;
        case Waiting::kReceiverSpoke:
          break;  // its next header
        case Waiting::kNothing:
          return std::nullopt;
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
  // ZPAD (it spoke), a lost carrier or an empty ring.
  Waiting DropWaiting() {
    for (int i = 0; i < kZRingSize && ZCharReady(s_); ++i) {
      const int c = ZReadByte(s_, 1);
      if (c == kCarrierLost) return Waiting::kCarrierLost;
      if (c == CAN || c == ZPAD) return Waiting::kReceiverSpoke;
    }
    return Waiting::kNothing;
  }

  // ZEOF until the receiver answers other than ZACK; none when it asks for
  // data again.
  std::optional<FileResult> SendEof() {
    Answer answer;
    do {
      ZStoreHeader(s_, tx_position_);
      s_.status.Message("Sending EOF");
      ZSendBinHeader(s_, ZEOF);
      answer = GetInSync();
    } while (answer == Answer::kAck);
    switch (answer) {
      case Answer::kReposition: return std::nullopt;
      case Answer::kSkip: return FileResult::kSkipped;
      case Answer::kDone: return FileResult::kDone;
      case Answer::kAck:
      case Answer::kFailed: break;
    }
    return FileResult::kFailed;
  }

  Answer GetInSync() {
    int timeouts = kSyncTimeouts;
    for (;;) {
      const int c = ZGetHeader(s_);
      s_.status.Frame(c);
      ZDrainInput(s_);
      switch (c) {
        case ZCAN: case ZABORT: case ZFIN: case kCarrierLost:
          return Answer::kFailed;
        case ZRPOS: {
          const uint32_t position = s_.last_rx_pos;
          if (!files_.Seek(position)) {
            s_.status.Message("File seek error");
            return Answer::kFailed;
          }
          s_.status.Message("Repositioning...");
          s_.status.Progress(position);
          tx_position_ = position;
          return Answer::kReposition;
        }
        case ZACK: return Answer::kAck;
        case ZSKIP: return Answer::kSkip;
        case ZRINIT: return Answer::kDone;
        case kTimeout:
          if (--timeouts < 0) return Answer::kFailed;
          break;
        default:
          s_.status.Message("I dunno what happened!");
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
    files_.Seek(0);
    uint16_t got = 0;
    while (files_.Read(s_.data.data(), kBufferSize, got) && got > 0) crc = Crc32Register(s_.data.data(), got, crc);
    files_.Seek(0);
    return crc;
  }

  ZSession& s_;
  ZFiles& files_;
  std::array<uint8_t, kBufferSize> info_{};
  uint32_t size_ = 0;
  std::string file_name_;  // as offered to the receiver
  uint16_t receiver_buffer_ = 0;
  uint32_t tx_position_ = 0;
  uint64_t start_us_ = 0;
};

}  // namespace

bool SendSession(ZSession& s, ZFiles& files, std::string_view path, bool finish_session) {
  return Sender(s, files).Run(path, finish_session);
}

}  // namespace tolvan::zmodem
