// Lists of strings with status bits (bit 0: tagged), a current item, and
// directory lists built from DOS find first/next with DirEntryText.
// Items are counted from 1. An item's text may hold any bytes (a record).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace ui {

class StringList {
 public:
  static constexpr uint8_t kTagged = 0x01;

  StringList() = default;
  virtual ~StringList();
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;
  StringList(StringList&& other) noexcept;
  StringList& operator=(StringList&& other) noexcept;
  // What the items of all lists leave free of the toolkit's memory: room
  // for the windows, boxes and saved screens of the dialogs that open over
  // a full list, so that a long list is shown in part instead of ending the
  // program when its window opens. The deepest of them (the directory's
  // window, dial box and dial-time box; or its window, an entry form and a
  // box over it) take under four whole screens: eight leave a margin.
  static constexpr size_t kWindowReserve = 8 * 80 * 25 * 2;

  // 0 on success; non-zero when the toolkit's memory is used up down to
  // kWindowReserve (the item is not added).
  int Add(std::string_view text, uint8_t status = 0);
  virtual void Clear();
  size_t Count() const { return items_.size(); }
  // Item n (1..Count); an empty text outside that range.
  const std::string& Text(size_t n) const;
  uint8_t Status(size_t n) const;
  void SetStatus(size_t n, uint8_t status);
  bool Tagged(size_t n) const { return Status(n) & kTagged; }
  void SetTagged(size_t n, bool on);
  void TagAll(bool on);
  size_t TaggedCount() const;
  // The current item (0 when the list is empty).
  size_t Current() const { return current_; }
  void SetCurrent(size_t n);
  // Sorts by text (byte order); the current item becomes 1.
  virtual void Sort();

 protected:
  struct Item {
    std::string text;
    uint8_t status = 0;
  };
  std::vector<Item> items_;
  size_t current_ = 0;
  size_t memory_ = 0;
};

// "NAME.EXT      size  date  time" of a directory entry in 45 columns: the
// name left-aligned in 12, the size right-aligned in 10 (or "<DIR>"), the
// date in the country's order and separator, the time as hh:mm:ss.
std::string DirEntryText(const pc::dos::FindData& entry);
// The same with the date in this country's way.
std::string DirEntryText(const pc::dos::FindData& entry, const pc::dos::CountryInfo& country);

// A StringList of directory entries: each item's text is the entry's name,
// and Entry(n) gives the whole entry.
class DirList : public StringList {
 public:
  // Adds every entry matching the mask with the attributes (DOS rules: the
  // directory bit also brings directories). Returns the number added.
  size_t Fill(std::string_view mask, uint8_t attr);
  // Sorts by name, keeping each entry with its item.
  void Sort() override;
  const pc::dos::FindData& Entry(size_t n) const;
  void Clear() override;

 private:
  std::vector<pc::dos::FindData> entries_;
};

}  // namespace ui
