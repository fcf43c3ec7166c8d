// The terminal options form. Its groups sit one row below the window's top
// frame, with the help line on the last row inside the window.
#include "config/terminal_options.h"

#include "config/setup_page.h"
#include "ui/keys.h"
#include "ui/toolkit.h"

namespace tolvan {

// Lays out one form for the line and terminal settings, nearly all of it radio groups bound to a
// local copy of the record, and runs it through SetupPage. A group stores the number of the chosen
// option, so the order of its options is part of the file format and must follow the meaning of
// the record field. The copy is declared before the page that refers to it, and the result of Run
// is not needed because the page has already written the file on OK.
void TerminalOptionsDialog() {
  SetupRecord copy = DefaultSetup();
  SetupPage page(copy);
  ui::Form& form = page.form();
  form.SetWindow(1, 1, 80, 16, 1);
  form.SetTitle(" Terminal Options ");
  form.SetHelpLine(2, 15, 76);

  // The options follow BaudRateTable, so option 8 is 9600. That is what shows when there is no
  // file, although the copy then holds index 6, 2400; OK stores the choice shown.
  page.Radio(2, 2, 12, 12, "Baud:", 1, "Select the baud rate you wish to initialize Tolvane with. ",
             {"110", "150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600",
              "115000"},
             8, copy.BaudIndex);
  page.Radio(16, 2, 10, 5, "Parity:", 2, "Select the parity you wish to initialize Tolvane with. ",
             {"None", "Even", "Odd", "Mark", "Space"}, 1, copy.ParityIndex);
  page.Radio(28, 2, 10, 4, "Comports:", 3,
             "Select the Com Port you wish Tolvane to initialize for use. ",
             {"COM1", "COM2", "COM3", "COM4"}, 1, copy.ComPort);
  // Offers the first two entries of DataBitsTable: option 1 is 8 bits, option 2 is 7.
  page.Radio(16, 10, 10, 2, "Data Bits:", 4,
             "Select the data bits you wish to initialize Tolvane with. ", {"8", "7"}, 1,
             copy.DataBitsIndex);
  page.Radio(28, 10, 10, 2, "Stop Bits:", 5,
             "Select the stop bits you wish to initialize Tolvane with. ", {"1", "2"}, 1,
             copy.StopBitsIndex);
  page.Radio(
      40, 2, 18, 7, "Terminal Type:", 6, "Select the terminal type to initialize Tolvane with. ",
      {"TTY", "Avatar 0+", "Avatar 0+/ANSI", "Avatar 1", "Avatar 1/ANSI", "ANSI", "ANSI-BBS"}, 6,
      copy.TerminalType);
  // The On/Off groups all pass id 0, unlike the numbered groups above. The target must be a member
  // of copy, since the page keeps a reference to it after this call returns.
  const auto on_off = [&](int x, int y, const char* title, const char* help, uint8_t& target) {
    page.Radio(x, y, 8, 2, title, 0, help, {"On", "Off"}, 1, target);
  };
  on_off(60, 2, "Status:", "Do you wish the status bar ON or OFF.  Very useful if ON with mouse.",
         copy.StatusBar);
  on_off(70, 2, "Echo:", "Do you wish Tolvane to set the echo on.", copy.Echo);
  on_off(60, 6, "XON/XOFF:", "Do you wish Tolvane to set the XON/XOFF Software Flow Control.",
         copy.XonXoff);
  on_off(70, 6, "CTS/RTS:", "Do you wish Tolvane to set the CTS/RTS Hardware Flow Control.",
         copy.CtsRts);
  on_off(60, 10, "DSR/DTR:", "Do you wish Tolvane to set the DSR/DTR Hardware Flow Control.",
         copy.DsrDtr);
  on_off(70, 10, "Auto Z:", "Do you wish Tolvane to perform Automatic ZModem downloads.",
         copy.AutoZmodem);

  // Added directly because StandardButtons puts its buttons on a single row and gives them no help
  // lines; the result codes and Alt keys are the same, so Run and the help hook treat them alike.
  form.AddButton(40, 11, "   ~O~K   ", ui::kResultOk, ui::key::Alt('O'), "Save and Exit. ");
  form.AddButton(45, 13, "  ~H~elp  ", ui::kResultHelp, ui::key::Alt('H'), "Read On-Line Help. ");
  form.AddButton(50, 11, " ~C~ancel ", ui::kResultCancel, ui::key::Alt('C'), "Cancel and Exit. ");
  page.StandardKeys();
  page.Run();
}

}  // namespace tolvan
