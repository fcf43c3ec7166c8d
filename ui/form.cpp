// Input forms: field layout, focus, the standard keys, end keys, hot keys,
// help lines and mouse handling.
#include "ui/form.h"

#include <algorithm>

#include "ui/button_row.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace ui {

// Runs an input form: it owns the fields, tracks which one has the focus, and turns keys and
// clicks into edits, focus moves or a final result. Run draws the form if needed, then redraws the
// fields and hands each input to Dispatch until running_ is cleared. Dispatch offers it to the key
// hook, the mouse handling, the focused field, the end keys, the hot keys and the standard keys,
// in that order. Finish stores the result and clears running_; fields and hooks can cause this
// too, so code that calls them tests running_ again afterwards.
Form::Form() = default;
Form::~Form() = default;

void Form::SetWindow(int x1, int y1, int x2, int y2, int style) {
  if (!window_) {
    window_ = std::make_unique<Window>();
    window_->SetCloseControl(false);
  }
  window_->SetCoords(x1, y1, x2, y2, style);
}

void Form::SetTitle(std::string_view title) {
  // A title needs a window to stand on, so a form without one gets a window over the full screen.
  if (!window_) SetWindow(1, 1, video::kColumns, video::kRows, 1);
  window_->SetTitle(title);
}

// The toolkit's field colours at the time the form is drawn.
const FieldColours& Form::colours() const { return FormFieldColours(); }

void Form::SetHelpLine(int x, int y, int width, uint8_t attr) {
  help_x_ = x;
  help_y_ = y;
  help_width_ = width;
  help_attr_ = attr;
}

TextField& Form::AddString(int x, int y, int width, std::string_view label, int hot_key, int id,
                           std::string_view help) {
  // Visible width and maximum length are the same here, so the value always fits the field.
  return AddField(std::make_unique<TextField>(x, y, width, width, label, hot_key, id, help));
}

TextField& Form::AddScrollingString(int x, int y, int visible, int max_length,
                                    std::string_view label, int hot_key, int id,
                                    std::string_view help) {
  return AddField(std::make_unique<TextField>(x, y, visible, max_length, label, hot_key, id, help));
}

TextField& Form::AddPicture(int x, int y, std::string_view picture, std::string_view label,
                            int hot_key, int id, std::string_view help) {
  return AddField(TextField::Picture(x, y, picture, label, hot_key, id, help));
}

NumberField& Form::AddNumber(int x, int y, int width, int32_t minimum, int32_t maximum,
                             std::string_view label, int hot_key, int id, std::string_view help) {
  return AddField(
      std::make_unique<NumberField>(x, y, width, minimum, maximum, label, hot_key, id, help));
}

RadioField& Form::AddRadio(int x, int y, int width, int height, std::string_view title,
                           int hot_key, int id, std::string_view help) {
  return AddField(std::make_unique<RadioField>(x, y, width, height, title, hot_key, id, help));
}

ButtonField& Form::AddButton(int x, int y, std::string_view label, int result, int hot_key,
                             std::string_view help, int id) {
  return AddField(std::make_unique<ButtonField>(x, y, label, result, hot_key, help, id));
}

ListField& Form::AddList(int x, int y, int width, int height, std::string_view label,
                         int hot_key, int id, std::string_view help) {
  return AddField(std::make_unique<ListField>(x, y, width, height, label, hot_key, id, help));
}

// Takes ownership. The vector holds pointers, so a field object stays where it is when more are
// added and references to it remain valid.
void Form::Adopt(std::unique_ptr<FormField> field) {
  field->form_ = this;
  fields_.push_back(std::move(field));
}

void Form::AddEndKey(int code, int result) { end_keys_.push_back({code, result}); }
void Form::SetKeyHook(KeyHook hook) { key_hook_ = std::move(hook); }
void Form::SetHelpHook(HelpHook hook) { help_hook_ = std::move(hook); }

