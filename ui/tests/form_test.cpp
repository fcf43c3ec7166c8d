// Input forms: focus and the standard keys, end keys and hooks, text
// editing, pictures and character sets, numbers, radio groups, buttons,
// labels, colours and help lines.
#include "ui/form.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/tests/toolkit_fixture.h"

namespace ui {
namespace {

using FormTest = testing::ToolkitTest;

// A small options page: two radio groups, a string, OK / Help / Cancel.
struct OptionsPage {
  Form form;
  RadioField* parity;
  RadioField* echo;
  TextField* init;
  int helps = 0;

  // Fields take the focus in the order they are added: parity, echo, init, then OK, Help and
  // Cancel. The tests count their Tab keys by this order, so a field added in between changes
  // where the keys land.
  OptionsPage() {
    form.SetWindow(1, 1, 80, 16, 1);
    form.SetTitle(" Terminal Options ");
    form.SetHelpLine(2, 14, 76);
    parity = &form.AddRadio(16, 2, 10, 5, "Parity:", 0, 2, "Select the parity. ");
    // Options are numbered from 1 in the order they are added, and the first is chosen at the
    // start: None is 1, Odd is 3.
    for (const char* p : {"None", "Even", "Odd", "Mark", "Space"}) parity->AddOption(p);
    echo = &form.AddRadio(70, 2, 8, 2, "Echo:", 0, 0, "Echo on or off.");
    echo->AddOption("On");
    echo->AddOption("Off");
    init = &form.AddString(18, 9, 40, "Initialization:", 0, 8, "Modem init");
    init->SetText("ATZ");
    form.AddButton(40, 11, "   ~O~K   ", kResultOk, key::Alt('O'), "Save and Exit. ");
    form.AddButton(45, 13, "  ~H~elp  ", kResultHelp, key::Alt('H'), "Read On-Line Help. ");
    form.AddButton(55, 11, " ~C~ancel ", kResultCancel, key::Alt('C'), "Cancel and Exit. ");
    // Makes Enter move to the next field instead of finishing the form. On a button Enter still
    // presses it, as the Shift-Tab case shows.
    form.AddEndKey(key::kEnter, kResultNext);
    form.AddEndKey(key::kF1, kResultHelp);
    // The hook keeps a pointer to this page, so a page must not be copied or moved once it is
    // built. Help does not end the form: Run goes on after the hook returns.
    form.SetHelpHook([this](Form&) { ++helps; });
  }
};

// Each case queues its keys, runs the form and compares the result and the field values. Result 3
// is OK and 4 is Cancel; a cancelled form still keeps what was typed or chosen, so the cases check
// the values after Esc as well.
TEST_F(FormTest, StandardKeysEndKeysAndHotKeys) {
  struct Case {
    const char* name;
    std::function<void(host::HeadlessFrontEnd&)> keys;
    int result, parity, echo;
    std::string init;
    int helps;
  } cases[] = {
      {"F10 finishes with OK", [](auto& s) { s.Function(10); }, 3, 1, 1, "ATZ", 0},
      {"Esc cancels", [](auto& s) { s.Key(host::scan::kDown, 0); s.Escape(); }, 4, 2, 1, "ATZ", 0},
      {"arrows change the group, Tab moves on",
       [](auto& s) { s.Key(host::scan::kDown, 0); s.Key(host::scan::kDown, 0); s.Tab();
                     // The two Downs before the Tab take parity from 1 to 3; this one takes echo
                     // from 1 to 2.
                     s.Key(host::scan::kDown, 0); s.Function(10); }, 3, 3, 2, "ATZ", 0},
      {"Enter as next field, typing replaces the text",
       [](auto& s) { s.Enter(); s.Enter(); s.Type("AT&F"); s.Function(10); }, 3, 1, 1, "AT&F", 0},
      {"Shift-Tab wraps back to Cancel", [](auto& s) { s.ShiftTab(); s.Enter(); }, 4, 1, 1, "ATZ", 0},
      {"F1 and the Help button run the help hook",
       [](auto& s) { s.Function(1); s.Alt('H'); s.Alt('O'); }, 3, 1, 1, "ATZ", 2},
      {"a click picks an option, another presses OK",
       [](auto& s) { s.Click(17, 5); s.Click(42, 11); }, 3, 3, 1, "ATZ", 0},
      {"Alt-C cancels from inside a text field",
       [](auto& s) { s.Enter(); s.Enter(); s.Type("X"); s.Alt('C'); }, 4, 1, 1, "X", 0},
  };
  for (const Case& c : cases) {
    // A new page for each case brings back the starting values 1, 1 and ATZ and a help count of 0.
    OptionsPage page;
    // The keys must be queued before Run, which reads them until one ends the form.
    c.keys(screen);
    EXPECT_EQ(page.form.Run(), c.result) << c.name;
    EXPECT_EQ(page.parity->Value(), c.parity) << c.name;
    EXPECT_EQ(page.echo->Value(), c.echo) << c.name;
    EXPECT_EQ(page.init->Text(), c.init) << c.name;
    EXPECT_EQ(page.helps, c.helps) << c.name;
    page.form.Remove();
  }
}

TEST_F(FormTest, LayoutLabelsHelpLineAndColours) {
  ScreenClear(0x07, ' ');
  OptionsPage page;
  const FieldColours& c = FormFieldColours();
  // Queued between the keys, this block runs inside Run, when the form is drawn and no key has
  // been read yet. Text takes the first column, the last column and the row, both columns
  // included.
  screen.Then([&] {
    EXPECT_EQ(screen.Text(16, 22, 2), "Parity:");
    EXPECT_EQ(screen.Text(16, 23, 3), "(\x07) None");
    EXPECT_EQ(screen.Text(16, 23, 4), "( ) Even");
    EXPECT_EQ(screen.Attr(16, 3), c.text_focused);   // the chosen option of the focused group
    EXPECT_EQ(screen.Attr(16, 2), c.label_focused);
    EXPECT_EQ(screen.Attr(70, 2), c.label);
    // The label's 15 characters end at column 17, just before the field at 18.
    EXPECT_EQ(screen.Text(3, 17, 9), "Initialization:");  // left of the field
    EXPECT_EQ(screen.Text(18, 21, 9), "ATZ ");
    EXPECT_EQ(screen.Attr(18, 9), c.text);
    EXPECT_EQ(screen.Text(2, 77, 14), PadText("Select the parity. ", 76));
    // The tildes mark the hot letter and take no column: the button fills columns 40 to 47, the O
    // stands at 43 and the shadow begins at 48.
    EXPECT_EQ(screen.Text(40, 47, 11), "   OK   ");
    EXPECT_EQ(screen.Attr(43, 11), c.button_hot);
    EXPECT_EQ(screen.Char(48, 11), 0xDC);            // the button's shadow
    EXPECT_EQ(screen.CursorColumn(), 17);            // on the chosen option's mark
    EXPECT_EQ(screen.CursorRow(), 3);
  });
  // Two Tabs go from parity over echo to the text field.
  screen.Tab();
  screen.Tab();
  screen.Then([&] {
    EXPECT_EQ(screen.Text(2, 77, 14), PadText("Modem init", 76));
    // ATZ fills columns 18 to 20 in the selected colour. Column 21 is past the text, so it has the
    // plain focused colour and holds the cursor.
    EXPECT_EQ(screen.Attr(18, 9), c.text_selected);  // the whole text is selected
    EXPECT_EQ(screen.Attr(21, 9), c.text_focused);
    EXPECT_EQ(screen.CursorColumn(), 21);
    EXPECT_EQ(screen.CursorRow(), 9);
  });
  // Ends the form after both blocks have run; without a last key Run would go on waiting for
  // input.
  screen.Escape();
  EXPECT_EQ(page.form.Run(), 4);
}

// Each case starts with "Hello world" selected and the cursor behind it. Typing or Backspace at
// once replaces the whole text, while a cursor key first drops the selection and keeps the text.
TEST_F(FormTest, TextEditingKeys) {
  struct Case {
    const char* name;
    std::function<void(host::HeadlessFrontEnd&)> keys;
    std::string text;
  } cases[] = {
      {"typing replaces the selected text", [](auto& s) { s.Type("xy"); }, "xy"},
      {"End keeps the text and appends", [](auto& s) { s.Key(host::scan::kEnd, 0); s.Type("!"); }, "Hello world!"},
      {"Home inserts in front", [](auto& s) { s.Key(host::scan::kHome, 0); s.Type(">"); }, ">Hello world"},
      {"Backspace on the selection clears it", [](auto& s) { s.Backspace(); s.Type("a"); }, "a"},
      {"Left and Backspace", [](auto& s) { s.Key(host::scan::kLeft, 0); s.Backspace(); }, "Hello word"},
      {"Home and Del", [](auto& s) { s.Key(host::scan::kHome, 0); s.Key(host::scan::kDel, 0); }, "ello world"},
      {"Ins overwrites", [](auto& s) { s.Key(host::scan::kHome, 0); s.Key(host::scan::kIns, 0); s.Type("J"); }, "Jello world"},
      {"Ctrl-Left moves a word", [](auto& s) { s.Key(host::scan::kCtrlLeft, 0); s.Type("big "); }, "Hello big world"},
      {"the maximum length refuses more", [](auto& s) { s.Key(host::scan::kEnd, 0); s.Type("0123456789"); }, "Hello world0123"},
      {"Ctrl-Y clears", [](auto& s) { s.Key(host::scan::kEnd, 0); s.Ctrl('Y'); s.Type("z"); }, "z"},
  };
  for (const Case& c : cases) {
    Form form;
    // The field shows 8 columns but holds up to 15 characters. The text has 11, so only 0123 of
    // the ten typed digits fit.
    TextField& field = form.AddScrollingString(10, 5, 8, 15, "Text:", 0, 1);
    field.SetText("Hello world");
    c.keys(screen);
    // Added after every case's own keys, so that each form ends with OK.
    screen.Function(10);
    EXPECT_EQ(form.Run(), 3) << c.name;
    EXPECT_EQ(field.Text(), c.text) << c.name;
  }
}

TEST_F(FormTest, ScrollingFieldShowsTheCursorsPartAndAClickPlacesTheCursor) {
  Form form;
  TextField& field = form.AddScrollingString(10, 5, 8, 80, "Path:", 0, 1);
  field.SetText("C:\\TOLVAN\\DOWNLOAD");
  // The cursor stands behind the 18th character and needs a cell of its own, so the 8 columns show
  // the last 7 characters and a blank.
  screen.Then([&] { EXPECT_EQ(screen.Text(10, 17, 5), "OWNLOAD "); });
  screen.Key(host::scan::kHome, 0);
  screen.Then([&] { EXPECT_EQ(screen.Text(10, 17, 5), "C:\\TOLVA"); });
  // Column 12 is the field's third cell. Home has scrolled the text back to its start, so the
  // click puts the cursor after two characters and the X lands behind "C:".
  screen.Click(12, 5);  // between ':' and '\'
  screen.Type("X");
  screen.Function(10);
  EXPECT_EQ(form.Run(), 3);
  EXPECT_EQ(field.Text(), "C:X\\TOLVAN\\DOWNLOAD");
}

TEST_F(FormTest, PicturesCharacterSetsAndCase) {
  Form form;
  TextField& drive = form.AddPicture(25, 12, "!", "Source Drive:", 0, 1);
  // Only these four characters are taken, so the typed c is dropped and b replaces the selected A,
  // raised to B by the case setting.
  drive.SetAllowed("abAB");
  drive.SetCase(kCaseUpper);
  drive.SetText("A");
  TextField& dest = form.AddString(25, 14, 48, "Destination Path:", 0, 2);
  dest.SetCase(kCaseUpper);
  dest.SetText("C:\\TOLVAN");
  // No case is set here or for the next field: the "!" in the picture is enough to raise x to X
  // and the file name to capitals.
  TextField& hot = form.AddPicture(69, 3, "!", "", 0, 3);
  hot.SetRefused("0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_{|}~");
  TextField& batch = form.AddPicture(35, 3, "!!!!!!!!!!!!", "", 0, 4);
  // Each # takes a digit. The brackets, blank and dash are drawn from the picture but are not part
  // of Text, which gives the bare ten digits.
  TextField& phone = form.AddPicture(10, 20, "(###) ###-####", "Phone:", 0, 5);
  screen.Type("cb");     // c is refused, b becomes B
  screen.Tab();
  screen.Type("c:\\new\\tolvan");
  screen.Tab();
  screen.Type("7!x");    // only the letter is taken
  screen.Tab();
  screen.Type("dszrecv.bat");
  screen.Tab();
  screen.Type("5x551234567");
  screen.Function(10);
  EXPECT_EQ(form.Run(), 3);
  EXPECT_EQ(drive.Text(), "B");
  EXPECT_EQ(dest.Text(), "C:\\NEW\\TOLVAN");
  EXPECT_EQ(hot.Text(), "X");
  EXPECT_EQ(batch.Text(), "DSZRECV.BAT");
  EXPECT_EQ(phone.Text(), "5551234567");
  EXPECT_EQ(screen.Text(10, 23, 20), "(555) 123-4567");
  // At least one refused key must have sounded the 880 Hz tone.
  EXPECT_NE(std::find(screen.tones().begin(), screen.tones().end(), 880u), screen.tones().end());
}

// The Tab after 0 must not leave the field, since the range is 1 to 999. If it did, the 45 would
// land in the other field and both final checks would fail.
TEST_F(FormTest, NumberFieldKeepsFocusUntilItsValueIsInRange) {
  Form form;
  NumberField& time = form.AddNumber(49, 12, 3, 1, 999, "Change Time To:", 0, 1);
  time.SetValue(30);
  TextField& other = form.AddString(49, 14, 10, "", 0, 2);
  screen.Then([&] { EXPECT_EQ(screen.Text(34, 51, 12), "Change Time To:30 "); });
  screen.Type("0");
  screen.Tab();          // 0 is out of range: refused
  screen.Type("x");      // not a digit: refused
  // Removes the refused 0, which is still in the field, so that 45 does not become 045.
  screen.Backspace();
  screen.Type("45");
  screen.Tab();
  screen.Type("ok");
  screen.Function(10);
  EXPECT_EQ(form.Run(), 3);
  EXPECT_EQ(time.Value(), 45);
  EXPECT_EQ(other.Text(), "ok");
}

TEST_F(FormTest, KeyHookMovesByFieldIds) {
  // Rows of five fields: Down adds 5 to the id, wrapping from the last row.
  Form form;
  std::vector<TextField*> fields;
  // Ids run from 1 to 15, five to a row, and fields[id - 1] is the field with that id.
  for (int row = 0; row < 3; ++row)
    for (int k = 1; k <= 5; ++k)
      fields.push_back(&form.AddString(5 + k * 10, 3 + row, 5, "", 0, row * 5 + k));
  // Returning the code lets the form handle the key as usual; returning 0 tells it that the hook
  // has dealt with it.
  form.SetKeyHook([](Form& f, int code) {
    if (code != key::kDown) return code;
    const int id = f.FocusId();
    // From id 7 this gives 12. From 12 the sum 17 is past 15, so the focus goes back to 2, in the
    // same column of the first row.
    f.SetFocus(id + 5 > 15 ? id - 10 : id + 5);
    return 0;
  });
  screen.Tab();                        // id 2
  Key(host::scan::kDown);              // id 7
  Key(host::scan::kDown);              // id 12
  Key(host::scan::kDown);              // back to id 2
  screen.Type("a");
  screen.Then([&] { EXPECT_EQ(form.FocusId(), 2); });
  screen.Escape();
  EXPECT_EQ(form.Run(), 4);
  EXPECT_EQ(fields[1]->Text(), "a");
}

TEST_F(FormTest, FieldColoursAreTheToolkitsUnlessTheFormHasItsOwn) {
  // The colours are set before the form is built, and the form sets none of its own, so the
  // attributes checked below come from these values.
  FormSetFieldColours(30, 30, 79, 79, 31, 79, 31, 95, 31, 31, 79, 79, 31);
  Form form;
  TextField& drive = form.AddPicture(25, 12, "!", "Source Drive:", 0, 1,
                                     "Floppy Drive That Contains Installation Diskette. (A,B)");
  drive.SetText("A");
  form.AddString(25, 14, 48, "Destination Path:", 0, 2, "Drive and Directory");
  screen.Then([&] {
    // Labels end just before their field at column 25: the 13 characters of the first begin at
    // column 12, the 17 of the second at column 8.
    EXPECT_EQ(screen.Attr(12, 12), 79);   // focused label
    EXPECT_EQ(screen.Attr(8, 14), 30);    // other label
    EXPECT_EQ(screen.Attr(25, 12), 95);   // selected text
    EXPECT_EQ(screen.Attr(25, 14), 31);   // other field
    // Without a SetHelpLine call the help text takes the whole of row 25, padded to 80 columns.
    EXPECT_EQ(screen.Attr(1, 25), 31);    // help line
    EXPECT_EQ(screen.Row(25), PadText("Floppy Drive That Contains Installation Diskette. (A,B)", 80));
  });
  screen.Escape();
  EXPECT_EQ(form.Run(), 4);
}

}  // namespace
}  // namespace ui
