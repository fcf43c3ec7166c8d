// What the setup dialogs share: a form whose fields are tied to the
// dialog's copy of the record, the keys every page has, the help they show,
// and running a page from reading "setup.sls" to writing it back on OK.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/setup_record.h"
#include "ui/form.h"

namespace tolvan {

inline constexpr const char* kSetupHelpFile = "ADDENTRY.HLP";

// The setup help: the viewer on ADDENTRY.HLP, with the screen (and the
// cursor) saved before and restored after.
void SetupHelp();

class SetupPage {
 public:
  // The page edits copy; the copy must outlive the page.
  explicit SetupPage(SetupRecord& copy);

  ui::Form& form() { return form_; }

  // A radio group storing the chosen option's number in target; initial is
  // the option chosen while nothing was loaded.
  ui::RadioField& Radio(int x, int y, int width, int height, std::string_view title, int id,
                        std::string_view help, std::initializer_list<const char*> options,
                        int initial, uint8_t& target);
  // A text field of target, showing visible columns of at most max_length
  // characters (cut to the record field when stored).
  template <size_t N>
  ui::TextField& Text(int x, int y, int visible, int max_length, std::string_view label, int id,
                      PString<N>& target) {
    ui::TextField& field = visible == max_length
                               ? form_.AddString(x, y, max_length, label, 0, id)
                               : form_.AddScrollingString(x, y, visible, max_length, label, 0, id);
    BindText(
        field, [&target] { return target.str(); },
        [&target](const std::string& text) { target = text; });
    return field;
  }
  // A number field of a 16-bit signed record field.
  ui::NumberField& Number(int x, int y, int width, std::string_view label, int id, Int16LE& target);
  // OK, Help and Cancel on the row (columns 20, 35, 50), without help lines.
  void StandardButtons(int row);
  // Enter moves to the next field, F1 and the Help button run SetupHelp.
  void StandardKeys();

  // Every field from the copy.
  void Load();
  // Every field into the copy (all: whatever it shows). Otherwise radio
  // groups store their choice and a text or number field only when it no
  // longer shows what it was loaded with, so that a value wider than its
  // field is not cut by OK.
  void Store(bool all = false);

  // Reads "setup.sls" into the copy and loads the fields from it; when
  // there is no file, it is made holding the copy as it stands and the
  // fields keep their initial values. Then draws the form, calls decorate
  // (captions written over the drawn form), runs it and on OK (result 3)
  // stores the fields and writes the copy back. The screen is saved before
  // and restored after. Returns the form's result.
  int Run(const std::function<void()>& decorate = {});

 private:
  struct Binding {
    std::function<void()> load;
    std::function<void(bool all)> store;
  };
  void BindText(ui::TextField& field, std::function<std::string()> read,
                std::function<void(const std::string&)> write);

  SetupRecord& copy_;
  ui::Form form_;
  std::vector<Binding> bindings_;
};

}  // namespace tolvan
