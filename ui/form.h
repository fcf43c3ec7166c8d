// Input forms: fields placed on the screen, each with a label, a hot key, an
// id and a help line, run as one dialog that returns a result code.
//
// Field kinds: string (width = maximum length), scrolling string (visible
// width, longer maximum), picture (one input position per picture character:
// '!' any character, upper-cased; '#' a digit; '@' a letter; '*' any
// character; anything else is shown and skipped), number (with a minimum and
// maximum), radio group (options stacked under an optional title), list box,
// and buttons. Kinds of one's own derive from FormField.
//
// Placement: fields take whole-screen cells. A label is written right before
// the field's input area, ending one column left of it; when it does not fit
// there (inside the form's window, or the screen), it goes on the row above,
// starting at the field's column; a list box's label is always above it. A radio group's title is on the group's
// first row and its options follow below; without a title the options start
// on that row.
//
// Keys: Tab / Shift-Tab move through the fields in the order they were added
// (wrapping), a field's hot key moves to it (a button's presses it), F10
// finishes with 3, Esc cancels with 4. Enter presses a highlighted button,
// chooses in a list box, and otherwise moves to the next field, unless an end
// key for 13 is set. An end key with result 1 moves to the next field; one
// with result 8 runs the help hook when there is one and the form goes on;
// any other result ends the form. Up and Down change a radio group's option
// and move a list box's highlight; in other fields they move to the previous
// and next field. A form-wide key hook sees every key first.
//
// Editing text: entering a field from the keyboard selects its whole text, so
// the first character typed replaces it (any editing key drops the
// selection); a click puts the cursor where it was clicked. Left/Right,
// Ctrl-Left/Ctrl-Right (words), Home/End, Del, Backspace, Ctrl-Y (clear),
// and Ins (insert, the default, or overwrite, with a block cursor).
// Characters outside a field's allowed set, inside its refused set, or not
// fitting its picture position are refused with a beep.
//
// Mouse: a click on a field moves to it, on a button presses it, on a radio
// option selects it; a double click in a list box chooses the item.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/string_list.h"
#include "ui/window.h"

namespace ui {

// The toolkit's field colours (ToolkitStartup sets the defaults).
struct FieldColours {
  // Labels and radio titles: not focused, its hot letter, focused, its hot letter.
  uint8_t label, label_hot, label_focused, label_focused_hot;
  // Input areas: not focused, focused, disabled, selected text.
  uint8_t text, text_focused, text_disabled, text_selected;
  // Buttons, radio options and list rows: normal, hot letter, highlighted, its hot letter.
  uint8_t button, button_hot, button_focused, button_focused_hot;
  // Help line.
  uint8_t help;
};
FieldColours& FormFieldColours();  // the toolkit's current field colours
// Sets them from the thirteen values in the order of FieldColours.
void FormSetFieldColours(uint8_t label, uint8_t label_hot, uint8_t label_focused,
                         uint8_t label_focused_hot, uint8_t text, uint8_t text_focused,
                         uint8_t text_disabled, uint8_t text_selected, uint8_t button,
                         uint8_t button_hot, uint8_t button_focused, uint8_t button_focused_hot,
                         uint8_t help);

// Case settings of text fields.
inline constexpr int kCaseAsTyped = 0, kCaseUpper = 1, kCaseLower = 2, kCaseProper = 3;

class Form;

class FormField {
 public:
  FormField(int x, int y, int width, int height, std::string_view label, int hot_key, int id,
            std::string_view help);
  virtual ~FormField();
  FormField(const FormField&) = delete;
  FormField& operator=(const FormField&) = delete;

  int id() const { return id_; }
  int hot_key() const { return hot_key_; }
  const std::string& label() const { return label_; }
  const std::string& help() const { return help_; }
  int x() const { return x_; }
  int y() const { return y_; }
  void SetEnabled(bool on) { enabled_ = on; }

  // ---- For kinds of their own ----
  // Draws the input area (and the label, through DrawLabel).
  virtual void Draw(const FieldColours& colours, bool focused) = 0;
  // Focus arrives; by_keyboard is false when a click brought it.
  virtual void Enter(bool by_keyboard);
  // Focus is about to leave (Tab, a click elsewhere, F10, Enter as next):
  // false keeps it here (the value is not acceptable).
  virtual bool Leave();
  // A key while focused: 0 when used, otherwise the code for the form.
  virtual int HandleKey(int code);
  // A click (513, 514, 515, 523) inside Contains(x, y) while focused.
  virtual int HandleClick(int code, int x, int y);
  virtual bool Contains(int x, int y) const;
  virtual bool Focusable() const { return enabled_; }
  // Where the text cursor goes while focused (false: cursor hidden), and
  // whether it is the block of overwrite mode.
  virtual bool CursorCell(int& x, int& y) const;
  virtual bool CursorBlock() const { return false; }

