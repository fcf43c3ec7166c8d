// The entry forms: one layout for both, filled from and turned back into a
// DialEntry.
#include "dialer/entry_forms.h"

#include "ui/form.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace dialer {
namespace {

// Lets the user fill in or change one record. AddEntryForm starts from the default values and
// ModifyEntryForm from the stored record through FormValuesOf; both run RunEntryForm, and only on
// OK does EntryOf turn the values back into a record to be written. In between, each radio group
// is just a 1-based option number, so the order of these letters, of kFormSpeeds and of the option
// labels must agree.
constexpr char kParityLetters[5] = {'N', 'E', 'O', 'M', 'S'};
constexpr uint8_t kHeaderAttr = 79;
// The codes that buttons and end keys give to the form. Only kOk counts as acceptance; the Help
// button and F1 share kHelp.
constexpr int kOk = 3, kCancel = 4, kHelp = 8, kNextField = 1;
constexpr int kAltC = 302, kAltH = 291, kAltO = 280;

// The form stays open beneath the help, so its screen is saved and put back around the viewer.
void EntryHelp(ui::Form&) {
  ui::SavedScreen saved;
  saved.Save();
  ui::RunOnShippedFile("QS", "ADDENTRY.HLP");
  saved.Restore();
  ui::MouseReset();
  ui::MouseShow();
}

// Runs the form over values; true (and values updated) on OK.
bool RunEntryForm(bool modification, EntryFormValues& values) {
  ui::Form form;
  form.SetWindow(1, 1, 78, 15, 1);
  form.SetTitle(modification ? " Entry Modification " : " Entry Addition ");
  // Everything one row below the frame, so that the headers leave the
  // title and the frame whole.
  ui::TextField& name = form.AddString(2, 3, 30, "Name", 0, 1);
  ui::TextField& number = form.AddString(33, 3, 20, "", 0, 2);
  ui::RadioField& baud = form.AddRadio(55, 3, 10, 12, "", 0, 3);
  // Option k is kFormSpeeds[k - 1], which both conversions below rely on.
  for (int32_t speed : kFormSpeeds) baud.AddOption(std::to_string(speed));
  ui::RadioField& parity = form.AddRadio(67, 3, 9, 5, "", 0, 4);
  // In the order of kParityLetters: None is option 1 and "N", Space is option 5 and "S".
  for (const char* p : {"None", "Even", "Odd", "Mark", "Space"}) parity.AddOption(p);
  ui::RadioField& data_bits = form.AddRadio(2, 6, 6, 2, "", 0, 5);
  data_bits.AddOption("8");
  data_bits.AddOption("7");
  ui::RadioField& stop_bits = form.AddRadio(modification ? 12 : 11, 6, 6, 2, "", 0, 6);
  stop_bits.AddOption("1");
  stop_bits.AddOption("2");
  ui::RadioField& clicker = form.AddRadio(modification ? 23 : 18, 6, 10, 3, "", 0, 7);
  // The option number itself is stored as the Clicker byte: 1 for On/CR, 2 for On, 3 for Off.
  for (const char* c : {"On/CR", "On", "Off"}) clicker.AddOption(c);
  form.AddButton(2, 11, " ~C~ancel ", kCancel, kAltC);
  form.AddButton(11, 11, " ~H~elp ", kHelp, kAltH);
  form.AddButton(18, 11, " ~O~K ", kOk, kAltO);
  form.AddEndKey(ui::key::kEnter, kNextField);
  form.AddEndKey(ui::key::kF1, kHelp);
  form.SetHelpHook(EntryHelp);

  name.SetText(values.name);
  number.SetText(values.number);
  baud.SetValue(values.baud);
  parity.SetValue(values.parity);
  data_bits.SetValue(values.data_bits);
  stop_bits.SetValue(values.stop_bits);
  clicker.SetValue(values.clicker);

  form.Draw();
  // Written after Draw, so that drawing the form doesn't wipe the header out.
  ui::ScreenWriteAt(2, 2, kHeaderAttr,
                    "Name                           Number                Baud        Parity");
  if (modification) ui::ScreenWriteAt(2, 5, kHeaderAttr, "Databits  Stop Bits  Clicker");
  const bool ok = form.Run() == kOk;
  if (ok) {
    // The fields belong to the form, so they are read before Remove. After any other end, values
    // stays as the caller passed it.
    values.name = name.Text();
    values.number = number.Text();
    values.baud = baud.Value();
    values.parity = parity.Value();
    values.data_bits = data_bits.Value();
    values.stop_bits = stop_bits.Value();
    values.clicker = clicker.Value();
  }
  form.Remove();
  return ok;
}

}  // namespace

EntryFormValues FormValuesOf(const DialEntry& e) {
  EntryFormValues v;
  v.name = e.Name.str();
  v.number = e.Number.str();
  // An entry with 115000 selects option 12, so accepting the form stores it as 115200. A speed
  // outside the table, such as 14400, leaves option 8 and is stored as 9600.
  const int32_t baud = e.Baud.get() == 115000 ? 115200 : e.Baud.get();
  for (int k = 0; k < 12; ++k)
    if (kFormSpeeds[k] == baud) v.baud = k + 1;
  const std::string parity = e.Parity.str();
  for (int k = 0; k < 5; ++k)
    if (parity.size() == 1 && parity[0] == kParityLetters[k]) v.parity = k + 1;
  v.data_bits = e.DataBits == 8 ? 1 : 2;
  v.stop_bits = e.StopBits == 1 ? 1 : 2;
  if (e.Clicker >= 1 && e.Clicker <= 3) v.clicker = e.Clicker;
  return v;
}

DialEntry EntryOf(const EntryFormValues& v) {
  // Anything outside 1..count becomes option 1, which keeps the table indexes in range: a baud
  // option of 0 or 13 gives index 0, 110.
  auto option = [](int value, int count) { return value >= 1 && value <= count ? value : 1; };
  return MakeEntry(v.name.substr(0, 30), v.number.substr(0, 20),
                   kFormSpeeds[option(v.baud, 12) - 1], kParityLetters[option(v.parity, 5) - 1],
                   option(v.data_bits, 2) == 1 ? 8 : 7, option(v.stop_bits, 2) == 1 ? 1 : 2,
                   static_cast<uint8_t>(option(v.clicker, 3)));
}

void AddEntryForm() {
  EntryFormValues values;
  // The record is built and appended only on OK; Cancel leaves the file alone.
  if (RunEntryForm(false, values)) AppendEntry(EntryOf(values));
}

void ModifyEntryForm(uint32_t record) {
  // record counts from 0, and the changed entry goes back under the same number, so the order of
  // the directory stays.
  EntryFormValues values = FormValuesOf(ReadEntry(record));
  if (RunEntryForm(true, values)) ReplaceEntry(record, EntryOf(values));
}

}  // namespace dialer
