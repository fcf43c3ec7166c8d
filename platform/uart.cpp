// The 8250/16450 UART model: registers, interrupt causes, modem lines and
// the line timing that paces bytes in both directions.
#include "platform/uart.h"

#include <poll.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/window.h"

namespace pc {
namespace {

constexpr uint8_t kLsrDataReady = 0x01, kLsrOverrun = 0x02, kLsrErrors = 0x1E, kLsrThre = 0x20,
                  kLsrTemt = 0x40;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08, kMcrLoop = 0x10;
constexpr uint8_t kLcrBreak = 0x40, kLcrDlab = 0x80;
constexpr size_t kStage = 256;

// COM1/COM3 and COM2/COM4 share a line: it is up while any UART on it is.
uint8_t g_irq_sources[8];

}  // namespace

struct Uart::Impl final : detail::Device {
  Impl(Uart& owner, LineBackend* backend) : u(owner), be(backend) {}

  Uart& u;
  LineBackend* be;
  uint8_t source_bit = 0;

  // Registers.
  uint8_t rbr = 0, ier = 0, lcr = 0x03, mcr = 0, lsr = kLsrThre | kLsrTemt, msr = 0, scr = 0;
  uint16_t divisor = 12;  // 9600 bps, 8N1, as the power-on self test leaves it
  bool thre_int = false;
  bool irq_level = false;

  // Time line in picoseconds from origin_ns.
  uint64_t origin_ns = 0;
  uint64_t bt_ps = 1;

  // Receiver.
  uint64_t rx_next_ps = 0;     // when the next byte may enter RBR
  bool rx_idle = false;        // the backend had nothing at the last pull
  bool rx_after_idle = true;   // the next byte found starts a fresh burst
  uint8_t stage[kStage];
  size_t stage_head = 0, stage_count = 0;
  uint64_t rbr_loaded_ps = 0;  // host time the byte in RBR arrived
  bool rbr_offered = false;    // its interrupt was taken and the handler left it
  uint32_t loads = 0, loads_before_handler = 0;
  int in_handler = 0;  // this UART's IRQ handler is running

  // Transmitter.
  bool tx_busy = false;
  uint8_t tx_byte = 0;
  uint64_t tx_done_ps = 0;  // end of the byte on the line (also after it ended)
  bool tx_sent_any = false;

  // Backend view.
  ModemLines lines;
  bool dtr_sent = false, rts_sent = false;
  bool lent = false;  // a child program has the line: RTS is up for it
  bool break_sent = false;
  LineFormat format_sent;
  bool format_known = false;
  uint64_t deadline_ns = detail::kNever;
  uint64_t next_event_ns = detail::kNever;

  bool Loopback() const { return mcr & kMcrLoop; }
  uint64_t Ps(uint64_t now_ns) const { return (now_ns - origin_ns) * 1000; }
  uint64_t Ns(uint64_t ps) const { return origin_ns + (ps + 999) / 1000; }

  bool RxPathEnabled() const {
    return (ier & 0x01) && (mcr & kMcrOut2) && !(pic::Mask() & (1u << u.irq_));
  }

  uint8_t Iir() const {
    if ((ier & 0x04) && (lsr & kLsrErrors)) return 0x06;
    if ((ier & 0x01) && (lsr & kLsrDataReady)) return 0x04;
    if ((ier & 0x02) && thre_int) return 0x02;
    if ((ier & 0x08) && (msr & 0x0F)) return 0x00;
    return 0x01;
  }

  void UpdateIrq() {
    bool level = Iir() != 0x01 && (mcr & kMcrOut2);
    if (level == irq_level) return;
    irq_level = level;
    uint8_t& sources = g_irq_sources[u.irq_ & 7];
    sources = level ? (sources | source_bit) : (sources & static_cast<uint8_t>(~source_bit));
    pic::SetLine(u.irq_, sources != 0);
  }

  // ---- Format and timing ----
  LineFormat Format() const {
    LineFormat f;
    uint32_t div = divisor == 0 ? 65536 : divisor;
    f.bps = std::max<uint32_t>(1, 115200 / div);
    f.data_bits = static_cast<uint8_t>(5 + (lcr & 3));
    if (!(lcr & 0x08)) {
      f.parity = 'N';
    } else if (lcr & 0x20) {
      f.parity = (lcr & 0x10) ? 'S' : 'M';
    } else {
      f.parity = (lcr & 0x10) ? 'E' : 'O';
    }
    f.stop_bits = (lcr & 0x04) ? 2 : 1;
    return f;
  }

