// Form fields that edit text: the base field, string, scrolling string and
// picture fields, and number fields.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "ui/form.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/system.h"
#include "ui/video.h"

namespace ui {
namespace {

// Edits one line of text in place, either free text that scrolls sideways or a picture whose fixed
// characters stay put, and builds number entry on top of it. Keys pass through HandleKey, and a
// printable one goes on to Insert, which tests it with Accepts, changes its case with Convert and
// stores it. The selection is a single flag, as it covers the whole text or nothing. In a picture
// field text_ has exactly one cell per picture character, and every edit must keep that length. A
// number field holds a private text field on the same cells and checks the range when focus
// leaves.
constexpr int kCtrlY = 25;

// Byte values 0x80 to 0xA5 count as letters too, so an '@' position takes them.
bool IsLetter(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0x80 && ch <= 0xA5);
}
bool IsPictureInput(char p) { return p == '!' || p == '#' || p == '@' || p == '*'; }

}  // namespace

// ---------------------------------------------------------------- FormField

FormField::FormField(int x, int y, int width, int height, std::string_view label, int hot_key,
                     int id, std::string_view help)
    : x_(x), y_(y), width_(width), height_(height), label_(label), hot_key_(hot_key), id_(id),
      help_(help) {}

FormField::~FormField() = default;

void FormField::Enter(bool) {}
// The defaults accept any value on leaving and hand keys and clicks back unused, so a new kind
// overrides only what it needs.
bool FormField::Leave() { return true; }
int FormField::HandleKey(int code) { return code; }
int FormField::HandleClick(int code, int, int) { return code; }

bool FormField::Contains(int x, int y) const {
  if (x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_) return true;
  const int lw = HotTextWidth(label_);
  // The label's cells belong to the field as well, so a click on the label reaches it. Handlers
  // must therefore expect positions outside the input area.
  return lw > 0 && y == label_y_ && x >= label_x_ && x < label_x_ + lw;
}

bool FormField::CursorCell(int&, int&) const { return false; }

void FormField::DrawLabel(const FieldColours& c, bool focused) const {
  if (label_.empty() || label_x_ == 0) return;
  video::WriteHot(label_x_, label_y_, focused ? c.label_focused : c.label,
                  focused ? c.label_focused_hot : c.label_hot, label_);
}

// ---------------------------------------------------------------- TextField

TextField::TextField(int x, int y, int visible, int max_length, std::string_view label,
                     int hot_key, int id, std::string_view help)
    : FormField(x, y, std::max(1, visible), 1, label, hot_key, id, help),
      max_length_(std::max(1, max_length)) {}

std::unique_ptr<TextField> TextField::Picture(int x, int y, std::string_view picture,
                                              std::string_view label, int hot_key, int id,
                                              std::string_view help) {
  const int n = std::max<int>(1, static_cast<int>(picture.size()));
  auto field = std::make_unique<TextField>(x, y, n, n, label, hot_key, id, help);
  // An empty picture becomes a single free position, matching the width of 1 computed above.
  field->picture_ = std::string(picture.empty() ? "*" : picture);
  field->text_.clear();
  // Literals are stored in text_ itself and input positions start blank: "##/##" gives two blanks,
  // a slash and two blanks. Drawing can then show text_ as it is.
  for (char p : field->picture_) field->text_.push_back(IsPictureInput(p) ? ' ' : p);
  // Typing in a picture always replaces, since inserting would push characters across the
  // literals. Ins leaves this setting alone.
  field->overwrite_ = true;
  field->cursor_ = field->NextInput(-1, 1);
  return field;
}

bool TextField::IsInput(int position) const {
  if (picture_.empty()) return true;
  return position >= 0 && position < static_cast<int>(picture_.size()) &&
         IsPictureInput(picture_[static_cast<size_t>(position)]);
}

// The next input position after position in the direction, or position
// itself (cut to the field) when there is none.
int TextField::NextInput(int position, int step) const {
  // Starting at -1 with step 1 finds the first input position. In "##/##", going right from 1
  // skips the slash to 3, and from 4 it stays at 4. A plain field has an empty picture, so callers
  // use this for pictures only.
  const int n = static_cast<int>(picture_.size());
  for (int p = position + step; p >= 0 && p < n; p += step)
    if (IsInput(p)) return p;
  return std::clamp(position, 0, std::max(0, n - 1));
}

