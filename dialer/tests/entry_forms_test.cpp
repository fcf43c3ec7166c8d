/*
 * Checks the mapping between a dial record and the form's 1-based selections in both directions,
 * including what unlisted values turn into and where long text is cut.
 */
#include "dialer/entry_forms.h"

#include <gtest/gtest.h>

namespace dialer {
namespace {

TEST(EntryFormMapping, RecordToFields) {
  struct Case {
    DialEntry entry;
    int baud, parity, data_bits, stop_bits, clicker;
  } cases[] = {
      {MakeEntry("a", "1", 110, 'N', 8, 1, 1), 1, 1, 1, 1, 1},
      {MakeEntry("a", "1", 115200, 'S', 7, 2, 3), 12, 5, 2, 2, 3},
      {MakeEntry("a", "1", 115000, 'E', 7, 2, 2), 12, 2, 2, 2, 2},  // the setup's spelling
      {MakeEntry("a", "1", 12345, 'O', 5, 3, 2), 8, 3, 2, 2, 2},    // other speeds: 9600
      {MakeEntry("a", "1", 57600, 'M', 6, 0, 0), 11, 4, 2, 2, 1},
      {MakeEntry("a", "1", 2400, 'x', 8, 1, 9), 6, 1, 1, 1, 1},
  };
  // Values without a choice of their own still select one: parity 'x' gives 1 (N), data bits 5 and
  // 6 give 2 just as 7 does, stop bits 0 and 3 give 2, clickers 0 and 9 give 1.
  for (const Case& c : cases) {
    const EntryFormValues v = FormValuesOf(c.entry);
    const int32_t baud = c.entry.Baud.get();
    EXPECT_EQ(v.baud, c.baud) << baud;
    EXPECT_EQ(v.parity, c.parity) << baud;
    EXPECT_EQ(v.data_bits, c.data_bits) << baud;
    EXPECT_EQ(v.stop_bits, c.stop_bits) << baud;
    EXPECT_EQ(v.clicker, c.clicker) << baud;
  }
}

TEST(EntryFormMapping, FieldsToRecord) {
  const char letters[] = "NEOMS";
  // Cycles of different lengths mix the other fields over the 12 speeds: k = 6 gives parity 1 (N),
  // data bits 1 (8), stop bits 2 and clicker 3.
  for (int k = 1; k <= 12; ++k) {
    EntryFormValues v;
    v.baud = k;
    v.parity = (k - 1) % 5 + 1;
    v.data_bits = k % 2 + 1;
    v.stop_bits = (k / 2) % 2 + 1;
    v.clicker = (k - 1) % 3 + 1;
    const DialEntry e = EntryOf(v);
    EXPECT_EQ(e.Baud.get(), kFormSpeeds[k - 1]);
    EXPECT_EQ(e.Parity.str(), std::string(1, letters[v.parity - 1]));
    EXPECT_EQ(e.DataBits, v.data_bits == 1 ? 8 : 7);
    EXPECT_EQ(e.StopBits, v.stop_bits);
    EXPECT_EQ(e.Clicker, v.clicker);
    EXPECT_EQ(FormValuesOf(e).baud, k);  // and back
  }
  EXPECT_EQ(EntryOf({}).Baud.get(), 9600);  // the initial selection
  EXPECT_EQ(kFormSpeeds[11], 115200);

  EntryFormValues v;
  // Both texts are longer than their record fields: 40 characters become 30, and 25 become 20.
  v.name = std::string(40, 'n');
  v.number = std::string(25, '5');
  const DialEntry e = EntryOf(v);
  EXPECT_EQ(e.Name.str(), std::string(30, 'n'));
  EXPECT_EQ(e.Number.str(), std::string(20, '5'));
}

}  // namespace
}  // namespace dialer