// The label goes left of the input area when it fits inside the form's
// window (or the screen), else on the row above; a list box's label always
// goes above it.
void Form::Layout(FormField& field) {
  field.laid_out_ = true;
  // Without a window the background is read from the screen, so whatever lies behind the field
  // must be painted before this runs.
  field.background_ = window_ ? window_->body_attr() : video::AttrAt(field.x(), field.y());
  const int lw = HotTextWidth(field.label());
  if (lw == 0 || dynamic_cast<ButtonField*>(&field) || dynamic_cast<RadioField*>(&field)) {
    field.label_x_ = lw ? field.x() : 0;
    field.label_y_ = field.y();
    return;
  }
  const int left = window_ ? window_->inner_x1() : 1;
  // With the first inner column at 10, a field at column 20 has room for a label of 10 cells; one
  // of 11 goes above it.
  if (!dynamic_cast<ListField*>(&field) && field.x() - lw >= left) {
    field.label_x_ = field.x() - lw;
    field.label_y_ = field.y();
  } else {
    field.label_x_ = field.x();
    field.label_y_ = field.y() - 1;
  }
}

void Form::Draw() {
  if (window_) window_->Draw();
  drawn_ = true;
  for (auto& field : fields_) Layout(*field);
  DrawFields();
}

void Form::DrawFields() {
  const FieldColours& c = colours();
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Catches fields added after Draw, which have no label position yet.
    if (!fields_[i]->laid_out_) Layout(*fields_[i]);
    fields_[i]->Draw(c, running_ && i == focus_);
  }
}

void Form::Remove() {
  if (window_) window_->Remove();
  drawn_ = false;
}

FormField* Form::focus() const { return focus_ < fields_.size() ? fields_[focus_].get() : nullptr; }
int Form::FocusId() const { return focus() ? focus()->id() : 0; }

// An unknown id, or a field that cannot take the focus, leaves the focus unchanged. If several
// fields share the id, the first focusable one is taken.
void Form::SetFocus(int id) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i]->id() == id && fields_[i]->Focusable()) {
      FocusTo(i, true);
      return;
    }
  }
}

// Returns false when the focus did not move, and the caller must then not act on the new field.
// Before Run it only records the index; Run calls Enter itself when it starts.
bool Form::FocusTo(size_t index, bool by_keyboard) {
  if (index >= fields_.size() || !fields_[index]->Focusable()) return false;
  if (!running_) {
    focus_ = index;
    return true;
  }
  // The old field can refuse to be left. Choosing the field that already has the focus skips Leave
  // but still calls Enter.
  if (index != focus_ && focus() && !focus()->Leave()) return false;
  if (!running_) return false;  // leaving finished the form
  focus_ = index;
  fields_[index]->Enter(by_keyboard);
  return true;
}

bool Form::MoveFocus(int step) {
  const size_t n = fields_.size();
  for (size_t i = 1; i <= n; ++i) {
    // A step of -1 wraps as an unsigned number, and the sum wraps back: from field 0 of 5 the
    // first try is 0 + 5 - 1 = 4. The last try, i = n, is the current field again.
    const size_t index = (focus_ + n + static_cast<size_t>(step) * i) % n;
    // Only the first focusable candidate is tried; if the current field refuses to be left, the
    // search does not go on.
    if (fields_[index]->Focusable()) return FocusTo(index, true);
  }
  return false;
}

// Does not leave the loop by itself: Run notices when the current Dispatch returns, so callers
// should return without touching the fields further.
void Form::Finish(int result) {
  running_ = false;
  result_ = result;
}

// Common path for end keys, buttons and F10. Next and Help keep the form running, but Help without
// a hook falls through to the last branch and ends the form with that result.
void Form::Activate(int result) {
  if (result == kResultNext) {
    MoveFocus(1);
  } else if (result == kResultHelp && help_hook_) {
    help_hook_(*this);
    if (drawn_) DrawFields();
  } else if (running_) {
    // OK needs the focused field to accept its value (it keeps focus if not).
    if (result == kResultOk && focus() && !focus()->Leave()) return;
    // Leave may have finished the form with a result of its own, which a second Finish would
    // overwrite.
    if (running_) Finish(result);
  }
}

void Form::PressButton(size_t index) {
  auto* button = dynamic_cast<ButtonField*>(fields_[index].get());
  if (!button) return;
  // Cancel and Help act where the user is; the others leave the field first.
  const int result = button->result();
  // FocusTo asks the old field first, so a value it refuses also stops the button.
  if (result != kResultCancel && result != kResultHelp && !FocusTo(index, true)) return;
  if (!running_) return;
  if (result == kResultOk) {
    Finish(result);  // the field it came from has accepted its value already
    return;
  }
  Activate(result);
}