std::string TextField::Text() const {
  if (picture_.empty()) return text_;
  std::string out;
  // For "##/##" showing 12/3 the result is "123". Blanks between filled positions are kept, so 1
  // /3 gives "1 3".
  for (size_t i = 0; i < picture_.size(); ++i)
    if (IsPictureInput(picture_[i])) out.push_back(text_[i]);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void TextField::SetText(std::string_view text) {
  selected_ = false;
  if (picture_.empty()) {
    // Text set by the program is cut to the maximum length but not checked against the allowed or
    // refused sets, nor changed in case.
    text_ = std::string(text.substr(0, static_cast<size_t>(max_length_)));
    cursor_ = static_cast<int>(text_.size());
    first_ = 0;
    Scroll();
    return;
  }
  size_t next = 0;
  for (size_t i = 0; i < picture_.size(); ++i) {
    if (!IsPictureInput(picture_[i])) continue;
    // The text must come without literals, as Text returns it: "1234" fills "##/##" as 12/34,
    // while "12/34" would put its slash into the third input position. Surplus characters are
    // dropped and missing ones become blanks.
    text_[i] = next < text.size() ? text[next++] : ' ';
  }
  cursor_ = NextInput(-1, 1);
}

void TextField::SetCase(int setting) { case_ = setting; }
void TextField::SetAllowed(std::string_view chars) { allowed_ = chars; }
void TextField::SetRefused(std::string_view chars) { refused_ = chars; }

bool TextField::Accepts(uint8_t ch, int position) const {
  // The character is tested as typed, before Convert changes its case, so a set meant to take both
  // cases must list both.
  if (!allowed_.empty() && allowed_.find(static_cast<char>(ch)) == std::string::npos) return false;
  if (refused_.find(static_cast<char>(ch)) != std::string::npos) return false;
  if (picture_.empty()) return true;
  if (position < 0 || position >= static_cast<int>(picture_.size())) return false;
  switch (picture_[static_cast<size_t>(position)]) {
    // A blank is accepted among digits and letters so that a position can be cleared by typing
    // over it.
    case '#': return (ch >= '0' && ch <= '9') || ch == ' ';
    case '@': return IsLetter(ch) || ch == ' ';
    case '!': case '*': return true;
    default: return false;
  }
}

uint8_t TextField::Convert(uint8_t ch, int position) const {
  // '!' upper-cases whatever the field's case setting is.
  if (!picture_.empty() && picture_[static_cast<size_t>(position)] == '!') return CaseMapChar(ch);
  switch (case_) {
    case kCaseUpper: return CaseMapChar(ch);
    case kCaseLower: return LowerCaseChar(ch);
    case kCaseProper: {
      // Only a blank starts a new word: "new york" becomes "New York", but a letter after a hyphen
      // is lower-cased.
      const bool word_start = position == 0 || text_[static_cast<size_t>(position - 1)] == ' ';
      return word_start ? CaseMapChar(ch) : LowerCaseChar(ch);
    }
    default: return ch;
  }
}

void TextField::EraseSelection() {
  selected_ = false;
  // Ctrl-Y comes here too, with or without a selection, so this clears the whole field. In a
  // picture only the input positions are blanked and the literals remain.
  if (picture_.empty()) {
    text_.clear();
    cursor_ = first_ = 0;
    return;
  }
  for (size_t i = 0; i < picture_.size(); ++i)
    if (IsPictureInput(picture_[i])) text_[i] = ' ';
  cursor_ = NextInput(-1, 1);
}

void TextField::Insert(uint8_t ch) {
  // Works out where the character would land once the selection is gone, so that it can be tested
  // first. A refused character then leaves the old text and its selection untouched.
  const int pos = !selected_ ? cursor_ : picture_.empty() ? 0 : NextInput(-1, 1);
  if (!Accepts(ch, pos)) {
    video::Beep();
    return;
  }
  // Must come before Convert, which looks at the character left of the cursor; erasing also puts
  // cursor_ at the position just tested.
  if (selected_) EraseSelection();
  const uint8_t c = Convert(ch, cursor_);
  if (!picture_.empty()) {
    if (!IsInput(cursor_)) return;
    text_[static_cast<size_t>(cursor_)] = static_cast<char>(c);
    const int next = NextInput(cursor_, 1);
    // At the last position the cursor stays, as the field is full.
    cursor_ = next == cursor_ ? cursor_ : next;
    return;
  }
  const size_t at = static_cast<size_t>(cursor_);
  // Overwriting at the end of the text has nothing to replace and falls through to inserting,
  // where the length limit applies. With a maximum of 3 and "abc", an x at position 1 gives "axc",
  // and at position 3 it beeps.
  if (overwrite_ && at < text_.size()) {
    text_[at] = static_cast<char>(c);
  } else {
    if (static_cast<int>(text_.size()) >= max_length_) {
      video::Beep();
      return;
    }
    text_.insert(at, 1, static_cast<char>(c));
  }
  ++cursor_;
  Scroll();
}

void TextField::Scroll() {
  if (!picture_.empty()) return;
  if (cursor_ < first_) first_ = cursor_;
  // Keeps the cursor inside the visible cells: with width 10 and the cursor at 14, first_ becomes
  // 5 and the cursor stands in the last column. A full 10-character text scrolls by one when the
  // cursor is behind its last character.
  if (cursor_ >= first_ + width_) first_ = cursor_ - width_ + 1;
  first_ = std::max(0, first_);
}

void TextField::Enter(bool by_keyboard) {
  if (picture_.empty()) {
    cursor_ = static_cast<int>(text_.size());
    first_ = 0;
    Scroll();
  } else {
    cursor_ = NextInput(-1, 1);
  }
  // An empty text is not selected, and neither is a picture whose input positions are all blank,
  // since Text drops trailing blanks.
  selected_ = by_keyboard && !Text().empty();
}

int TextField::HandleKey(int code) {
  const int len = static_cast<int>(text_.size());
  const bool pic = !picture_.empty();
  auto move_to = [&](int p) {
    selected_ = false;
    // Free text lets the cursor stand behind its last character, where typing appends; a picture
    // has no such place and stops at its last cell.
    cursor_ = std::clamp(p, 0, pic ? std::max(0, len - 1) : len);
    if (pic && !IsInput(cursor_)) cursor_ = NextInput(cursor_, 1);
    Scroll();
  };
  auto word = [&](int direction) {
    int p = cursor_;
    // Left skips blanks and then the word before them, while right skips the rest of the word and
    // then the blanks. In "foo  bar" both Ctrl-Left from the end and Ctrl-Right from the start
    // reach the b at position 5.
    if (direction < 0) {
      while (p > 0 && text_[static_cast<size_t>(p - 1)] == ' ') --p;
      while (p > 0 && text_[static_cast<size_t>(p - 1)] != ' ') --p;
    } else {
      while (p < len && text_[static_cast<size_t>(p)] != ' ') ++p;
      while (p < len && text_[static_cast<size_t>(p)] == ' ') ++p;
    }
    return p;
  };
  switch (code) {
    case key::kLeft:
      move_to(pic ? NextInput(cursor_, -1) : cursor_ - 1);
      return 0;
    case key::kRight:
      move_to(pic ? NextInput(cursor_, 1) : cursor_ + 1);
      return 0;
    case key::kHome:
      move_to(pic ? NextInput(-1, 1) : 0);
      return 0;
    case key::kEnd: {
      int end = len;
      if (pic) {
        // End goes to the input position after the last filled one: in "##/##" holding only 12
        // that is 3. A blank picture gives the first input position.
        end = NextInput(-1, 1);
        for (int p = 0; p < len; ++p)
          if (IsInput(p) && text_[static_cast<size_t>(p)] != ' ') end = NextInput(p, 1);
      }
      move_to(end);
      return 0;
    }
    case key::kCtrlLeft:
      move_to(word(-1));
      return 0;
    case key::kCtrlRight:
      move_to(word(1));
      return 0;
    case key::kIns:
      if (!pic) overwrite_ = !overwrite_;
      return 0;
    case kCtrlY:
      EraseSelection();
      return 0;
    case key::kBackspace:
      if (selected_) {
        EraseSelection();
      } else if (pic) {
        // Steps back over literals and blanks the position found, without shifting what follows.
        // At the first input position there is none before it, so that one is blanked where the
        // cursor stands.
        const int p = NextInput(cursor_, -1);
        if (p != cursor_ || IsInput(cursor_)) {
          if (p < cursor_) cursor_ = p;
          text_[static_cast<size_t>(cursor_)] = ' ';
        }
      } else if (cursor_ > 0) {
        text_.erase(static_cast<size_t>(--cursor_), 1);
        Scroll();
      }
      return 0;
    case key::kDel:
      if (selected_) EraseSelection();
      else if (pic) text_[static_cast<size_t>(cursor_)] = ' ';
      else if (cursor_ < len) text_.erase(static_cast<size_t>(cursor_), 1);
      return 0;
    default:
      break;
  }
  // Anything not printable here, 127 included, goes back to the form. A refused printable
  // character still counts as used, after its beep.
  if (code >= 32 && code < 256 && code != 127) {
    Insert(static_cast<uint8_t>(code));
    return 0;
  }
  return code;
}

int TextField::HandleClick(int code, int x, int y) {
  // A click on the label falls outside these cells and is handed back.
  if (y != y_ || x < x_ || x >= x_ + width_) return code;
  selected_ = false;
  const int len = static_cast<int>(text_.size());
  // The scroll offset is added in: with first_ at 5, a click on the fourth cell gives position 8.
  // A click past the text lands behind its last character.
  cursor_ = std::min(first_ + (x - x_), picture_.empty() ? len : len - 1);
  if (!picture_.empty() && !IsInput(cursor_)) cursor_ = NextInput(cursor_, 1);
  return 0;
}

bool TextField::CursorCell(int& x, int& y) const {
  x = x_ + cursor_ - first_;
  y = y_;
  return true;
}

void TextField::Draw(const FieldColours& c, bool focused) {
  DrawLabel(c, focused);
  const uint8_t attr = !enabled_ ? c.text_disabled : focused ? c.text_focused : c.text;
  // Padding to the full width makes every Draw overwrite what a longer text left behind.
  const std::string shown = PadText(
      first_ < static_cast<int>(text_.size()) ? std::string_view(text_).substr(static_cast<size_t>(first_))
                                              : std::string_view(),
      width_);
  const int text_len = static_cast<int>(Text().size());
  for (int i = 0; i < width_; ++i) {
    // In free text the selection colour ends with the last character; in a picture it covers every
    // input position, blank ones too, and leaves out the literals.
    const bool in_selection = focused && selected_ && (picture_.empty() ? first_ + i < text_len : IsInput(i));
    video::Put(x_ + i, y_, in_selection ? c.text_selected : attr,
               static_cast<uint8_t>(shown[static_cast<size_t>(i)]));
  }
}

// ---------------------------------------------------------------- NumberField

NumberField::NumberField(int x, int y, int width, int32_t minimum, int32_t maximum,
                         std::string_view label, int hot_key, int id, std::string_view help)
    : FormField(x, y, std::max(1, width), 1, label, hot_key, id, help),
      text_(x, y, std::max(1, width), std::max(1, width), {}, 0, 0, {}),
      minimum_(std::min(minimum, maximum)),
      maximum_(std::max(minimum, maximum)) {
  text_.SetAllowed("-0123456789");
  // The starting 0 is not checked against the limits; only Leave tests the range.
  text_.SetText("0");
}

int32_t NumberField::Value() const {
  const std::string t = text_.Text();
  // Parsing in 64 bits lets a value too large for the result be clamped, so 3000000000 gives
  // 2147483647. Empty text, a lone minus or "1-2" gives 0. The field's own limits are not applied
  // here.
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// SetText cuts to the field's width, so 12345 in a width of 3 would become 123. The width must
// leave room for the longest value and its sign.
void NumberField::SetValue(int32_t value) { text_.SetText(std::to_string(value)); }

void NumberField::Draw(const FieldColours& colours, bool focused) {
  DrawLabel(colours, focused);
  // text_ is a field with its own enabled flag, so the state is copied before each drawing to get
  // the disabled colour right.
  text_.SetEnabled(enabled_);
  text_.Draw(colours, focused);
}

void NumberField::Enter(bool by_keyboard) { text_.Enter(by_keyboard); }

bool NumberField::Leave() {
  const std::string t = text_.Text();
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Empty text counts as 0 and must still lie within the limits, so it is refused in a field from
  // 1 to 100.
  const bool number = t.empty() || (ec == std::errc() && ptr == t.data() + t.size());
  if (t.empty()) v = 0;
  if (!number || v < minimum_ || v > maximum_) {
    video::Beep();
    return false;
  }
  // Rewrites the accepted value in plain form: "007" becomes "7" and an empty field shows "0".
  text_.SetText(std::to_string(v));
  return true;
}

int NumberField::HandleKey(int code) {
  if (code == '-') {
    // A sign only in front, and only where negative numbers are allowed.
    int x, y;
    text_.CursorCell(x, y);
    if (minimum_ >= 0 || x != x_) {
      video::Beep();
      return 0;
    }
  }
  // Letters are refused by the allowed set of text_. A second minus inserted before the first does
  // get in, but "--5" does not parse and Leave refuses it.
  return text_.HandleKey(code);
}

int NumberField::HandleClick(int code, int x, int y) { return text_.HandleClick(code, x, y); }

bool NumberField::CursorCell(int& x, int& y) const { return text_.CursorCell(x, y); }

}  // namespace ui
