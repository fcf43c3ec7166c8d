// The directory browser: list keys, the footer's click columns, help, the
// entry forms with the reload after them, reversing tags, and the loop that
// dials on Enter until a carrier or Esc.
#include "dialer/dialing_directory.h"

#include "config/setup_file.h"
#include "dialer/dial_cycle.h"
#include "dialer/dialer_state.h"
#include "dialer/entry_forms.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "ui/keys.h"
#include "ui/list_browser.h"
#include "ui/mouse.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace dialer {

// Shows the directory in a list browser and dials from it. RunDialingDirectory resets the shared
// DialerState, loads the file into its list and then loops over browser.Run: BrowserKeys deals
// with keys while the browser runs, and the key that ends a run comes back to the loop, which
// dials or leaves. After an entry form, Reload brings the list, its counts and the title back in
// step with the file. The state outlives the visit, so DialedEntryName can still be asked until
// the next visit resets it.
const char* const kDirectoryFooter =
    " Esc \xB3 F1/Help \xB3 Ins/Add \xB3 Alt-E/Edit \xB3 Space/Tag \xB3 F8/Rev. Tags \xB3 Enter/Dial ";

namespace {

constexpr const char* kLoadName = "SALEDIAL.DBF";
constexpr int kAltE = 274;
constexpr uint8_t kDialBoxAttr = 31;

// The list's item count; a list cut to the memory says how many the file
// holds and that the rest are not shown.
std::string Title() {
  const DialerState& d = Dialer();
  const size_t shown = d.list.Count();
  if (d.records_in_file <= shown) return " Total Records: " + std::to_string(shown) + " ";
  return " Total Records: " + std::to_string(d.records_in_file) + " (only the first " +
         std::to_string(shown) + " are shown) ";
}

// The help viewer draws over the whole screen, so the screen is saved before it starts and put
// back after it. The mouse is then set up and shown again.
void ShowHelp(const char* file) {
  ui::SavedScreen saved;
  saved.Save();
  ui::RunOnShippedFile("QS", file);
  saved.Restore();
  ui::MouseReset();
  ui::MouseShow();
}

// An entry form writes to the file, not to the list, so the file is read again. LoadDirectory sets
// no tags: those set before an edit or an addition are gone afterwards.
void Reload(ui::ListBrowser& browser) {
  DialerState& d = Dialer();
  FreeDirectory(d.list);
  d.count_read = LoadDirectory(kLoadName, d.list, &d.records_in_file);
  browser.SetTitle(Title());
  browser.window().Draw();
  browser.SetList(&d.list);
}

// The key a left click on the footer stands for (0: between the labels).
int FooterKey(int x) {
  struct Column {
    int first, last, key;
  };
  // The footer starts in column 2, and each range takes in a label with the blank on either side.
  // The bars between them, in columns 7, 17, 27, 40, 52 and 67, give 0. A change to the text of
  // kDirectoryFooter needs these numbers changed with it.
  static constexpr Column kColumns[] = {
      {2, 6, ui::key::kEsc},    {8, 16, ui::key::kF1},     {18, 26, ui::key::kIns},
      {28, 39, kAltE},          {41, 51, ui::key::kSpace}, {53, 66, ui::key::kF8},
      {68, 79, ui::key::kEnter},
  };
  for (const Column& c : kColumns)
    if (x >= c.first && x <= c.last) return c.key;
  return 0;
}

class BrowserKeys {
 public:
  // The result is the key the browser is to act on: the same key, another one in its place, or 0
  // when it has been dealt with here.
  explicit BrowserKeys(ui::ListBrowser& browser) : browser_(browser) {}

