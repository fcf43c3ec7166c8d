// Lists of strings with status bits, and directory lists.
#include "ui/string_list.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "ui/toolkit.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace {

// What one item costs the toolkit's memory: its text and a list node.
size_t ItemCost(size_t text_size) { return text_size + 16; }

// The static lives until the program ends, so Text can return a reference to it for a number
// outside the list.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

StringList::~StringList() { ToolkitGiveMemory(memory_); }

// The members' default values apply first, so the assignment gives back 0 bytes for the new object
// before it takes over the other's items.
StringList::StringList(StringList&& other) noexcept { *this = std::move(other); }

// The charge for the old items is given back before memory_ is overwritten. Setting the other
// list's memory_ to 0 keeps its destructor from giving back the same bytes a second time.
StringList& StringList::operator=(StringList&& other) noexcept {
  if (this != &other) {
    ToolkitGiveMemory(memory_);
    items_ = std::move(other.items_);
    current_ = other.current_;
    memory_ = other.memory_;
    other.items_.clear();
    other.current_ = 0;
    other.memory_ = 0;
  }
  return *this;
}

int StringList::Add(std::string_view text, uint8_t status) {
  internal::ToolkitState& s = internal::State();
  const size_t cost = ItemCost(text.size());
  // The test comes before any change, so a refused item leaves the list as it was. kWindowReserve
  // is 32000 bytes: a 10-byte text costs 26 and is refused when fewer than 32026 bytes are free.
  if (s.memory_in_use + cost + kWindowReserve > s.memory_limit) return 1;
  ToolkitTakeMemory(cost, "a list");
  memory_ += cost;
  items_.push_back({std::string(text), status});
  if (current_ == 0) current_ = 1;
  return 0;
}

void StringList::Clear() {
  ToolkitGiveMemory(memory_);
  memory_ = 0;
  items_.clear();
  current_ = 0;
}

const std::string& StringList::Text(size_t n) const {
  return n >= 1 && n <= items_.size() ? items_[n - 1].text : EmptyText();
}

uint8_t StringList::Status(size_t n) const {
  return n >= 1 && n <= items_.size() ? items_[n - 1].status : 0;
}

void StringList::SetStatus(size_t n, uint8_t status) {
  if (n >= 1 && n <= items_.size()) items_[n - 1].status = status;
}

// Only bit 0 changes and the other status bits are kept. A number outside the list does nothing,
// since SetStatus ignores it.
void StringList::SetTagged(size_t n, bool on) {
  SetStatus(n, on ? (Status(n) | kTagged) : (Status(n) & ~kTagged));
}

void StringList::TagAll(bool on) {
  for (size_t n = 1; n <= items_.size(); ++n) SetTagged(n, on);
}

size_t StringList::TaggedCount() const {
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(),
                                           [](const Item& i) { return i.status & kTagged; }));
}

void StringList::SetCurrent(size_t n) {
  // An empty list is handled apart because clamp needs a lower bound no greater than the upper
  // one. With 10 items, 0 becomes 1 and 50 becomes 10.
  if (items_.empty()) current_ = 0;
  else current_ = std::clamp<size_t>(n, 1, items_.size());
}

void StringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return a.text < b.text; });
  current_ = items_.empty() ? 0 : 1;
}

std::string DirEntryText(const pc::dos::FindData& entry) {
  return DirEntryText(entry, internal::State().system_info.country);
}

std::string DirEntryText(const pc::dos::FindData& entry, const pc::dos::CountryInfo& country) {
  // The low five bits are the day, the next four the month and the top seven the years since 1980:
  // 6766 gives 14, 3 and 13, which is 1993-03-14.
  const int day = entry.date & 31, month = (entry.date >> 5) & 15;
  const int year = 1980 + (entry.date >> 9);
  // DOS stores seconds halved, so a stored 3 is shown as 06.
  const int hour = entry.time >> 11, minute = (entry.time >> 5) & 63, second = (entry.time & 31) * 2;
  // A zero separator would put a NUL into the text and cut the line off there.
  const char sep = country.date_sep ? country.date_sep : '-';
  const char tsep = country.time_sep ? country.time_sep : ':';
  char date[16];
  switch (country.date_format) {
    case 1: std::snprintf(date, sizeof date, "%02d%c%02d%c%04d", day, sep, month, sep, year); break;
    case 2: std::snprintf(date, sizeof date, "%04d%c%02d%c%02d", year, sep, month, sep, day); break;
    default: std::snprintf(date, sizeof date, "%02d%c%02d%c%04d", month, sep, day, sep, year); break;
  }
  char size[16];
  if (entry.attr & pc::dos::kAttrDirectory) std::snprintf(size, sizeof size, "%10s", "<DIR>");
  else std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(entry.size));
  char line[64];
  // The name is padded or cut to 12, which keeps the columns fixed: 12 + 1 + 10 + 2 + 10 + 2 + 8 =
  // 45.
  std::snprintf(line, sizeof line, "%-12.12s %s  %s  %02d%c%02d%c%02d", entry.name.c_str(), size,
                date, hour, tsep, minute, tsep, second);
  return line;
}

// Appends to what the list holds and stops at the first entry Add refuses, so a full memory gives
// a shorter list. An entry is stored only after its item, which keeps both vectors in step.
size_t DirList::Fill(std::string_view mask, uint8_t attr) {
  size_t added = 0;
  pc::dos::FindData found;
  for (uint16_t rc = pc::dos::FindFirst(mask, attr, found); rc == 0; rc = pc::dos::FindNext(found)) {
    if (Add(found.name) != 0) break;
    pc::dos::FindData copy;
    copy.name = found.name;
    copy.attr = found.attr;
    copy.time = found.time;
    copy.date = found.date;
    copy.size = found.size;
    entries_.push_back(std::move(copy));
    ++added;
  }
  return added;
}

// Sorts positions instead of items, so that one order can be applied to both vectors: names C, A,
// B give the order 1, 2, 0.
void DirList::Sort() {
  std::vector<size_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return items_[a].text < items_[b].text; });
  std::vector<Item> items;
  std::vector<pc::dos::FindData> entries;
  for (size_t i : order) {
    items.push_back(std::move(items_[i]));
    if (i < entries_.size()) entries.push_back(std::move(entries_[i]));
  }
  items_ = std::move(items);
  entries_ = std::move(entries);
  current_ = items_.empty() ? 0 : 1;
}

const pc::dos::FindData& DirList::Entry(size_t n) const {
  static const pc::dos::FindData none;
  return n >= 1 && n <= entries_.size() ? entries_[n - 1] : none;
}

void DirList::Clear() {
  // The base gives back the memory and empties the items; the entries must go too, or Entry would
  // still answer for items that are gone.
  StringList::Clear();
  entries_.clear();
}

}  // namespace ui
