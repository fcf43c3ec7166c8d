// INSTALL: asks for the diskette drive and the destination directory,
// creates and enters the destination, unpacks the archive "TOLVAN.XXX" from
// the diskette into it and ends with a box that tells how to start the
// program and offers the documentation in the viewer.
//
// Departures from the plain flow: a root directory given as destination is
// used as it is instead of being created (creating it can only fail); an
// output file that cannot be created ends the program with exit code 1
// (not 0), and its two lines are handed to the host terminal so that they
// can still be read once the screen is gone. An installation that did not
// complete (the archive missing, empty, damaged or cut short, or a member
// not installed whole) is not reported as completed: the box says so and
// names the members that failed, its lines stay on the host terminal after
// the program, and the exit code is 1.
#pragma once
#include <string>
#include <vector>

#include "installer/zip_archive.h"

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
// Output confined to the text area; what the walk did (its end is
// kCannotCreate when an output file could not be created: the program must
// end).
ExtractReport InstallFiles(const InstallChoice& choice);
// The box for a complete installation, or the one that says what failed.
void CompletionBox(const std::string& destination, const ExtractReport& report,
                   const std::string& archive);
// What the box says of an installation that did not complete (without its
// blank lines): that it did not, what was wrong with the archive, how many
// members failed, and the first of them with their reasons.
std::vector<std::string> IncompleteLines(const ExtractReport& report, const std::string& archive);

// "A:TOLVAN.XXX" for drive "A" (and for no drive).
std::string ArchiveName(const std::string& drive);

}  // namespace installer
