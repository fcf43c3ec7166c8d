// INSTALL: asks for the diskette drive and the destination directory,
// creates and enters the destination, unpacks the archive "TOLVAN.XXX" from
// the diskette into it and ends with a box that tells how to start the
// program and offers the documentation in the viewer.
//
// Departures from the plain flow: a root directory given as destination is
// used as it is instead of being created (creating it can only fail); an
// output file that cannot be created ends the program with exit code 1
// (not 0), and its two lines are handed to the host terminal so that they
// can still be read once the screen is gone.
#pragma once
#include <string>

namespace installer {

struct InstallChoice {
  bool proceed = false;     // F10 (true) or Esc (false)
  std::string drive;        // "A" or "B"
  std::string destination;  // as typed, upper case
};

// The whole program; its exit code.
int RunInstaller();

// Its steps, in order.
void DrawInstallerFrame();
InstallChoice RunInstallForm();
// Output confined to the text area; returns false when an output file could
// not be created (the program must end).
bool InstallFiles(const InstallChoice& choice);
void CompletionBox(const std::string& destination);

// "A:TOLVAN.XXX" for drive "A".
std::string ArchiveName(const std::string& drive);

}  // namespace installer
