// The machine as a whole: the exit chain, signals ending the program through
// it, the BIOS data area as a BIOS fills it, and the reset for tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/tests/test_support.h"
#include "platform/uart.h"

namespace {

using namespace pc;

// The exit tests run in child processes, where exit procs and signal tests write marks to stderr,
// so that one pattern checks which procs ran and in what order, next to the exit code. The other
// tests stay in the test process and examine the machine through ports, interrupts and memory. The
// machine is shared global state, so each test resets or boots it before relying on it.
void ProcA() { std::fputs("A", stderr); }
void ProcB() { std::fputs("B", stderr); }
void ProcC() { std::fputs("C", stderr); }
// Registers a proc while the chain is already running.
void ProcAddsC() {
  std::fputs("D", stderr);
  AddExitProc(ProcC);
}
// Takes out a proc that is still waiting its turn.
void ProcRemovesA() {
  std::fputs("R", stderr);
  RemoveExitProc(ProcA);
}

// The newest proc runs first: R removes ProcA, D adds ProcC, which is now the newest and so runs
// before ProcB. That gives RDCB; the anchored pattern fails if A appears or a letter repeats.
TEST(ExitChainDeathTest, RunsInReverseOrderOnceEachThenExits) {
  EXPECT_EXIT(
      {
        ResetMachine();
        AddExitProc(ProcA);
        AddExitProc(ProcB);
        AddExitProc(ProcAddsC);
        AddExitProc(ProcRemovesA);
        Terminate(7);
      },
      ::testing::ExitedWithCode(7), "^RDCB$");
}

TEST(ExitChainDeathTest, ResetDropsExitProcs) {
  EXPECT_EXIT(
      {
        ResetMachine();
        AddExitProc(ProcA);
        ResetMachine();
        AddExitProc(ProcB);
        Terminate(0);
      },
      ::testing::ExitedWithCode(0), "^B$");
}

// The program's return value becomes the exit code.
TEST(ExitChainDeathTest, ProgramReturnAndExceptionBothRunTheChain) {
  EXPECT_EXIT(
      {
        ResetMachine();
        AddExitProc(ProcA);
        RunProgram([] { return 3; });
      },
      ::testing::ExitedWithCode(3), "^A$");
  // An exception gives exit code 1, and B ahead of the message shows that the chain runs before
  // the error is printed.
  EXPECT_EXIT(
      {
        ResetMachine();
        AddExitProc(ProcB);
        RunProgram([]() -> int { throw std::runtime_error("boom"); });
      },
      ::testing::ExitedWithCode(1), "^Binternal error: boom\n$");
}

// raise returns only after the handler has run, so the dash ahead of A shows that the chain waits
// for InterruptWindow. The exit code is 128 plus the signal, 130 for SIGINT.
TEST(ExitChainDeathTest, SignalEndsThroughTheChainAtTheNextWindow) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          Boot({}, nullptr);
          AddExitProc(ProcA);
          raise(sig);
          std::fputs("-", stderr);  // the handler itself does nothing visible
          InterruptWindow();
          std::fputs("not reached", stderr);
        },
        ::testing::ExitedWithCode(128 + sig), "^-A$")
        << sig;
  }
}