  void TimingChanged() {
    uint32_t div = divisor == 0 ? 65536 : divisor;
    // Half bits: start, data, parity, stop (1, or 1.5 with five data bits, or 2).
    unsigned data = 5 + (lcr & 3);
    unsigned half_bits = 2 * (1 + data + ((lcr & 0x08) ? 1 : 0));
    half_bits += (lcr & 0x04) ? (data == 5 ? 3 : 4) : 2;
    double ps = half_bits * static_cast<double>(div) * 1e12 / (2.0 * 115200.0) / std::max(1u, LineSpeedup());
    bt_ps = std::max<uint64_t>(1, static_cast<uint64_t>(ps + 0.5));
    if (lcr & kLcrDlab) return;  // the program is still writing the divisor
    LineFormat f = Format();
    if (!format_known || f.bps != format_sent.bps || f.data_bits != format_sent.data_bits ||
        f.parity != format_sent.parity || f.stop_bits != format_sent.stop_bits) {
      format_sent = f;
      format_known = true;
      be->SetFormat(f);
      AfterBackendCall();
    }
  }

  // ---- Backend ----
  void AfterBackendCall() {
    rx_idle = false;  // it may have something to say now
    uint64_t d = be->NextDeadline();
    deadline_ns = d ? d * 1000 : detail::kNever;
    RefreshStatus();
  }

  void SendControl() {
    bool dtr = !Loopback() && (mcr & kMcrDtr);
    bool rts = !Loopback() && ((mcr & kMcrRts) || lent);
    if (dtr == dtr_sent && rts == rts_sent) return;
    dtr_sent = dtr;
    rts_sent = rts;
    be->SetControl(dtr, rts);
    AfterBackendCall();
  }

  void RefreshStatus() {
    ModemLines now;
    if (Loopback()) {
      now.cts = mcr & kMcrRts;
      now.dsr = mcr & kMcrDtr;
      now.ri = mcr & kMcrOut1;
      now.dcd = mcr & kMcrOut2;
    } else {
      now = be->Status();
    }
    uint8_t deltas = 0;
    if (now.cts != lines.cts) deltas |= 0x01;
    if (now.dsr != lines.dsr) deltas |= 0x02;
    if (lines.ri && !now.ri) deltas |= 0x04;  // trailing edge of ring
    if (now.dcd != lines.dcd) deltas |= 0x08;
    lines = now;
    msr = static_cast<uint8_t>((msr & 0x0F) | deltas | (now.cts ? 0x10 : 0) | (now.dsr ? 0x20 : 0) |
                               (now.ri ? 0x40 : 0) | (now.dcd ? 0x80 : 0));
  }

  // ---- Transmitter ----
  void WriteThr(uint8_t value, uint64_t now_ps) {
    thre_int = false;
    lsr &= static_cast<uint8_t>(~(kLsrThre | kLsrTemt));
    if (tx_busy) {
      tx_byte = value;  // overwrites the byte still in the holding register
      return;
    }
    // A write that answers the previous byte's end within one byte time
    // continues the line's rhythm; otherwise the line was idle.
    uint64_t start = now_ps;
    if (tx_sent_any && now_ps - tx_done_ps <= bt_ps) start = tx_done_ps;
    tx_busy = true;
    tx_byte = value;
    tx_done_ps = start + bt_ps;
  }

  void CompleteTx() {
    tx_busy = false;
    tx_sent_any = true;
    lsr |= kLsrThre | kLsrTemt;
    thre_int = true;
    if (Loopback()) {
      StageByte(tx_byte);
      if (rx_after_idle) rx_next_ps = std::max(rx_next_ps, tx_done_ps);
      rx_after_idle = false;
    } else {
      be->Transmit(&tx_byte, 1);
      AfterBackendCall();
    }
  }

  // ---- Receiver ----
  void StageByte(uint8_t b) {
    if (stage_head + stage_count >= kStage) {
      std::copy(stage + stage_head, stage + stage_head + stage_count, stage);
      stage_head = 0;
    }
    if (stage_count < kStage) stage[stage_head + stage_count++] = b;
  }

