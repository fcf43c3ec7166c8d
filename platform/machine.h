// The machine as a whole: what it is built from (MachineConfig, filled by
// host/ from machine.cfg), starting it, resetting it for tests, and the exit
// chain that hands everything back on every way out.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/line.h"
#include "platform/speaker_sink.h"

namespace pc {

struct PrinterConfig {
  enum class Kind { kNone, kFile, kPipe } kind = Kind::kNone;
  std::string target;  // path for kFile, shell command for kPipe
};

struct MachineConfig {
  // COM1..COM4. A null backend means no UART at that address.
  std::unique_ptr<LineBackend> com[4];
  unsigned line_speedup = 1;
  // Drive letter 'A'..'Z' -> host folder. Empty = drive not present.
  std::filesystem::path drives[26];
  PrinterConfig lpt[3];
  // Program name -> host executable, for the command interpreter's table of
  // known programs ("QS.EXE", "QS", "QSCROLL.EXE" ...), upper-case keys.
  std::vector<std::pair<std::string, std::filesystem::path>> programs;
  // Folder holding the running program (for child programs).
  std::filesystem::path program_dir;
  // Host files the package reads or writes (machine.cfg, the phone book,
  // the programs and their shipped files): no received file may be one of
  // them (pc::dos::IsOwnFile).
  std::vector<std::filesystem::path> own_files;
  // Folders searched, in order, for the files the package ships (help
  // files, the modem database) after the current directory.
  std::vector<std::filesystem::path> shipped_dirs;
  // Where the speaker sounds. Null: its tone changes go to the front end's
  // Tone (tests watch them there).
  std::unique_ptr<SpeakerSink> speaker;
};

// Builds the PC: memory, BIOS data area, vectors and default handlers, PIC,
// timer, UARTs on their backends, drives, printers. Also installs the signal
// handlers (SIGINT, SIGTERM, SIGHUP end the program through the exit chain).
void Boot(MachineConfig config, FrontEnd* front_end);

// Back to a freshly booted state (for tests): same as Boot with the given
// config, discarding all devices, vectors, handles and exit procedures.
void ResetMachine(MachineConfig config = {}, FrontEnd* front_end = nullptr);

// Every module with process-wide state of its own (DOS handles, the
// runtime's console, the toolkit, the emulation, the programs' settings and
// logs ...) registers a procedure that puts it back to its start; Boot and
// ResetMachine run them once the machine is built, so a test resets
// everything with ResetMachine alone. Registering the same procedure again
// does nothing. Hooks stay registered across resets.
void AtMachineReset(void (*hook)());

FrontEnd* CurrentFrontEnd();
unsigned LineSpeedup();
// The configuration the machine was built with. Its com[] entries are empty:
// each line backend belongs to its UART (ComUart(n)->Backend(), uart.h);
// the speaker sink belongs to the speaker.
const MachineConfig& Config();

// ---- Exit chain ----
// Procedures run in reverse order of adding, once, on every way out: a
// normal Terminate, a runtime error, a signal, or returning from main
// through RunProgram. Each may add or remove others while it runs. After
// them the devices are closed and the speaker sink finishes (a recording is
// completed, a note about the sound device printed).
using ExitProc = void (*)();
void AddExitProc(ExitProc proc);
void RemoveExitProc(ExitProc proc);

// Runs the exit chain, hands the terminal back and ends the process.
[[noreturn]] void Terminate(int exit_code);

// Runs a program's main body inside the machine: exceptions and returns
// both end through the exit chain. Returns never.
[[noreturn]] void RunProgram(int (*body)());

}  // namespace pc
