// ExtractArchive over DOS: the real archives unpack as unzip unpacks them,
// the walk's lines, and what damaged, odd and hostile archives do.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "installer/tests/machine_fixture.h"
#include "installer/zip_archive.h"
#include "installer/zip_writer.h"

namespace installer {
namespace {

using testing::Bytes;
using testing::RawMember;

// Runs ExtractArchive on fixture archives, on archives made by WriteZip and on damaged copies of
// those, then compares the lines collected in text_, the files left on the disk and the returned
// report. Extract stores its bytes as TEST.ZIP and walks that, while members land in the DOS
// current directory, so tests that care where files go change directory first. Lines pile up in
// text_ from one walk to the next, so tests that walk several archives clear it before each. The
// tests that need the fixture archives skip themselves when these are absent.
class Archive : public testing::MachineTest {
 protected:
  // Runs the walk on C:\TEST.ZIP.
  ExtractReport Extract(const Bytes& zip) {
    PutArchive("TEST.ZIP", zip);
    return ExtractArchive("C:\\TEST.ZIP");
  }
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Eight upper-case digits with leading zeros, the form in which the extractor prints a CRC; the
// ninth byte of the buffer holds the terminating zero.
std::string Hex(uint32_t value) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", value);
  return hex;
}

// Every member of the real archives, extracted through DOS into a folder
// of its own, is byte-identical to what unzip -p gives and carries the
// archive's date and time; reduced members (which unzip lacks) match their
// stored CRC, so no warning appears.
TEST_F(Archive, RealArchivesExtractAsUnzipDoes) {
  SKIP_WITHOUT_ZIP_FIXTURES();
  // Without unzip the test still runs, but checks only sizes, dates, folders and the absence of
  // warnings.
  const bool unzip = testing::HaveUnzip();
  for (const char* name :
       {"commons-compress/SHRUNK.ZIP", "commons-compress/imploding-4Kdict-2trees.zip",
        "commons-compress/imploding-8Kdict-3trees.zip", "commons-compress/moby-imploded.zip",
        "sharpcompress/Zip.shrink.zip", "sharpcompress/Zip.reduce1.zip",
        "sharpcompress/Zip.reduce4.zip", "sharpcompress/Zip.implode.zip",
        "sharpcompress/Zip.none.zip"}) {
    SCOPED_TRACE(name);
    const auto path = testing::ZipFixtures() / name;
    const Bytes zip = testing::ReadWholeFile(path);
    const auto members = testing::LocalMembers(zip);
    Bytes reference;
    if (unzip) {
      ASSERT_TRUE(testing::UnzipPipe(path, reference));
    }

    // The remainder has at most five digits, so the folder name stays within the eight characters
    // of a DOS name.
    const std::string folder = "C:\\OUT" + std::to_string(std::hash<std::string>{}(name) % 100000);
    ASSERT_EQ(pc::dos::MkDir(folder), 0);
    ASSERT_EQ(pc::dos::ChDir(folder), 0);
    text_.clear();
    std::string dos_name = std::string("A:\\") + name;
    std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
    const ExtractReport report = ExtractArchive(dos_name);
    EXPECT_EQ(report.end, ExtractEnd::kWalked);
    EXPECT_TRUE(report.complete()) << ::testing::PrintToString(report.failed);
    EXPECT_EQ(text_.find("WARNING"), std::string::npos) << text_;
    EXPECT_EQ(text_.find("Invalid"), std::string::npos) << text_;

    // Position in unzip's output, which is the contents of all members it supports, joined without
    // separators in archive order.
    size_t at = 0;
    for (const RawMember& m : members) {
      SCOPED_TRACE(m.name);
      // A folder entry has no data to compare. The slash is cut off because the attributes are
      // asked for by the folder's plain name.
      if (m.name.back() == '/') {
        uint8_t attr = 0;
        EXPECT_EQ(pc::dos::GetAttributes(m.name.substr(0, m.name.size() - 1), attr), 0);
        EXPECT_TRUE(attr & pc::dos::kAttrDirectory);
        continue;
      }
      const Bytes got = ReadDos(m.name);
      EXPECT_EQ(got.size(), m.size);
      if (unzip && (m.method < 2 || m.method > 5)) {
        // Stops the test before the comparison below could read past the end of the reference.
        ASSERT_LE(at + m.size, reference.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + static_cast<ptrdiff_t>(at)))
            << "differs from unzip -p";
        // Moves only for members that unzip wrote. Counting a reduced one would shift every later
        // comparison.
        at += m.size;
      }
      pc::dos::Handle h;
      ASSERT_EQ(pc::dos::Open(m.name, pc::dos::kRead, h), 0);
      uint16_t date = 0, time = 0;
      EXPECT_EQ(pc::dos::GetFileTime(h, date, time), 0);
      pc::dos::Close(h);
      EXPECT_EQ(date, m.date);
      EXPECT_EQ(time, m.time);
    }
    if (unzip) {
      // Nothing may be left over: unzip gave no bytes beyond the members checked here.
      EXPECT_EQ(at, reference.size());
    }
    ASSERT_EQ(pc::dos::ChDir("C:\\"), 0);
  }
}

TEST_F(Archive, StoredMemberLineWithProgressAndLongName) {
  // The line shows one progress mark for each full window of output, so 20000 bytes give two marks
  // and the four bytes of the second member give none.
  Bytes data(20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  // Longer than a DOS name may be: the progress line shows all 70 letters, while the file is made
  // and found under the first 64.
  const std::string long_name(70, 'L');
  const ExtractReport report = Extract(WriteZip({{"DATA.BIN", data, 0x5A21, 0x6000, 0},
                                                 {long_name, Text("long"), 0x5A21, 0x6000, 0}}));
  EXPECT_EQ(report.end, ExtractEnd::kWalked);
  EXPECT_TRUE(report.complete());
  EXPECT_EQ(report.members, 2);
  EXPECT_EQ(text_, " Extracting: DATA.BIN: \xB1\xB1  done.\n"
                   " Extracting: " + long_name + ": " + "  done.\n");
  EXPECT_TRUE(ReadDos("DATA.BIN") == data);
  EXPECT_TRUE(ReadDos(long_name.substr(0, 64)) == Text("long"));
  EXPECT_TRUE(std::filesystem::exists(C() / long_name.substr(0, 64)));
}

TEST_F(Archive, LabelsByMethod) {
  // The long run makes shrinking pay, so the member really is stored with method 1. At 3031 bytes
  // it is too short for a progress mark.
  const Bytes text = Text(std::string(3000, 'x') + "shrink me, shrink me, shrink me");
  Extract(WriteZip({{"S.TXT", text, 0x21, 0, 1}}));
  EXPECT_EQ(text_, "UnShrinking: S.TXT:   done.\n");
  EXPECT_TRUE(ReadDos("S.TXT") == text);
}

// Patches a local header field of the first member.
void Patch16(Bytes& zip, size_t offset, uint16_t value) {
  // Low byte first, as ZIP stores its numbers. Offsets count from the start of the archive, where
  // the first header lies.
  zip[offset] = static_cast<uint8_t>(value);
  zip[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Patches a 32-bit local header field of the first member.
void Patch32(Bytes& zip, size_t offset, uint32_t value) {
  // The low half comes first: 100000 is 0x186A0, so the bytes become A0 86 01 00.
  Patch16(zip, offset, static_cast<uint16_t>(value));
  Patch16(zip, offset + 2, static_cast<uint16_t>(value >> 16));
}

// Each damage: the lines, the files left, and the report the installer
// judges the installation by (how far the archive was read, which members
// failed and why).
TEST_F(Archive, BrokenArchives) {
  // One stored and one shrunk member, so that damage can be tried on plain data, on packed data
  // and on the headers.
  const Bytes good = WriteZip({{"ONE.TXT", Text("first member"), 0x21, 0, 0},
                               {"TWO.TXT", Text(std::string(5000, 'b')), 0x21, 0, 1}});
  const auto members = testing::LocalMembers(good);
  ASSERT_EQ(members.size(), 2u);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    // Only the start of the output is compared with this, so a case can stop before a calculated
    // CRC that it does not spell out.
    std::string expected_text;
    std::set<std::string> files;
    ArchiveState state;
    int members;
    std::vector<std::string> failed;
  };
  const std::string crc_one = Hex(members[0].crc);
  // In the first header the method is at offset 8, the CRC at 14 and the compressed size at 18.
  // The second header starts 37 bytes before its data: 30 fixed bytes and the seven letters of
  // TWO.TXT. Cutting 20 bytes before the data therefore leaves 17 bytes of that header, and
  // cutting 37 before it ends the file right after the first member. An unknown method still
  // leaves a file behind, with a calculated CRC of zero as nothing was unpacked.
  const std::vector<Case> cases = {
      {"not a ZIP archive", [](Bytes& z) { z = Text("this is plain text, not an archive"); },
       "Invalid Zipfile Header\n", {}, ArchiveState::kDamaged, 0, {}},
      {"junk before the first header", [](Bytes& z) { z.insert(z.begin(), 15, 'J'); },
       "Invalid Zipfile Header\n", {}, ArchiveState::kDamaged, 0, {}},
      {"empty", [](Bytes& z) { z.clear(); }, "", {}, ArchiveState::kEmpty, 0, {}},
      {"unknown method: reported, data skipped, the walk goes on",
       [](Bytes& z) { Patch16(z, 8, 8); },
       "Unknown compression method.WARNING - preceeding fails CRC check.\nStored CRC=" + crc_one +
           "\nCalculated CRC=00000000\n  done.\nUnShrinking: TWO.TXT:   done.\n",
       {"ONE.TXT", "TWO.TXT"}, ArchiveState::kWhole, 2,
       {"ONE.TXT: unknown compression method 8"}},
      {"method 99", [](Bytes& z) { Patch16(z, 8, 99); }, "Unknown compression method.",
       {"ONE.TXT", "TWO.TXT"}, ArchiveState::kWhole, 2,
       {"ONE.TXT: unknown compression method 99"}},
      {"a stored CRC that does not match", [](Bytes& z) { z[14] ^= 1; },
       " Extracting: ONE.TXT: WARNING - preceeding fails CRC check.\n", {"ONE.TXT", "TWO.TXT"},
       ArchiveState::kWhole, 2, {"ONE.TXT: fails the CRC check"}},
      {"archive cut inside the second member's data",
       [&](Bytes& z) { z.resize(members[1].data_offset + 10); },
       " Extracting: ONE.TXT:   done.\nUnShrinking: TWO.TXT: WARNING - preceeding fails CRC "
       "check.\nStored CRC=",
       {"ONE.TXT", "TWO.TXT"}, ArchiveState::kCut, 2, {"TWO.TXT: the archive ends inside it"}},
      {"a size that runs past the end of the file: the next member is taken as data",
       [](Bytes& z) { Patch32(z, 18, 100000); },
       " Extracting: ONE.TXT: WARNING - preceeding fails CRC check.\n", {"ONE.TXT"},
       ArchiveState::kCut, 1, {"ONE.TXT: the archive ends inside it"}},
      {"archive cut inside a header", [&](Bytes& z) { z.resize(members[1].data_offset - 20); },
       " Extracting: ONE.TXT:   done.\nInvalid Zipfile Header\n", {"ONE.TXT"},
       ArchiveState::kCut, 1, {}},
      {"archive cut between records", [&](Bytes& z) { z.resize(members[1].data_offset - 30 - 7); },
       " Extracting: ONE.TXT:   done.\n", {"ONE.TXT"}, ArchiveState::kCut, 1, {}},
      {"damaged data", [&](Bytes& z) { z[members[1].data_offset + 5] ^= 0x40; },
       " Extracting: ONE.TXT:   done.\nUnShrinking: TWO.TXT: WARNING - preceeding fails CRC "
       "check.\nStored CRC=",
       {"ONE.TXT", "TWO.TXT"}, ArchiveState::kWhole, 2, {"TWO.TXT: damaged data"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file left by the case before would otherwise be counted as made by this one.
    for (const char* f : {"ONE.TXT", "TWO.TXT"}) pc::dos::Delete(f);
    text_.clear();
    // Each case spoils a fresh copy, so damage does not add up and the offsets taken from the good
    // archive stay right.
    Bytes zip = good;
    c.damage(zip);
    const ExtractReport report = Extract(zip);
    // Damage does not change how the walk ends; it shows in the archive state and in the list of
    // failed members.
    EXPECT_EQ(report.end, ExtractEnd::kWalked);
    EXPECT_EQ(text_.substr(0, c.expected_text.size()), c.expected_text) << text_;
    std::set<std::string> files;
    for (const char* f : {"ONE.TXT", "TWO.TXT"}) {
      if (ExistsDos(f)) files.insert(f);
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(report.archive, c.state);
    EXPECT_EQ(report.members, c.members);
    EXPECT_EQ(report.failed, c.failed);
    // This holds even where no member failed, as after a cut between records: the state of the
    // archive counts too.
    EXPECT_FALSE(report.complete());
  }
}

TEST_F(Archive, DamagedDataLeavesTheFileAndShowsBothCrcs) {
  Bytes zip = WriteZip({{"T.TXT", Text("0123456789"), 0x21, 0, 0}});
  // Past the 30 fixed header bytes and the five letters of T.TXT, index 3 of the data is the digit
  // 3. The header keeps the CRC of the undamaged text.
  zip[30 + 5 + 3] = 'X';
  Extract(zip);
  // The stored CRC belongs to 0123456789, the calculated one to the bytes really written, with the
  // X in them.
  EXPECT_EQ(text_, " Extracting: T.TXT: WARNING - preceeding fails CRC check.\n"
                   "Stored CRC=A684C7C6\nCalculated CRC=" + Hex(0x2F35DFD9) + "\n  done.\n");
  EXPECT_TRUE(ReadDos("T.TXT") == Text("012X456789"));
}

TEST_F(Archive, MissingArchiveDoesNothingQuietly) {
  const ExtractReport report = ExtractArchive("C:NOSUCH.ZIP");
  EXPECT_EQ(report.end, ExtractEnd::kWalked);
  // Only the archive state tells a missing file from a finished walk, since the end value is the
  // same and no line is printed.
  EXPECT_EQ(report.archive, ArchiveState::kMissing);
  EXPECT_FALSE(report.complete());
  EXPECT_EQ(text_, "");
}

// Names from the archive never write outside the current directory nor to
// a device; folders inside it are made. A refused member counts as failed.
TEST_F(Archive, UnsafeNamesAreRefused) {
  // The destination lies one level below the root, so that a file written outside it would turn up
  // in the listing at the end.
  ASSERT_EQ(pc::dos::MkDir("C:\\DEST"), 0);
  ASSERT_EQ(pc::dos::ChDir("C:\\DEST"), 0);
  const Bytes x = Text("x");
  // Ten names to refuse, then a file in nested folders and an empty folder to accept. The part "..
  // " with a trailing space must count as "..", and aux.txt is a device despite its extension and
  // lower case.
  const ExtractReport report = Extract(WriteZip({{"C:EVIL1.TXT", x}, {"\\EVIL2.TXT", x}, {"/EVIL3.TXT", x},
                    {"SUB/../../EVIL4.TXT", x}, {"..\\EVIL5.TXT", x}, {"SUB\\.. \\EVIL6.TXT", x},
                    {"CON", x}, {"aux.txt", x}, {"SUB/LPT1", x}, {"   ", x},
                    {"SUB/INNER/OK.TXT", Text("inside")}, {"EMPTY/", {}}}));
  // Twelve entries went in; the folder EMPTY/ is not counted as a member.
  EXPECT_EQ(report.members, 11);
  ASSERT_EQ(report.failed.size(), 10u);
  EXPECT_EQ(report.failed[0], "C:EVIL1.TXT: unsafe name, not installed");
  // Each line is looked for anywhere in the output, so this loop does not check their order.
  for (const char* line :
       {"   Skipping: C:EVIL1.TXT (unsafe name: has a drive)\n",
        "   Skipping: \\EVIL2.TXT (unsafe name: starts at the root)\n",
        "   Skipping: /EVIL3.TXT (unsafe name: starts at the root)\n",
        "   Skipping: SUB/../../EVIL4.TXT (unsafe name: has a \"..\" part)\n",
        "   Skipping: ..\\EVIL5.TXT (unsafe name: has a \"..\" part)\n",
        "   Skipping: SUB\\.. \\EVIL6.TXT (unsafe name: has a \"..\" part)\n",
        "   Skipping: CON (unsafe name: is a device name)\n",
        "   Skipping: aux.txt (unsafe name: is a device name)\n",
        "   Skipping: SUB/LPT1 (unsafe name: is a device name)\n",
        "   Skipping:     (unsafe name: has no name)\n",
        " Extracting: SUB/INNER/OK.TXT:   done.\n", "   Creating: EMPTY/\n"}) {
    EXPECT_NE(text_.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text_;
  }
  // Nothing but what lies inside the destination.
  std::set<std::string> written;
  for (const auto& e : std::filesystem::recursive_directory_iterator(C())) {
    written.insert(std::filesystem::relative(e.path(), C()).string());
  }
  // SUB and INNER are there because the accepted member needs them. TEST.ZIP is the archive
  // itself, outside DEST.
  EXPECT_EQ(written, (std::set<std::string>{"TEST.ZIP", "DEST", "DEST/SUB", "DEST/SUB/INNER",
                                            "DEST/SUB/INNER/OK.TXT", "DEST/EMPTY"}));
  EXPECT_TRUE(ReadDos("SUB\\INNER\\OK.TXT") == Text("inside"));
}

TEST_F(Archive, EvilFixture) {
  SKIP_WITHOUT_ZIP_FIXTURES();
  ASSERT_EQ(pc::dos::MkDir("C:\\DEST"), 0);
  // Two folders deep, so that a name climbing two levels would still land where the listing below
  // sees it.
  ASSERT_EQ(pc::dos::MkDir("C:\\DEST\\A"), 0);
  ASSERT_EQ(pc::dos::ChDir("C:\\DEST\\A"), 0);
  EXPECT_EQ(ExtractArchive("A:\\sharpcompress\\Zip.Evil.zip").end, ExtractEnd::kWalked);
  EXPECT_NE(text_.find(" Extracting: good.txt:   done.\n"), std::string::npos) << text_;
  // The refused name is matched by its beginning here and by its end in the next check; the part
  // between is left open.
  EXPECT_NE(text_.find("   Skipping: ..\\..\\"), std::string::npos) << text_;
  EXPECT_NE(text_.find("Temp\\evil.txt (unsafe name: has a \"..\" part)\n"), std::string::npos);
  std::set<std::string> written;
  for (const auto& e : std::filesystem::recursive_directory_iterator(C())) {
    written.insert(std::filesystem::relative(e.path(), C()).string());
  }
  // No archive appears in this set because it is read from drive A:.
  EXPECT_EQ(written, (std::set<std::string>{"DEST", "DEST/A", "DEST/A/good.txt"}));
}

TEST_F(Archive, OutputThatCannotBeCreatedEndsTheWalk) {
  // A folder already has the member's name, so DOS denies creating a file there.
  ASSERT_EQ(pc::dos::MkDir("C:\\BLOCKED"), 0);
  // Unlike a refused name, which is skipped, a failed create stops the walk, so AFTER.TXT is never
  // reached.
  EXPECT_EQ(Extract(WriteZip({{"BLOCKED", Text("a")}, {"AFTER.TXT", Text("b")}})).end,
            ExtractEnd::kCannotCreate);
  EXPECT_EQ(text_, " DOS error [access denied] on file [BLOCKED] \nCan't create output: BLOCKED\n");
  EXPECT_FALSE(ExistsDos("AFTER.TXT"));
}

}  // namespace
}  // namespace installer