  bool HaveByte(uint64_t now_ps) {
    if (stage_count > 0) return true;
    if (rx_idle || Loopback()) return false;
    bool fresh = rx_after_idle;
    size_t want = fresh ? 1 : std::min<uint64_t>(kStage, (now_ps - rx_next_ps) / bt_ps + 1);
    stage_head = 0;
    stage_count = be->Receive(stage, want);
    if (stage_count == 0) {
      rx_idle = true;
      rx_after_idle = true;
      return false;
    }
    if (fresh) rx_next_ps = std::max(rx_next_ps, now_ps);
    rx_after_idle = false;
    return true;
  }

  void RxAdvance(uint64_t now_ps) {
    // The handler takes no time on the line's clock: the next byte comes
    // with an interrupt of its own once this one has returned.
    if (in_handler > 0) return;
    for (;;) {
      if (rx_next_ps > now_ps) return;
      if (!HaveByte(now_ps)) return;
      if (rx_next_ps > now_ps) return;
      bool full = lsr & kLsrDataReady;
      if (full) {
        if (RxPathEnabled() ? !rbr_offered : now_ps < rbr_loaded_ps + bt_ps) return;
        lsr |= kLsrOverrun;
      }
      rbr = stage[stage_head++];
      --stage_count;
      lsr |= kLsrDataReady;
      rbr_loaded_ps = now_ps;
      rbr_offered = false;
      ++loads;
      rx_next_ps += bt_ps;
      if (full) return;  // at most one overrun per pass
    }
  }

  void ComputeNext() {
    uint64_t t_ps = UINT64_MAX;
    if (tx_busy) t_ps = tx_done_ps;
    if (in_handler == 0 && (stage_count > 0 || (!rx_idle && !Loopback()))) {
      uint64_t rx = UINT64_MAX;
      if (!(lsr & kLsrDataReady)) {
        rx = rx_next_ps;
      } else if (RxPathEnabled()) {
        if (rbr_offered) rx = rx_next_ps;
      } else {
        rx = std::max(rx_next_ps, rbr_loaded_ps + bt_ps);
      }
      t_ps = std::min(t_ps, rx);
    }
    uint64_t t = t_ps == UINT64_MAX ? detail::kNever : Ns(t_ps);
    t = std::min(t, deadline_ns);
    next_event_ns = t;
    if (t != detail::kNever) detail::ScheduleAt(t);
  }

  void Settle() {
    UpdateIrq();
    ComputeNext();
  }

  // ---- detail::Device ----
  void Advance(uint64_t now_ns) override {
    if (now_ns < next_event_ns) return;
    uint64_t now_ps = Ps(now_ns);
    if (now_ns >= deadline_ns) {
      be->Service(0);
      AfterBackendCall();
    }
    if (tx_busy && now_ps >= tx_done_ps) CompleteTx();
    RxAdvance(now_ps);
    Settle();
  }

  uint64_t NextEventNs() const override { return next_event_ns; }

  void Periodic(uint64_t now_ns) override {
    AfterBackendCall();
    next_event_ns = 0;  // let Advance look at everything again
    Advance(now_ns);
  }

  int PollFd(short& events, bool blocking) const override {
    int fd = be->PollFd();
    if (fd < 0) return -1;
    events = be->PollEvents();
    // While the receiver still pulls on its own schedule (or waits for the
    // program to read RBR), a readable descriptor must not end a blocking
    // wait again and again.
    if (blocking && !rx_idle) events = static_cast<short>(events & ~POLLIN);
    return fd;
  }

  void PollReady(short revents) override {
    be->Service(revents);
    AfterBackendCall();
    next_event_ns = 0;
    Settle();
  }