  int operator()(int code, int x, int y) {
    DialerState& d = Dialer();
    if (first_key_) {
      first_key_ = false;
      browser_.SetCurrent(1);
    }
    if (code == ui::key::kMouseLeft) {
      // Clicks above the footer go on unchanged, so the browser can use them on its list.
      if (y != browser_.message_row()) return code;
      code = FooterKey(x);
      if (code == 0) return 0;
    }
    switch (code) {
      case ui::key::kF1:
        ShowHelp("DIALER.HLP");
        return 0;
      case ui::key::kIns:
        AddEntryForm();
        Reload(browser_);
        return ui::key::kEnd;  // the new last entry is highlighted
      case kAltE: {
        const size_t n = browser_.Current();
        if (n == 0) return 0;  // no entries: nothing to edit
        // Items count from 1 and records from 0: item 5 edits record 4.
        ModifyEntryForm(static_cast<uint32_t>(n - 1));
        Reload(browser_);
        browser_.SetCurrent(n);
        return 0;
      }
      case ui::key::kF8:
        for (size_t i = 1; i <= d.count_read; ++i) d.list.SetTagged(i, !d.list.Tagged(i));
        return ui::key::kHome;
      default:
        return code;
    }
  }

 private:
  ui::ListBrowser& browser_;
  bool first_key_ = true;
};

}  // namespace

std::string DialedEntryName() {
  const DialerState& d = Dialer();
  if (!d.dialed) return {};
  // A text of blanks alone gives npos, and npos + 1 wraps to 0, so everything is erased and the
  // Number is used instead.
  auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  const std::string name = trimmed(d.current.Name.str());
  return name.empty() ? trimmed(d.current.Number.str()) : name;
}

std::string RunDialingDirectory() {
  ResetDialerState();
  DialerState& d = Dialer();
  // This has to come before LoadDirectory, which would create an empty file in place of the
  // default directory.
  if (!pc::rt::FileExists(kDirectoryFileName)) CreateDefaultDirectory();
  ui::SavedScreen screen;
  screen.Save();
  tolvan::ReadSetupRecord(d.setup);
  const ui::KeyState keys = ui::KeySaveState();

  d.count_read = LoadDirectory(kLoadName, d.list, &d.records_in_file);
  ui::KeyClearPressedHook();
  {
    // The browser holds a pointer to d.list, so it lives in its own block and is gone before the
    // list is freed.
    ui::ListBrowser browser;
    browser.SetWindow(1, 1, 80, 25, 1);
    browser.SetTitle(Title());
    browser.SetMessage(kDirectoryFooter);
    browser.SetList(&d.list);
    browser.SetLineFunction([&d](size_t item, int first, int last) {
      return DirectoryLine(d.list, item, first, last);
    });
    browser.SetKeyHook(BrowserKeys(browser));

    for (;;) {
      const int end = browser.Run();
      bool dialed_now = false;
      const bool select = end == ui::key::kEnter || end == ui::key::kMouseDouble;
      // Enter on an empty directory dials nothing and the list stays.
      if (select && (CollectQueue() > 0 || browser.Current() > 0)) {
        ui::SavedScreen box;
        box.Save();
        ui::ScreenShadowBox(15, 5, 65, 15, kDialBoxAttr, 3);
        // An empty queue means that no entry is tagged, so the highlighted one is dialed; item 1
        // is record 0.
        if (d.queue_length == 0) DialOne(static_cast<uint32_t>(browser.Current() - 1));
        else DialTagged();
        box.Restore();
        ui::KeyClearPressedHook();
        // A character sent while a Hayes modem is still dialing ends the attempt. With a carrier
        // the byte would go to the far system instead, so it is not sent then.
        if (!serial::ComCarrier()) serial::ComPutByte('\r');
        dialed_now = true;
      }
      // After a dial without a carrier the loop runs the list again, so the user can pick another
      // entry.
      if (serial::ComCarrier() || end == ui::key::kWindowClose ||
          (end == ui::key::kEsc && !dialed_now))
        break;
    }
  }
  FreeDirectory(d.list);
  screen.Restore();
  ui::KeyRestoreState(keys);

  if (!d.dialed) return {};
  // current is a copy held in the state, so it is still good after the list was freed.
  SetLineFor(d.current);
  return LineSettingsText(d.current);
}

}  // namespace dialer
