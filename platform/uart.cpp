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

using detail::kCauseData;
using detail::kCauseLine;
using detail::kCauseModem;
using detail::kCauseThre;
using detail::kLcrDlab;
using detail::kLsrDataReady;
using detail::kLsrThre;
using detail::kMcrOut2;
constexpr uint8_t kLsrOverrun = 0x02, kLsrErrors = 0x1E, kLsrTemt = 0x40;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrLoop = 0x10;
constexpr uint8_t kLcrBreak = 0x40;
constexpr size_t kStage = 256;
constexpr size_t kTxBatch = 256;

}  // namespace

// The registers a handler touches for every byte are the base
// (uart_registers.h); the rest of the chip and its line timing are here.
struct Uart::Impl final : detail::Device, detail::UartRegisters {
  Impl(Uart& owner, LineBackend* backend) : u(owner), be(backend) {}

  Uart& u;
  LineBackend* be;

  uint16_t divisor = 12;  // 9600 bps, 8N1, as the power-on self test leaves it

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

  // Transmitter.
  bool tx_busy = false;
  uint8_t tx_byte = 0;
  uint64_t tx_done_ps = 0;  // end of the byte on the line (also after it ended)
  bool tx_sent_any = false;
  // On a sped-up line the bytes sent go to the backend together: at the
  // next wait or periodic pass, before any other backend call, or once
  // kTxBatch have gathered; not one call each.
  bool batch_tx = false;
  uint8_t tx_out[kTxBatch];
  size_t tx_out_count = 0;

  // Backend view.
  ModemLines lines;
  bool dtr_sent = false, rts_sent = false;
  bool lent = false;  // a child program has the line: RTS is up for it
  bool break_sent = false;
  LineFormat format_sent;
  bool format_known = false;
  uint64_t deadline_ns = detail::kNever;

  bool Loopback() const { return mcr & kMcrLoop; }
  uint64_t Ps(uint64_t now_ns) const { return (now_ns - origin_ns) * 1000; }
  uint64_t Ns(uint64_t ps) const { return origin_ns + (ps + 999) / 1000; }