 protected:
  friend class Form;
  void DrawLabel(const FieldColours& colours, bool focused) const;
  Form* form() const { return form_; }

  int x_, y_, width_, height_;
  std::string label_;
  int hot_key_, id_;
  std::string help_;
  bool enabled_ = true;
  Form* form_ = nullptr;
  // Label cell and the colour under the field, set when the form lays it out.
  int label_x_ = 0, label_y_ = 0;
  uint8_t background_ = 0x1F;
  bool laid_out_ = false;
};

// String, scrolling string and picture fields.
class TextField : public FormField {
 public:
  TextField(int x, int y, int visible, int max_length, std::string_view label, int hot_key, int id,
            std::string_view help);
  // A picture field: one position per picture character (see above).
  static std::unique_ptr<TextField> Picture(int x, int y, std::string_view picture,
                                            std::string_view label, int hot_key, int id,
                                            std::string_view help);

  // The text; for a picture field the characters typed into the input
  // positions, without the shown literals and without trailing blanks.
  std::string Text() const;
  void SetText(std::string_view text);
  void SetCase(int setting);                 // kCaseAsTyped ... kCaseProper
  void SetAllowed(std::string_view chars);   // empty: every character
  void SetRefused(std::string_view chars);

  void Draw(const FieldColours& colours, bool focused) override;
  void Enter(bool by_keyboard) override;
  int HandleKey(int code) override;
  int HandleClick(int code, int x, int y) override;
  bool CursorCell(int& x, int& y) const override;
  bool CursorBlock() const override { return overwrite_; }

 private:
  bool Accepts(uint8_t ch, int position) const;
  uint8_t Convert(uint8_t ch, int position) const;
  bool IsInput(int position) const;
  void Insert(uint8_t ch);
  void EraseSelection();
  void Scroll();
  int NextInput(int position, int step) const;

  int max_length_;
  std::string text_;   // picture fields: one cell per picture position
  std::string picture_;
  int case_ = kCaseAsTyped;
  std::string allowed_, refused_;
  int cursor_ = 0, first_ = 0;  // cursor and first visible position, 0-based
  bool selected_ = false;
  bool overwrite_ = false;
};

class NumberField : public FormField {
 public:
  NumberField(int x, int y, int width, int32_t minimum, int32_t maximum, std::string_view label,
              int hot_key, int id, std::string_view help);
  int32_t Value() const;
  void SetValue(int32_t value);

  void Draw(const FieldColours& colours, bool focused) override;
  void Enter(bool by_keyboard) override;
  bool Leave() override;  // outside the range: a beep, the field keeps focus
  int HandleKey(int code) override;
  int HandleClick(int code, int x, int y) override;
  bool CursorCell(int& x, int& y) const override;
  bool CursorBlock() const override { return text_.CursorBlock(); }

 private:
  TextField text_;
  int32_t minimum_, maximum_;
};

class RadioField : public FormField {
 public:
  RadioField(int x, int y, int width, int height, std::string_view title, int hot_key, int id,
             std::string_view help);
  void AddOption(std::string_view text);  // "~" marks a hot letter of the option
  int Value() const { return value_; }  // 1-based
  void SetValue(int n);                 // outside 1..Count: unchanged

  void Draw(const FieldColours& colours, bool focused) override;
  int HandleKey(int code) override;
  int HandleClick(int code, int x, int y) override;
  bool Contains(int x, int y) const override;
  bool CursorCell(int& x, int& y) const override;

 private:
  int OptionRow(int n) const;
  std::vector<std::string> options_;
  int value_ = 1;
};

class ButtonField : public FormField {
 public:
  ButtonField(int x, int y, std::string_view label, int result, int hot_key,
              std::string_view help, int id);
  int result() const { return result_; }

  void Draw(const FieldColours& colours, bool focused) override;
  int HandleKey(int code) override;   // Enter and Space press it
  int HandleClick(int code, int x, int y) override;
  bool CursorCell(int& x, int& y) const override;

