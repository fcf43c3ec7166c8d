// Setup pages: fields tied to the record copy, the shared keys and help.
#include "config/setup_page.h"

#include "config/setup_file.h"
#include "ui/keys.h"
#include "ui/saved_screen.h"
#include "ui/system.h"
#include "ui/toolkit.h"

namespace tolvan {

// Ties form fields to a record copy: adding a field also queues a pair of closures, one to load it
// and one to store it. Run is the path through them: read the file, load, draw, let the user edit,
// then store and write on OK. The closures hold the addresses of the field and of its target, so
// both must stay in place while the page lives.
void SetupHelp() {
  ui::SavedScreen saved;
  saved.Save();
  ui::RunOnShippedFile("QS", kSetupHelpFile);
  saved.Restore();
}

SetupPage::SetupPage(SetupRecord& copy) : copy_(copy) {}

ui::RadioField& SetupPage::Radio(int x, int y, int width, int height, std::string_view title,
                                 int id, std::string_view help,
                                 std::initializer_list<const char*> options, int initial,
                                 uint8_t& target) {
  ui::RadioField& field = form_.AddRadio(x, y, width, height, title, 0, id, help);
  for (const char* option : options) field.AddOption(option);
  // This choice stands when Run finds no file; otherwise Load replaces it.
  field.SetValue(initial);
  bindings_.push_back({[&field, &target] { field.SetValue(target); },
                       [&field, &target](bool) { target = static_cast<uint8_t>(field.Value()); }});
  return field;
}

void SetupPage::BindText(ui::TextField& field, std::function<std::string()> read,
                         std::function<void(const std::string&)> write) {
  // Shared by both closures, so what the load records is what the store compares with; a local
  // variable would be gone by then.
  auto shown = std::make_shared<std::string>(field.Text());
  bindings_.push_back({[&field, read, shown] {
                         // The snapshot is read back from the field, not from the record, so a
                         // value the field had to shorten still counts as unchanged and stays
                         // whole in the record.
                         field.SetText(read());
                         *shown = field.Text();
                       },
                       [&field, write, shown](bool all) {
                         if (all || field.Text() != *shown) write(field.Text());
                       }});
}

ui::NumberField& SetupPage::Number(int x, int y, int width, std::string_view label, int id,
                                   Int16LE& target) {
  // The limits are the full 16-bit range, so the cast in the store loses nothing for a value
  // within them.
  ui::NumberField& field = form_.AddNumber(x, y, width, -32768, 32767, label, 0, id);
  auto shown = std::make_shared<int32_t>(field.Value());
  bindings_.push_back({[&field, &target, shown] {
                         field.SetValue(target.get());
                         *shown = field.Value();
                       },
                       [&field, &target, shown](bool all) {
                         if (all || field.Value() != *shown)
                           target = static_cast<int16_t>(field.Value());
                       }});
  return field;
}

void SetupPage::StandardButtons(int row) {
  // The letter between the tildes is also the Alt key passed at the end; change both together.
  form_.AddButton(20, row, "   ~O~K   ", ui::kResultOk, ui::key::Alt('O'));
  form_.AddButton(35, row, "  ~H~elp  ", ui::kResultHelp, ui::key::Alt('H'));
  form_.AddButton(50, row, " ~C~ancel ", ui::kResultCancel, ui::key::Alt('C'));
}

void SetupPage::StandardKeys() {
  form_.AddEndKey(ui::key::kEnter, ui::kResultNext);
  form_.AddEndKey(ui::key::kF1, ui::kResultHelp);
  form_.SetHelpHook([](ui::Form&) { SetupHelp(); });
}

void SetupPage::Load() {
  for (Binding& b : bindings_) b.load();
}

void SetupPage::Store(bool all) {
  for (Binding& b : bindings_) b.store(all);
}

int SetupPage::Run(const std::function<void()>& decorate) {
  ui::SavedScreen saved;
  saved.Save();
  const bool loaded = ReadSetupCopy(copy_);
  if (loaded) Load();
  form_.Draw();
  if (decorate) decorate();
  const int result = form_.Run();
  if (result == ui::kResultOk) {
    // Without a file nothing was loaded, so the untouched fields show their initial values while
    // the copy holds its own. Storing all of them makes the record match the screen.
    Store(!loaded);
    // This updates the file only; the main copy in Settings() changes when ReloadSetup is called.
    WriteSetupCopy(copy_);
  }
  form_.Remove();
  saved.Restore();
  return result;
}

}  // namespace tolvan