void Form::ShowHelp() {
  const bool any = std::any_of(fields_.begin(), fields_.end(),
                               [](const auto& f) { return !f->help().empty(); });
  // A form without help texts leaves the help cells alone. Otherwise an empty text is still
  // written, as blanks that clear the previous field's help.
  if (!any) return;
  const std::string help = focus() ? focus()->help() : std::string();
  video::Write(help_x_, help_y_, help_attr_ ? help_attr_ : colours().help,
               PadText(help, help_width_));
}

void Form::PlaceCursor() {
  int x, y;
  // The coordinates start unset and are used only after CursorCell has returned true.
  if (FormField* f = focus(); f && f->CursorCell(x, y)) {
    ScreenGotoXY(x, y);
    if (f->CursorBlock()) ScreenCursorBlock();
    else ScreenCursorOn();
  } else {
    ScreenCursorOff();
  }
}

void Form::HandleMouse(int code) {
  const int x = KeyLastX(), y = KeyLastY();
  if (window_ && window_->OnCloseControl(x, y)) {
    // Ends the form directly, so the focused field is not asked to accept its value.
    Finish(key::kWindowClose);
    return;
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    FormField& f = *fields_[i];
    // The first match in the order of adding gets the click, should fields overlap.
    if (!f.Focusable() || !f.Contains(x, y)) continue;
    if (dynamic_cast<ButtonField*>(&f)) {
      // Must come before the focus change below, because Cancel and Help have to work even while
      // the focused field refuses to be left.
      PressButton(i);
      return;
    }
    if (i != focus_ && !FocusTo(i, false)) return;
    if (running_) f.HandleClick(code, x, y);
    return;
  }
}

void Form::Dispatch(int code) {
  if (key_hook_) {
    // The hook may return a different code, which is then handled as if it had been typed; 0 means
    // the input is used up.
    code = key_hook_(*this, code);
    if (code == 0 || !running_) return;
  }
  // Relies on the mouse codes forming one unbroken range. A click that hits nothing ends here as
  // well and never reaches the keys below.
  if (code >= key::kMouseLeft && code <= key::kMouseDouble) {
    HandleMouse(code);
    return;
  }
  if (FormField* f = focus()) {
    // A field returns 0 for a key it used, so a letter typed into a text cannot also trigger an
    // end key or a hot key.
    code = f->HandleKey(code);
    if (code == 0 || !running_) return;
  }
  // These come before the standard keys, so an entry for Esc or Enter replaces the built-in
  // meaning.
  for (const EndKey& k : end_keys_) {
    if (k.code == code) {
      Activate(k.result);
      return;
    }
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The code must equal the hot key exactly; unlike in MatchesHotKey, other case and the label's
    // hot letter do not count.
    if (fields_[i]->hot_key() == 0 || fields_[i]->hot_key() != code || !fields_[i]->Focusable())
      continue;
    if (dynamic_cast<ButtonField*>(fields_[i].get())) PressButton(i);
    else FocusTo(i, true);
    return;
  }
  switch (code) {
    case key::kTab: case key::kDown: case key::kEnter: MoveFocus(1); break;
    case key::kShiftTab: case key::kUp: MoveFocus(-1); break;
    // F10 lets the focused field refuse its value, while Esc finishes at once without asking it.
    case key::kF10: Activate(kResultOk); break;
    case key::kEsc: Finish(kResultCancel); break;
    default: break;
  }
}

int Form::Run() {
  video::CursorKeeper cursor;
  if (!drawn_) Draw();
  running_ = true;
  result_ = 0;
  // Keeps a focus chosen before Run and otherwise takes the first focusable field. If there is
  // none, focus_ ends up past the last field and focus() returns null; the loop still runs, so Esc
  // and the end keys work.
  if (!focus() || !focus()->Focusable()) {
    focus_ = 0;
    while (focus_ < fields_.size() && !fields_[focus_]->Focusable()) ++focus_;
  }
  if (FormField* f = focus()) f->Enter(true);
  while (running_) {
    DrawFields();
    ShowHelp();
    PlaceCursor();
    Dispatch(KeyGetInput());
  }
  // With running_ now false, this last pass draws no field as focused.
  DrawFields();
  return result_;
}

}  // namespace ui
