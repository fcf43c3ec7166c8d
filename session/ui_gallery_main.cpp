// ui_gallery: every widget of the toolkit, and the file chooser built on it,
// on one desktop, for looking at the toolkit in a real terminal. The bar menu
// on row 1 opens each demo.
//   ui_gallery [--memory-limit BYTES]   (a small limit shows the toolkit's
//                                        report when memory runs out)
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/boot.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "session/file_chooser.h"
#include "ui/ui.h"

namespace {

// Shows the toolkit's widgets one demo at a time from a bar menu. main reads the memory limit and
// starts Body, which sets the toolkit up, paints the desktop and loops: the bar menu gives an id,
// the switch runs that demo, and the demo returns to the bar. Demos that paint the screen directly
// save it first and restore it at the end; those with a result report it after the restore, so
// that the old screen does not cover the report. The loop ends only with a yes to the leave
// question.
constexpr uint8_t kDesktop = 0x17;
// In bytes. main sets it before Body runs, since Body takes no arguments; 0 leaves the toolkit's
// limit alone.
long g_memory_limit = 0;

// Row 24 reports what a demo gave back; row 25 is the menus' help line.
void Status(const std::string& text) {
  // The padding to 80 columns wipes what is left of a longer earlier report.
  ui::ScreenWriteAt(1, 24, 0x1E, ui::PadText(" " + text, 80));
}

// Row 1 is left to the bar menu, and the pattern stops at row 23 because Status owns row 24.
void Desktop() {
  ui::ScreenFillBox(1, 2, 80, 23, kDesktop, 0xB1);
  Status("Enter, a hot letter, Alt-letter or a click opens a menu.  Esc leaves.");
  ui::ScreenFillBox(1, 25, 80, 25, 0x70, ' ');
  ui::ScreenWriteAt(2, 25, 0x70, "ui_gallery");
}

void BoxesDemo() {
  ui::SavedScreen saved;
  saved.Save();
  for (int style = 0; style <= 4; ++style) {
    // Each box is 13 columns wide and they start 15 apart, leaving two columns between them. Style
    // 4 starts at 3 + 60 = 63 and ends at 75; its attribute is 0x1F + 0x40 = 0x5F, so only the
    // background changes from box to box.
    const int x = 3 + style * 15;
    ui::ScreenShadowBox(x, 4, x + 12, 9, static_cast<uint8_t>(0x1F + style * 0x10), style);
    ui::ScreenWriteAt(x + 2, 6, 0, "style " + std::to_string(style));
  }
  ui::ScreenTitledBox(8, 12, 72, 21, 0x13, 0x1F, 0x13, 3, "| Titled box, style 3 ");
  ui::ScreenHorizLine(8, 72, 15, 0x13, 3);
  ui::ScreenHorizLine(8, 72, 18, 0x13, 1);
  // The write window is the inside of the titled box, so (2,1) lands on screen column 10, row 13.
  // The dividers on screen rows 15 and 18 are window rows 3 and 6; the texts on rows 1, 4 and 7
  // keep clear of them.
  ui::ScreenSetWindow(9, 13, 71, 20);
  ui::ScreenWriteAt(2, 1, 0x1E, "A write window: these lines are relative to (9,13).");
  ui::ScreenWriteHot(2, 4, 0x1F, 0x1E, "Hot text: ~O~K, ~C~ancel and ~H~elp switch colours at each \"~\".");
  ui::ScreenWriteCentered(7, 0x1B, "Centred in the write window");
  // The prompt below is placed in full-screen coordinates; its row 23 would lie outside the
  // eight-row write window.
  ui::ScreenResetWindow();
  ui::ScreenWriteAt(10, 23, 0x1E, "Press a key ...");
  ui::KeyGetInput();
  saved.Restore();
}

void WindowsDemo() {
  ui::SavedScreen saved;
  saved.Save();
  ui::Window back, front;
  back.SetCoords(6, 4, 50, 16, 2);
  back.SetTitle(" A window behind ");
  back.Draw();
  ui::ScreenWriteAt(8, 6, back.body_attr(), "Windows keep what they cover.");
  // Overlaps the back window in columns 28 to 50 and rows 10 to 16, so removing it has something
  // to bring back.
  front.SetCoords(28, 10, 74, 21, 1);
  front.SetColours(0x3F, 0x30, 0x3E, 0x3A);
  front.SetTitle(" Front window ");
  front.Draw();
  ui::ScreenWriteAt(30, 12, 0x30, "Click [\xFE] or press Esc to close.");
  for (;;) {
    int x, y;
    const int code = front.GetInput(&x, &y);
    // Padded so that a short code wipes a longer one; columns 30 to 69 stay inside the front
    // window.
    ui::ScreenWriteAt(30, 14, 0x30, ui::PadText("Last input code: " + std::to_string(code), 40));
    if (code == ui::key::kEsc || code == ui::key::kWindowClose) break;
  }
  // Windows go in the reverse order of drawing, as each one puts back what it covered.
  front.Remove();
  ui::ScreenWriteAt(8, 8, back.body_attr(), "The front window is gone. Any key.");
  ui::KeyGetInput();
  back.Remove();
  saved.Restore();
}

void BoxDemo(bool prompt) {
  if (!prompt) {
    ui::MessageBox box(1, " A message ");
    box.AddLine("");
    box.AddLine(" Message boxes wait for OK. ");
    box.AddLine("");
    box.Show();
    return;
  }
  ui::PromptBox box(1, "");
  box.AddLine("");
  box.AddLine(" Are you Sure You Wish to Exit the Demo? ");
  box.AddLine("");
  box.SetButton(1, " ~Y~es ", 'Y', ui::kResultOk);
  box.SetButton(2, " ~N~o ", 'N', ui::kResultCancel);
  const int result = box.Show();
  Status("The prompt box gave " + std::to_string(result));
}

void PopMenuDemo() {
  ui::PopMenu menu;
  // Each item gives its text, the id Run returns, the hot key and the help text. The hot key
  // repeats the letter marked with "~" in the text, so change both together.
  menu.SetStyleTitle(3, " Download Protocol ");
  menu.AddItem("XModem-~1~k                ", 1, '1', "1024-byte blocks with CRC");
  menu.AddItem("XModem/~C~RC               ", 2, 'C', "128-byte blocks with CRC");
  menu.AddItem("~X~Modem Checksum          ", 3, 'X', "128-byte blocks with checksum");
  menu.AddSeparator();
  menu.AddItem("~Z~Modem                   ", 4, 'Z', "Streaming with crash recovery");
  const int id = menu.Run();
  Status("The menu gave id " + std::to_string(id));
}

void ListDemo() {
  ui::SavedScreen saved;
  saved.Save();
  // The browser is given a pointer to this list, so the list is declared first and outlives it.
  // The tags are counted on the list, not on the browser.
  ui::StringList list;
  for (int i = 1; i <= 60; ++i)
    list.Add("Entry number " + std::to_string(i) +
             " - a line long enough to scroll sideways with the Left and Right keys, "
             "as far as it goes.");
  ui::ListBrowser browser;
  browser.SetWindow(10, 3, 70, 22, 1);
  browser.SetTitle(" Total Records: 60 ");
  browser.SetList(&list);
  browser.SetMessage(" Esc \xB3 Space/Tag \xB3 Alt-T/Tag all \xB3 Alt-U/Untag all \xB3 Enter");
  int code;
  do {
    code = browser.Run();
    ui::ScreenWriteAt(11, 23, 0x1E,
                      "Chose item " + std::to_string(browser.Current()) + "; Esc ends the list  ");
  } while (code == ui::key::kEnter || code == ui::key::kMouseDouble);
  // Enter and a double click only report the item and run the browser again; another code ends the
  // loop and is the one reported below.
  browser.Remove();
  saved.Restore();
  Status("The list ended with " + std::to_string(code) + " on item " +
         std::to_string(browser.Current()) + ", " + std::to_string(list.TaggedCount()) +
         " tagged");
}

void FormDemo() {
  ui::SavedScreen saved;
  saved.Save();
  ui::Form form;
  form.SetWindow(4, 3, 77, 21, 1);
  form.SetTitle(" A form ");
  form.SetHelpLine(5, 20, 72);
  // The Add calls return references to the form's own fields. They are read again after Remove, so
  // the form must stay in scope until the report is built.
  auto& name = form.AddString(20, 5, 30, "~N~ame:", ui::key::Alt('N'), 1, "A string field");
  name.SetText("Typed text replaces this");
  auto& path = form.AddScrollingString(20, 7, 30, 80, "~P~ath:", ui::key::Alt('P'), 2,
                                       "A scrolling field: 30 columns, 80 characters");
  path.SetText("C:\\TOLVAN\\DOWNLOAD");
  auto& code = form.AddPicture(20, 9, "!!!!-####", "Pi~c~ture:", ui::key::Alt('C'), 3,
                               "A picture field: four capitals, a dash, four digits");
  code.SetText("ABCD1234");
  // Three columns are just enough for the upper limit, 999.
  auto& number = form.AddNumber(20, 11, 3, 1, 999, "N~u~mber:", ui::key::Alt('U'), 4,
                                "A number from 1 to 999");
  number.SetValue(30);
  auto& speed = form.AddRadio(56, 5, 12, 6, "~S~peed:", ui::key::Alt('S'), 5,
                              "A radio group: arrow keys or the mouse");
  for (const char* s : {"1200", "2400", "9600", "19200", "38400"}) speed.AddOption(s);
  speed.SetValue(3);
  form.AddButton(12, 16, "   ~O~K   ", ui::kResultOk, ui::key::Alt('O'), "Save and exit");
  form.AddButton(30, 16, " ~C~ancel ", ui::kResultCancel, ui::key::Alt('C'), "Leave unchanged");
  form.AddButton(48, 16, "  ~H~elp  ", ui::kResultHelp, ui::key::Alt('H'), "Show help");
  // F1 gives the same result code as the Help button.
  form.AddEndKey(ui::key::kF1, ui::kResultHelp);
  form.SetHelpHook([](ui::Form&) {
    ui::MessageBox box(1, " Form keys ");
    for (const char* line : {"", " Tab, Shift-Tab: next and previous field ", " F10: finish, Esc: cancel ",
                             " Ins: insert or overwrite ", ""})
      box.AddLine(line);
    box.Show();
  });
  const int result = form.Run();
  form.Remove();
  saved.Restore();
  // The values are reported whatever the result, so after a cancel too.
  Status("Form result " + std::to_string(result) + ": name \"" + name.Text() + "\", picture \"" +
         code.Text() + "\", number " + std::to_string(number.Value()) + ", speed option " +
         std::to_string(speed.Value()));
}

void ChooserDemo() {
  session::FileChooser chooser;
  const int result = chooser.Run();
  Status(result == ui::kResultOk ? "Chosen: " + chooser.path() : "No file chosen");
}

int Body() {
  ui::ToolkitStartup();
  // Tested for more than 0 before the cast, which would turn a negative number into a huge size.
  if (g_memory_limit > 0) ui::ToolkitSetMemoryLimit(static_cast<size_t>(g_memory_limit));
  ui::MouseShow();
  ui::ScreenCursorOff();
  Desktop();
  ui::BarMenu bar;
  // A line starting with a backslash opens a menu; the lines after it are its items, and "-" is a
  // separator. The quoted part is the help text, and the number after it is the id the switch
  // tests: "Boxes and lines" ends in 200, which runs BoxesDemo.
  for (const char* line : {
           "\\ \xF0 \"About the gallery", " ~A~bout...  \"What this program is\"100",
           " E~x~it      \"Leave the gallery\"9999",
           "\\ ~S~creen \"Direct screen writing", " ~B~oxes and lines \"Frame styles 0 to 4, titles, write window\"200",
           " ~W~indows         \"Overlapping windows with close control\"201",
           "\\ ~D~ialogs \"Boxes, menus, lists and forms", " ~M~essage box  \"A message box\"300",
           " ~P~rompt box   \"A prompt box with two buttons\"301",
           " Pop-up m~e~nu  \"A pop-up menu with hot keys\"302", "-",
           " ~L~ist browser \"A list with tags and a scroll bar\"303",
           " ~F~orm         \"Every kind of form field\"304",
           " File ~c~hooser \"Choose a file\"305"})
    bar.AddLine(line);
  // Starts at column 14, clear of the program name in columns 2 to 11, and its 67 columns reach
  // column 80.
  bar.SetHelpLine(14, 25, 67, 0x70);
  int start = 0;
  for (;;) {
    const int id = bar.Run(start);
    start = 0;
    switch (id) {
      // The braces are needed: without them the later case labels would jump past the box's
      // initialization, which C++ does not allow.
      case 100: {
        ui::MessageBox about(2, " About ");
        about.AddLine("");
        about.AddLine(" The text-mode toolkit's gallery. ");
        about.AddLine(" Time: " + ui::TimeText() + " ");
        about.AddLine("");
        about.Show();
        break;
      }
      case 200: BoxesDemo(); break;
      case 201: WindowsDemo(); break;
      case 300: BoxDemo(false); break;
      case 301: BoxDemo(true); break;
      case 302: PopMenuDemo(); break;
      case 303: ListDemo(); break;
      case 304: FormDemo(); break;
      case 305: ChooserDemo(); break;
      // No menu item has id 0; it means the bar was left without a choice and asks the same
      // question as Exit. With No the loop goes on.
      case 0:
      case 9999: {
        ui::PromptBox box(1, "");
        box.AddLine("");
        box.AddLine(" Leave the gallery? ");
        box.AddLine("");
        box.SetButton(1, " ~Y~es ", 'Y', ui::kResultOk);
        box.SetButton(2, " ~N~o ", 'N', ui::kResultCancel);
        if (box.Show() == ui::kResultOk) {
          // The only way out of the loop, so the cursor turned off at the start is turned on again
          // here.
          ui::ScreenClear(0x07, ' ');
          ui::ScreenGotoXY(1, 1);
          ui::ScreenCursorOn();
          return 0;
        }
        break;
      }
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Stopping one short of the end keeps argv[i + 1] a real argument, so an option without a value
  // is ignored. If it is given twice the last one counts, and text that is not a number gives 0,
  // no limit.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--memory-limit") == 0) g_memory_limit = std::atol(argv[i + 1]);
  host::BootProgram(argc, argv);
  pc::RunProgram(Body);
}