 private:
  int result_;
};

// A list box in a form: rows of a StringList with a highlight and a scroll
// bar in its last column.
class ListField : public FormField {
 public:
  using Callback = std::function<void(ListField& field, size_t item)>;
  ListField(int x, int y, int width, int height, std::string_view label, int hot_key, int id,
            std::string_view help);
  void SetList(StringList* list);  // not owned
  size_t Current() const;
  void SetCurrent(size_t n);
  // Enter or a double click on an item (default: none, Enter moves on).
  void SetOnChoose(Callback choose);
  // The highlight moved to another item (also when the list is set).
  void SetOnMove(Callback move);

  void Draw(const FieldColours& colours, bool focused) override;
  int HandleKey(int code) override;
  int HandleClick(int code, int x, int y) override;
  bool CursorCell(int& x, int& y) const override;

 private:
  void Moved();
  StringList* list_ = nullptr;
  size_t top_ = 1;
  Callback choose_, move_;
};

class Form {
 public:
  // Sees every key and click first; returns the code the form acts on, or 0
  // when the hook dealt with it. It may call SetFocus and Finish.
  using KeyHook = std::function<int(Form& form, int code)>;
  using HelpHook = std::function<void(Form& form)>;

  Form();
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // ---- The window (optional: a form without one draws only its fields) ----
  void SetWindow(int x1, int y1, int x2, int y2, int style);
  void SetTitle(std::string_view title);
  Window* window() { return window_.get(); }

  // Where the focused field's help line goes, padded with blanks to width
  // (default row 25, column 1, 80 wide, in the help colour). A form none of
  // whose fields has help leaves the row alone.
  void SetHelpLine(int x, int y, int width, uint8_t attr = 0);

  // ---- Fields (owned by the form; the references stay valid) ----
  TextField& AddString(int x, int y, int width, std::string_view label, int hot_key, int id,
                       std::string_view help = {});
  TextField& AddScrollingString(int x, int y, int visible, int max_length, std::string_view label,
                                int hot_key, int id, std::string_view help = {});
  TextField& AddPicture(int x, int y, std::string_view picture, std::string_view label,
                        int hot_key, int id, std::string_view help = {});
  NumberField& AddNumber(int x, int y, int width, int32_t minimum, int32_t maximum,
                         std::string_view label, int hot_key, int id, std::string_view help = {});
  RadioField& AddRadio(int x, int y, int width, int height, std::string_view title, int hot_key,
                       int id, std::string_view help = {});
  ButtonField& AddButton(int x, int y, std::string_view label, int result, int hot_key,
                         std::string_view help = {}, int id = 0);
  ListField& AddList(int x, int y, int width, int height, std::string_view label, int hot_key,
                     int id, std::string_view help = {});
  template <typename Field>
  Field& AddField(std::unique_ptr<Field> field) {
    Field& ref = *field;
    Adopt(std::move(field));
    return ref;
  }
  void AddEndKey(int code, int result);
  void SetKeyHook(KeyHook hook);
  void SetHelpHook(HelpHook hook);

  // ---- Running ----
  // Draws the window (keeping what it covers) and every field.
  void Draw();
  void DrawFields();
  // Draws what is not drawn yet and runs until a result: the result of the
  // ending button or key. The form stays on screen; running it again goes
  // on from the field that had focus.
  int Run();
  // Ends the running form with this result (from hooks and fields).
  void Finish(int result);
  // What a button or end key with this result does: 1 moves to the next
  // field, 8 runs the help hook when there is one, anything else finishes
  // (3 only when the focused field accepts its value).
  void Activate(int result);
  // Puts back what the window covered.
  void Remove();

  FormField* focus() const;
  int FocusId() const;
  void SetFocus(int id);  // the first field with that id
  const FieldColours& colours() const;

 private:
  void Adopt(std::unique_ptr<FormField> field);
  void Layout(FormField& field);
  bool MoveFocus(int step);
  bool FocusTo(size_t index, bool by_keyboard);
  void ShowHelp();
  void PlaceCursor();
  void Dispatch(int code);
  void HandleMouse(int code);
  void PressButton(size_t index);

  std::unique_ptr<Window> window_;
  std::vector<std::unique_ptr<FormField>> fields_;
  struct EndKey {
    int code, result;
  };
  std::vector<EndKey> end_keys_;
  KeyHook key_hook_;
  HelpHook help_hook_;
  int help_x_ = 1, help_y_ = 25, help_width_ = 80;
  uint8_t help_attr_ = 0;
  size_t focus_ = 0;
  bool drawn_ = false, running_ = false;
  int result_ = 0;
};

}  // namespace ui