  bool RxPathEnabled() const {
    return (ier & 0x01) && (mcr & kMcrOut2) && !(pic::control::g_pic.imr & irq_bit);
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
      FlushTx();
      be->SetFormat(f);
      AfterBackendCall();
    }
  }

  // ---- Backend ----
  // Every call into the backend but Transmit first hands over what was sent.
  void FlushTx() {
    if (tx_out_count == 0) return;
    const size_t n = tx_out_count;
    tx_out_count = 0;
    be->Transmit(tx_out, n);
    AfterBackendCall();
  }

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
    FlushTx();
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
    Pend(kCauseModem, msr & 0x0F);
  }

  // ---- Transmitter ----
  void WriteThr(uint8_t value, uint64_t now_ps) {
    Pend(kCauseThre, false);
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
    Pend(kCauseThre, true);
    if (Loopback()) {
      StageByte(tx_byte);
      if (rx_after_idle) rx_next_ps = std::max(rx_next_ps, tx_done_ps);
      rx_after_idle = false;
    } else if (batch_tx) {
      tx_out[tx_out_count++] = tx_byte;
      if (tx_out_count == kTxBatch) FlushTx();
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
    FlushTx();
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
    if (InHandler()) return;
    for (;;) {
      if (rx_next_ps > now_ps) return;
      if (!HaveByte(now_ps)) return;
      if (rx_next_ps > now_ps) return;
      bool full = lsr & kLsrDataReady;
      if (full) {
        if (RxPathEnabled() ? !rbr_offered : now_ps < rbr_loaded_ps + bt_ps) return;
        lsr |= kLsrOverrun;
        Pend(kCauseLine, true);
      }
      LoadRbr(now_ps);
      if (full) return;  // at most one overrun per pass
    }
  }

  void LoadRbr(uint64_t now_ps) {
    rbr = stage[stage_head++];
    --stage_count;
    lsr |= kLsrDataReady;
    Pend(kCauseData, true);
    rbr_loaded_ps = now_ps;
    rbr_offered = false;
    rx_next_ps += bt_ps;
  }

  // A sped-up line's usual case once the handler has taken its byte (RBR is
  // empty): the next is staged and due and nothing else of this UART is, the machine
  // stands where it last advanced and nothing else is due. The byte enters
  // RBR at once, with an interrupt of its own, as the next window's advance
  // would load it.
  bool LoadDueByte() {
    if (stage_count == 0 || !detail::CanAdvanceAlone()) return false;
    const uint64_t now_ns = clock::LastNs();
    const uint64_t now_ps = Ps(now_ns);
    if (rx_next_ps > now_ps || now_ns >= deadline_ns || (tx_busy && tx_done_ps <= now_ps)) return false;
    LoadRbr(now_ps);
    UpdateIrqLine();  // the delivery this follows recomputes its state
    // ComputeNext with RBR just loaded and not yet offered: the receiver
    // waits for the program unless it polls.
    if (!RxPathEnabled()) {
      ComputeNext();
      return true;
    }
    ScheduleNext(tx_busy ? tx_done_ps : UINT64_MAX);
    return true;
  }

  // A sped-up line's usual case in a wait once the handler has written THR
  // (RBR is empty): the byte ends within the wait's look-ahead, a fresh
  // reading shows its time has passed and nothing else of this UART or the
  // machine is due. THRE returns at once, as the wait's next advance would
  // find it, without that advance. Left to that advance: loopback (the byte
  // enters the receiver), a byte that fills the batch (it goes to the
  // backend), and everything while a port trace is set (tests compare the
  // two ways).
  bool CompleteDueTx() {
    if (!tx_busy || !detail::g_gate.waiting || detail::g_gate.handler_time || detail::g_port_traced ||
        Loopback() || tx_out_count + 1 >= kTxBatch || !detail::CanAdvanceAlone() ||
        Ns(tx_done_ps) > clock::LastNs() + detail::kImminentNs) {
      return false;
    }
    const uint64_t now_ns = clock::NowNs();
    const uint64_t now_ps = Ps(now_ns);
    if (tx_done_ps > now_ps || now_ns >= deadline_ns || RxEventPs() <= now_ps) return false;
    if (!detail::AdvanceAloneTo(now_ns, this)) return false;
    CompleteTx();
    Settle();
    detail::Rescheduled(this);
    return true;
  }

  // When the receiver next has work (UINT64_MAX: none of its own).
  uint64_t RxEventPs() const {
    if (InHandler() || !(stage_count > 0 || (!rx_idle && !Loopback()))) return UINT64_MAX;
    if (!(lsr & kLsrDataReady)) return rx_next_ps;
    if (RxPathEnabled()) return rbr_offered ? rx_next_ps : UINT64_MAX;
    return std::max(rx_next_ps, rbr_loaded_ps + bt_ps);
  }

  [[gnu::noinline]] void ComputeNext() { ScheduleNext(std::min(tx_busy ? tx_done_ps : UINT64_MAX, RxEventPs())); }

  // The next event at t_ps (UINT64_MAX: none of the line's own) or the
  // backend's deadline, whichever comes first.
  void ScheduleNext(uint64_t t_ps) {
    const uint64_t t = std::min(t_ps == UINT64_MAX ? detail::kNever : Ns(t_ps), deadline_ns);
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
      FlushTx();
      be->Service(0);
      AfterBackendCall();
    }
    if (tx_busy && now_ps >= tx_done_ps) CompleteTx();
    RxAdvance(now_ps);
    Settle();
  }

  void Periodic(uint64_t now_ns) override {
    FlushTx();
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
    FlushTx();
    be->Service(revents);
    AfterBackendCall();
    next_event_ns = 0;
    Settle();
  }

  void AfterHandler() override {
    if (lsr & kLsrDataReady) {
      rbr_offered = true;  // the handler left it unread
    } else if (batch_tx && (LoadDueByte() || CompleteDueTx())) {
      return;
    }
    ComputeNext();
  }
  int Irq() const override { return u.irq_; }

  // The registers off the handler's path (uart.h: In, Out).
  [[gnu::noinline]] uint8_t ReadOther(uint16_t offset);
  [[gnu::noinline]] void WriteOther(uint16_t offset, uint8_t value);
};

Uart::Uart(uint16_t base, int irq, std::unique_ptr<LineBackend> backend)
    : base_(base), irq_(irq), backend_(std::move(backend)), impl_(std::make_unique<Impl>(*this, backend_.get())) {
  Impl& s = *impl_;
  s.irq = irq_;
  s.irq_bit = static_cast<uint8_t>(1u << (irq_ & 7));
  s.source_bit = 0x80;
  for (int i = 0; i < 4; ++i) {
    if (kComBase[i] == base) s.source_bit = static_cast<uint8_t>(1u << i);
  }
  s.origin_ns = clock::NowNs();
  s.batch_tx = LineSpeedup() > 1;
  s.TimingChanged();
  s.RefreshStatus();
  s.msr &= 0xF0;  // no deltas at power-on
  s.Pend(kCauseModem, false);
  MapPorts(base_, 8, this, impl_.get());
  detail::RegisterDevice(impl_.get());
  s.Settle();
}

