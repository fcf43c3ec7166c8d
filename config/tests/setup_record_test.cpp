/*
 * Checks the raw layout of the setup record and its translation into line settings. The first two
 * tests look at a SetupRecord as plain bytes, because "setup.sls" holds the record just as it lies
 * in memory, so a moved field or an uncleared string tail would change the file. The last one
 * gives SetupToLine index values inside and outside their ranges.
 */
#include "config/setup_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvan {
namespace {

const uint8_t* Bytes(const SetupRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }

TEST(SetupRecord, DefaultsLandAtTheirOffsets) {
  const SetupRecord r = DefaultSetup();
  const uint8_t* b = Bytes(r);
  const uint8_t head[16] = {6, 1, 1, 1, 1, 7, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1};
  EXPECT_EQ(0, std::memcmp(b, head, 16));
  EXPECT_EQ(0, b[16]);                            // reserved strings empty
  EXPECT_EQ(b[61], 10);                           // ScrollBackBuffer, little-endian
  EXPECT_EQ(b[62], 0);
  EXPECT_EQ(b[65], 30);                           // DialTime
  // A string is a length byte followed by its text: 3 at offset 69, "ATZ" from 70.
  EXPECT_EQ(b[69], 3);                            // "ATZ"
  EXPECT_EQ(0, std::memcmp(b + 70, "ATZ", 3));
  EXPECT_EQ(b[173], 13);
  EXPECT_EQ(0, std::memcmp(b + 174, "~~~+++~~~ATH0", 13));
  EXPECT_EQ(0, std::memcmp(b + 258, "NO CARRIER", 10));  // fourth no-connect string at 257
  EXPECT_EQ(0, std::memcmp(b + 684, "C:\\TOLVAN\\", 10));
  // Names take 9 bytes each from 1655, so index 5 starts at 1700 and its text at 1701.
  EXPECT_EQ(0, std::memcmp(b + 1655 + 9 * 5 + 1, "ZIP", 3));  // unarchiver 6
}

TEST(SetupRecord, StringTailsAreZeroed) {
  SetupRecord r = DefaultSetup();
  // The longer text comes first, so that "ATZ" has leftovers to clear.
  r.InitString = "AT&F&C1&D2S0=0X4";
  r.InitString = "ATZ";
  const uint8_t* b = Bytes(r);
  for (int i = 73; i < 110; ++i) EXPECT_EQ(b[i], 0) << "offset " << i;
}

TEST(SetupToLine, FieldsOutOfRangeKeepTheFallbacks) {
  struct Case {
    uint8_t baud, parity, data, stop, port, xon, cts, dsr;
    uint32_t speed;
    char parity_letter;
    uint8_t data_bits, stop_bits, port_out;
    char xon_out, cts_out, dsr_out;
  };
  // Index 0 and one past the last valid index both give 9600 8N1 on port 2.
  const Case cases[] = {
      {6, 1, 1, 1, 1, 1, 1, 2, 2400, 'N', 8, 1, 1, 'Y', 'Y', 'N'},
      {11, 5, 2, 2, 4, 2, 2, 1, 57600, 'S', 7, 2, 4, 'N', 'N', 'Y'},
      {12, 4, 4, 1, 3, 1, 1, 1, 115000, 'M', 5, 1, 3, 'Y', 'Y', 'Y'},
      {0, 0, 0, 0, 0, 0, 0, 0, 9600, 'N', 8, 1, 2, 'Y', 'Y', 'N'},
      {13, 6, 5, 3, 5, 3, 3, 3, 9600, 'N', 8, 1, 2, 'Y', 'Y', 'N'},
  };
  for (const Case& c : cases) {
    SetupRecord r = DefaultSetup();
    r.BaudIndex = c.baud;
    r.ParityIndex = c.parity;
    r.DataBitsIndex = c.data;
    r.StopBitsIndex = c.stop;
    r.ComPort = c.port;
    r.XonXoff = c.xon;
    r.CtsRts = c.cts;
    r.DsrDtr = c.dsr;
    LineSettings s;
    SetupToLine(r, s);
    SCOPED_TRACE(testing::Message() << "baud index " << int(c.baud) << " port " << int(c.port));
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.parity, c.parity_letter);
    EXPECT_EQ(s.data_bits, c.data_bits);
    EXPECT_EQ(s.stop_bits, c.stop_bits);
    EXPECT_EQ(s.port, c.port_out);
    EXPECT_EQ(s.xon_xoff, c.xon_out);
    EXPECT_EQ(s.cts_rts, c.cts_out);
    EXPECT_EQ(s.dsr_dtr, c.dsr_out);
  }
}

}  // namespace
}  // namespace tolvan
