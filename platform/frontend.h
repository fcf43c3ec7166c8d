// How the emulated PC reaches the user: a front end draws the text video
// memory and feeds keys and mouse events into the BIOS keyboard buffer and
// the mouse driver. host/ provides the ncurses and the window front ends for
// people and the headless one for tests. Nothing else writes the host
// terminal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The kinds of child program, as a front end must treat them.
enum class ChildKind {
  kOwnProgram,   // one of the package's programs: it shows a screen of its own
  kLineProgram,  // an external protocol: its standard input and output are a COM line
  kHostProgram,  // a shell, an archiver ...: it needs a terminal
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Descriptor the machine polls for input at its waits (-1 = none).
  virtual int InputFd() const { return -1; }
  // Moves pending host input into the keyboard buffer (keyboard.h) and the
  // mouse (mouse.h). Called when InputFd is readable and at every wait.
  virtual void PollInput() = 0;
  // Draws video memory, the hardware cursor and the mouse pointer. The
  // machine calls it at the idle point and at most about 60 times a second
  // while the program is busy.
  virtual void Present() = 0;

  // The program is about to run a child program on the host terminal, and
  // has it back afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Called before Suspend with the kind of child. Returns the words of a
  // command to start a kHostProgram under, the first an absolute path (a
  // terminal emulator of the desktop, when the program has no terminal), or
  // nothing to run it on the host terminal as it is.
  virtual std::vector<std::string> PrepareChild(ChildKind /*kind*/) { return {}; }
  // While a child runs: called when InputFd is readable, so that a window
  // can repaint itself and answer its window system. Input waits.
  virtual void PollSuspended() {}

  // Speaker, on a machine built without a speaker sink (tests): every
  // change of its tone in Hz, 0 = off.
  virtual void Tone(unsigned /*hz*/) {}
  // A bell (machine.cfg speaker = bell, or no sound device): a tone began.
  // The ncurses front end rings the terminal's bell; a window flashes.
  virtual void Bell() {}

  // Text the program wrote to DOS standard output while its screen was not
  // shown (before the front end took the terminal, while suspended, or after
  // it ended), in UTF-8. The front end writes it to the host's stdout.
  virtual void HostOutput(std::string_view utf8) = 0;

  // Called by the idle point when nothing else can wake it (no input
  // descriptor, no line activity pending): the headless front end runs its
  // next scripted step or fails the test; a real front end returns false.
  virtual bool OnStall() { return false; }
};

}  // namespace pc