Uart::~Uart() {
  Impl& s = *impl_;
  s.FlushTx();
  uint8_t& sources = detail::g_irq_sources[irq_ & 7];
  sources &= static_cast<uint8_t>(~s.source_bit);
  pic::SetLine(irq_, sources != 0);
  detail::UnregisterDevice(impl_.get());
  UnmapPorts(base_, 8);
}

uint8_t Uart::In(uint16_t offset) { return impl_->In(offset); }
void Uart::Out(uint16_t offset, uint8_t value) { impl_->Out(offset, value); }

}  // namespace pc

namespace pc::detail {

// What the inline register paths leave: RBR read by a program that polls
// (with data ready cleared the receiver may load the next byte), THR, the
// received-data enable, and the registers off the handler's path.
uint8_t UartRegisters::SlowIn(uint16_t offset) {
  auto& s = static_cast<pc::Uart::Impl&>(*this);
  if (offset == uart::kRbrThr && !(lcr & kLcrDlab)) {
    lsr &= static_cast<uint8_t>(~kLsrDataReady);
    Pend(kCauseData, false);
    rbr_offered = false;
    UpdateIrq();
    if (!InHandler()) s.ComputeNext();
    return rbr;
  }
  return s.ReadOther(offset);
}

void UartRegisters::SlowOut(uint16_t offset, uint8_t value) {
  auto& s = static_cast<pc::Uart::Impl&>(*this);
  if (!(lcr & kLcrDlab)) {
    if (offset == uart::kIer) {
      const uint8_t old = ier;
      ier = value & 0x0F;
      if (!(old & 0x02) && (value & 0x02) && (lsr & kLsrThre)) Pend(kCauseThre, true);
      UpdateIrq();
      if ((old ^ ier) & 0x01) s.ComputeNext();
      return;
    }
    if (offset == uart::kRbrThr) {
      s.WriteThr(value, s.Ps(DeviceNowNs()));
      s.Settle();
      return;
    }
  }
  s.WriteOther(offset, value);
}

}  // namespace pc::detail

namespace pc {

uint8_t Uart::Impl::ReadOther(uint16_t offset) {
  const bool dlab = lcr & kLcrDlab;
  switch (offset) {
    case uart::kRbrThr:
      return dlab ? static_cast<uint8_t>(divisor) : rbr;
    case uart::kIer:
      return dlab ? static_cast<uint8_t>(divisor >> 8) : ier;
    case uart::kLcr:
      return lcr;
    case uart::kMcr:
      return mcr;
    case uart::kLsr: {
      const uint8_t value = lsr;
      if (value & kLsrErrors) {
        lsr &= static_cast<uint8_t>(~kLsrErrors);
        Pend(kCauseLine, false);
        UpdateIrq();
      }
      return value;
    }
    case uart::kMsr: {
      RefreshStatus();
      const uint8_t value = msr;
      msr &= 0xF0;
      Pend(kCauseModem, false);
      UpdateIrq();
      return value;
    }
    case uart::kScratch:
      return scr;
    default:
      return 0xFF;
  }
}

void Uart::Impl::WriteOther(uint16_t offset, uint8_t value) {
  switch (offset) {
    case uart::kRbrThr:  // with DLAB set
      divisor = static_cast<uint16_t>((divisor & 0xFF00) | value);
      TimingChanged();
      break;
    case uart::kIer:  // with DLAB set
      divisor = static_cast<uint16_t>((divisor & 0x00FF) | (value << 8));
      TimingChanged();
      break;
    case uart::kLcr: {
      const uint8_t old = lcr;
      lcr = value;
      if ((old ^ value) & kLcrBreak) {
        const bool on = value & kLcrBreak;
        if (!Loopback() && on != break_sent) {
          break_sent = on;
          FlushTx();
          be->SetBreak(on);
          AfterBackendCall();
        }
      }
      if ((old ^ value) & 0xBF) TimingChanged();
      break;
    }
    case uart::kMcr: {
      const uint8_t old = mcr;
      mcr = value & 0x1F;
      if ((old ^ mcr) & kMcrLoop) {
        if (Loopback() && break_sent) {
          break_sent = false;
          FlushTx();
          be->SetBreak(false);
        }
        stage_count = 0;
        rx_after_idle = true;
      }
      SendControl();
      RefreshStatus();
      break;
    }
    case uart::kScratch:
      scr = value;
      return;
    default:  // IIR (no FIFO on this chip), LSR and MSR are read-only
      return;
  }
  Settle();
}

void Uart::LendToChild(bool lent) {
  impl_->lent = lent;
  impl_->SendControl();
  impl_->Settle();
}

uint16_t Uart::Divisor() const { return impl_->divisor; }
uint8_t Uart::Lcr() const { return impl_->lcr; }
uint8_t Uart::Mcr() const { return impl_->mcr; }

}  // namespace pc
