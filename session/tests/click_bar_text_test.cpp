/*
 * Checks the text of the click bar's four faces and the comma-separated line settings text, both
 * as plain strings without a screen or a line. Face1 fills in the content for the first face, and
 * the tests change single fields to reach the others. String offsets count from 0, so offset 67 is
 * screen column 68.
 */
#include "session/click_bar_text.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

// Parity is passed as its field character and turned into a letter here: '1' shows as N and '5' as
// S.
ClickBarContent Face1(uint32_t speed, char parity, char data, char stop) {
  ClickBarContent c;
  c.face = 1;
  c.echo_label = "  ";
  c.terminal_label = TerminalTypeLabel(7);
  c.click_label = ClickLabel('N');
  c.speed = speed;
  c.parity_letter = ParityLetterForField(parity);
  c.data_bits = data;
  c.stop_bits = stop;
  return c;
}

TEST(ClickBarText, FaceOneEndsWithTheLineSettings) {
  const std::string a = ClickBarFaceText(Face1(9600, '1', '8', '1'));
  ASSERT_EQ(a.size(), 80u);
  // The settings fill the last 13 of 80 columns. A four-digit speed leaves two blanks at the end,
  // while 115000 uses the field completely.
  EXPECT_EQ(a.substr(67), " 9600 N-8-1  ");
  EXPECT_EQ(a.substr(53, 14), "  \xB3 ANSI-BBS \xB3");
  const std::string b = ClickBarFaceText(Face1(115000, '5', '7', '2'));
  EXPECT_EQ(b.substr(67), " 115000 S-7-2");
  EXPECT_EQ(b.substr(0, 8), " MENU \xB3 ");
}

TEST(ClickBarText, OtherFacesKeepTheirColumns) {
  ClickBarContent c = Face1(2400, '1', '8', '1');
  c.face = 2;
  c.click_label = ClickLabel('C');
  std::string f2 = ClickBarFaceText(c);
  ASSERT_EQ(f2.size(), 80u);
  EXPECT_EQ(f2.substr(7, 9), " Click/CR");
  EXPECT_EQ(f2.substr(18, 5), " M01 ");   // columns 19..23
  EXPECT_EQ(f2.substr(72, 5), " M10 ");   // columns 73..77
  c.face = 3;
  c.time_text = "10:05:09 a.m.";
  std::string f3 = ClickBarFaceText(c);
  EXPECT_EQ(f3.substr(66, 13), "10:05:09 a.m.");  // column 67
  EXPECT_EQ(f3.substr(7, 6), " INFO ");
  c.face = 4;
  std::string f4 = ClickBarFaceText(c);
  ASSERT_EQ(f4.size(), 80u);
  EXPECT_EQ(f4.substr(8, 3), "ABC");
  EXPECT_EQ(f4.substr(34, 10), "1234567890");
  EXPECT_EQ(f4[77], '\xB3');
  EXPECT_EQ(f4.substr(78), "CR");
}

TEST(LineSettingsText, RoundTripsThroughTheFixedPlaces) {
  const std::string t = MakeLineSettingsText(19200, 2, 7, 1, '0', 'N');
  // The order is speed, parity, data bits, stop bits, click, advance.
  EXPECT_EQ(t, "19200,2,7,1,0,N");
  LineSettingsFields f = ParseLineSettingsText(t);
  EXPECT_EQ(f.speed, 19200u);
  EXPECT_EQ(f.parity, '2');
  EXPECT_EQ(f.data_bits, '7');
  EXPECT_EQ(f.stop_bits, '1');
  EXPECT_EQ(f.click, '0');
  EXPECT_EQ(f.advance, 'N');
  LineSettingsFields g = ParseLineSettingsText("115000,5,8,2,2,C");
  EXPECT_EQ(g.speed, 115000u);
  EXPECT_EQ(g.click, '2');
  EXPECT_EQ(g.advance, 'C');
  // A text that stops early is accepted: the speed is still read, and the data bits it lacks come
  // back as a zero character.
  LineSettingsFields cut = ParseLineSettingsText("300,1");
  EXPECT_EQ(cut.speed, 300u);
  EXPECT_EQ(cut.data_bits, '\0');
}

}  // namespace
}  // namespace tolvan