// No window is made explicitly here; SIGTERM comes after one second, while Delay is waiting, and
// Delay itself must act on it.
TEST(ExitChainDeathTest, SignalInterruptsAWait) {
  EXPECT_EXIT(
      {
        Boot({}, nullptr);
        AddExitProc(ProcB);
        alarm(1);
        signal(SIGALRM, [](int) { raise(SIGTERM); });
        Delay(10000);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "^B$");
}

// Present ports fill the table without gaps: COM1 and COM3 give 3F8h, 3E8h, 0, 0. Bits 9 to 11 of
// the equipment word hold their count.
TEST(MachineTest, BiosDataAreaListsThePortsPresentInOrder) {
  struct Case {
    std::initializer_list<int> ports;
    uint16_t table[4];
    int count;
  };
  const Case cases[] = {
      {{1, 2}, {0x3F8, 0x2F8, 0, 0}, 2},
      {{1, 3}, {0x3F8, 0x3E8, 0, 0}, 2},
      {{2}, {0x2F8, 0, 0, 0}, 1},
      {{1, 2, 3, 4}, {0x3F8, 0x2F8, 0x3E8, 0x2E8}, 4},
      {{}, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    pctest::BootWithLines(c.ports);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PeekW(0x40, static_cast<uint16_t>(2 * i)), c.table[i]);
    EXPECT_EQ((bios::EquipmentWord() >> 9) & 7, c.count);
  }
}

TEST(MachineTest, AbsentUartReadsAsAnEmptyBus) {
  pctest::BootWithLines({1});
  // Base plus 2 is the interrupt identification register. An empty bus reads as ones, while this
  // UART has the upper five bits clear.
  EXPECT_EQ(inb(0x2F8 + 2) & 0xF8, 0xF8) << "no UART at COM2";
  EXPECT_EQ(inb(0x3F8 + 2) & 0xF8, 0x00) << "a UART at COM1";
  EXPECT_EQ(ComUart(2), nullptr);
  ASSERT_NE(ComUart(1), nullptr);
  EXPECT_EQ(Config().com[0], nullptr) << "the backend belongs to the UART";
  EXPECT_NE(ComUart(1)->Backend(), nullptr);
}

TEST(MachineTest, FixedFactsAndEquipment) {
  MachineConfig config;
  config.drives[0] = "/tmp";
  config.lpt[0].kind = PrinterConfig::Kind::kFile;
  config.lpt[0].target = "/dev/null";
  config.lpt[2].kind = PrinterConfig::Kind::kPipe;
  config.lpt[2].target = "cat >/dev/null";
  ResetMachine(std::move(config));
  uint16_t eq = bios::EquipmentWord();
  EXPECT_EQ(eq & 1, 1) << "a diskette drive";
  // This field holds the number of diskette drives less one, so 0 means one.
  EXPECT_EQ((eq >> 6) & 3, 0) << "one drive";
  EXPECT_EQ(eq & 2, 2) << "maths coprocessor";
  EXPECT_EQ((eq >> 4) & 3, 2) << "80 x 25 colour";
  EXPECT_EQ(eq >> 14, 2) << "two printers";
  EXPECT_EQ(bios::BaseMemoryKb(), 640);
  EXPECT_EQ(bios::RomModelByte(), 0xFC);
  EXPECT_EQ(bios::RomDate().size(), 8u);
  EXPECT_EQ(bios::RomDate()[2], '/');
  EXPECT_GT(bios::ExtendedMemoryKb(), 0);
  // 90h is not busy and selected; the B8h mask below also takes in the paper-out and error bits.
  EXPECT_EQ(bios::PrinterStatus(0), 0x90);
  EXPECT_NE(bios::PrinterStatus(1) & 0xB8, 0x90) << "an absent printer is not ready";
  EXPECT_EQ(bios::PrinterStatus(2), 0x90);
  EXPECT_EQ(bios::DetectGraphics(), bios::GraphicsAdapter::kVga);
  EXPECT_EQ(bios::VideoMode(), 3);
  EXPECT_EQ(bios::TextSegment(), 0xB800);
  Registers r;
  r.ax = 0x1A00;
  Intr(0x10, r);
  EXPECT_EQ(r.al(), 0x1A);
  EXPECT_EQ(r.bl(), 8);
  r = {};
  r.ax = 0x2B01;
  r.cx = 0x4445;
  r.dx = 0x5351;
  Intr(0x21, r);
  EXPECT_EQ(r.al(), 0xFF) << "the multitasker probe finds nothing";
  r = {};
  r.ax = 0x3800;
  r.ds = 0x2000;
  r.dx = 0x0010;
  Intr(0x21, r);
  dos::CountryInfo info;
  dos::GetCountryInfo(info);
  EXPECT_EQ(r.bx, info.code);
  // DOS fills the buffer at DS:DX, with the date format at offset 0 and the decimal separator at
  // offset 9.
  EXPECT_EQ(PeekW(0x2000, 0x10), info.date_format);
  EXPECT_EQ(PeekB(0x2000, 0x10 + 9), static_cast<uint8_t>(info.decimal));
}

TEST(MachineTest, PrinterOutputReachesTheConfiguredFile) {
  std::string path = ::testing::TempDir() + "/lpt1-" + std::to_string(getpid()) + ".out";
  std::remove(path.c_str());
  MachineConfig config;
  config.lpt[0].kind = PrinterConfig::Kind::kFile;
  config.lpt[0].target = path;
  ResetMachine(std::move(config));
  for (char c : std::string("OK\r\n")) {
    Registers r;
    // The cast leaves AH zero, the print function, even where char is signed and the character is
    // above 7Fh.
    r.ax = static_cast<uint8_t>(c);
    r.dx = 0;
    Intr(0x17, r);
    EXPECT_EQ(r.ah(), 0x90);
  }
  Registers r;
  r.ax = 'x';
  r.dx = 1;
  Intr(0x17, r);
  EXPECT_NE(r.ah() & 0xB8, 0x90) << "LPT2 is not there";
  ResetMachine();  // closes the printer
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(std::string(buf, n), "OK\r\n");
}

TEST(MachineTest, ResetClearsVectorsAndMemory) {
  ResetMachine();
  SetVector(0x0C, [] {});
  PokeB(0x1000, 0, 0x55);
  PokeW(0xB800, 0, 0x1741);
  ResetMachine();
  EXPECT_NE(GetVector(0x0C), GetVector(0x60)) << "IRQ vectors back to their defaults";
  EXPECT_EQ(PeekB(0x1000, 0), 0);
  // A cleared text cell is a space (20h) with attribute 07h, not a zero word.
  EXPECT_EQ(PeekW(0xB800, 0), 0x0720);
  EXPECT_EQ(PeekB(0xF000, 0xFFFE), 0xFC);
  EXPECT_EQ(inb(0x21), 0xB8);
}

}  // namespace