  void BeforeHandler() override {
    loads_before_handler = loads;
    ++in_handler;
  }
  void AfterHandler() override {
    --in_handler;
    if ((lsr & kLsrDataReady) && loads == loads_before_handler) rbr_offered = true;
    ComputeNext();
  }
  int Irq() const override { return u.irq_; }
};

Uart::Uart(uint16_t base, int irq, std::unique_ptr<LineBackend> backend)
    : base_(base), irq_(irq), backend_(std::move(backend)), impl_(std::make_unique<Impl>(*this, backend_.get())) {
  Impl& s = *impl_;
  s.source_bit = 0x80;
  for (int i = 0; i < 4; ++i) {
    if (kComBase[i] == base) s.source_bit = static_cast<uint8_t>(1u << i);
  }
  s.origin_ns = clock::NowNs();
  s.TimingChanged();
  s.RefreshStatus();
  s.msr &= 0xF0;  // no deltas at power-on
  MapPorts(base_, 8, this);
  detail::RegisterDevice(impl_.get());
  s.Settle();
}

Uart::~Uart() {
  Impl& s = *impl_;
  uint8_t& sources = g_irq_sources[irq_ & 7];
  sources &= static_cast<uint8_t>(~s.source_bit);
  pic::SetLine(irq_, sources != 0);
  detail::UnregisterDevice(impl_.get());
  UnmapPorts(base_, 8);
}

uint8_t Uart::In(uint16_t offset) {
  Impl& s = *impl_;
  uint8_t value = 0xFF;
  bool dlab = s.lcr & kLcrDlab;
  switch (offset) {
    case uart::kRbrThr:
      if (dlab) return static_cast<uint8_t>(s.divisor);
      value = s.rbr;
      s.lsr &= static_cast<uint8_t>(~kLsrDataReady);
      s.rbr_offered = false;
      break;
    case uart::kIer:
      return dlab ? static_cast<uint8_t>(s.divisor >> 8) : s.ier;
    case uart::kIir:
      value = s.Iir();
      if (value == 0x02) s.thre_int = false;
      break;
    case uart::kLcr:
      return s.lcr;
    case uart::kMcr:
      return s.mcr;
    case uart::kLsr:
      value = s.lsr;
      s.lsr &= static_cast<uint8_t>(~kLsrErrors);
      break;
    case uart::kMsr:
      s.RefreshStatus();
      value = s.msr;
      s.msr &= 0xF0;
      break;
    case uart::kScratch:
      return s.scr;
    default:
      return 0xFF;
  }
  s.Settle();
  return value;
}

void Uart::Out(uint16_t offset, uint8_t value) {
  Impl& s = *impl_;
  bool dlab = s.lcr & kLcrDlab;
  switch (offset) {
    case uart::kRbrThr:
      if (dlab) {
        s.divisor = static_cast<uint16_t>((s.divisor & 0xFF00) | value);
        s.TimingChanged();
      } else {
        s.WriteThr(value, s.Ps(clock::NowNs()));
      }
      break;
    case uart::kIer:
      if (dlab) {
        s.divisor = static_cast<uint16_t>((s.divisor & 0x00FF) | (value << 8));
        s.TimingChanged();
      } else {
        bool enabling_thre = !(s.ier & 0x02) && (value & 0x02);
        s.ier = value & 0x0F;
        if (enabling_thre && (s.lsr & kLsrThre)) s.thre_int = true;
      }
      break;
    case uart::kLcr: {
      uint8_t old = s.lcr;
      s.lcr = value;
      if ((old ^ value) & kLcrBreak) {
        bool on = value & kLcrBreak;
        if (!s.Loopback() && on != s.break_sent) {
          s.break_sent = on;
          s.be->SetBreak(on);
          s.AfterBackendCall();
        }
      }
      if ((old ^ value) & 0xBF) s.TimingChanged();
      break;
    }
    case uart::kMcr: {
      uint8_t old = s.mcr;
      s.mcr = value & 0x1F;
      if ((old ^ s.mcr) & kMcrLoop) {
        if (s.Loopback() && s.break_sent) {
          s.break_sent = false;
          s.be->SetBreak(false);
        }
        s.stage_count = 0;
        s.rx_after_idle = true;
      }
      s.SendControl();
      s.RefreshStatus();
      break;
    }
    case uart::kScratch:
      s.scr = value;
      break;
    default:  // IIR (no FIFO on this chip), LSR and MSR are read-only
      break;
  }
  s.Settle();
}

void Uart::LendToChild(bool lent) {
  impl_->lent = lent;
  impl_->SendControl();
  impl_->Settle();
}

uint16_t Uart::Divisor() const { return impl_->divisor; }
uint8_t Uart::Lcr() const { return impl_->lcr; }
uint8_t Uart::Mcr() const { return impl_->mcr; }

void Uart::Advance(uint64_t now_us) { impl_->Advance(now_us * 1000); }

uint64_t Uart::NextEvent() const {
  uint64_t t = impl_->next_event_ns;
  return t == detail::kNever ? 0 : (t + 999) / 1000;
}

}  // namespace pc
