// Data files: the check value, listing order and count mode, and the files
// that are refused (changed bytes, wrong sizes, names off the pattern).
#include "model/data_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "modelc/data_file.h"
#include "modeldb_fixture.h"
#include "testing/state_dir.h"

namespace {

using modeltest::Narrow;
using modeltest::Wide;

// Writes files into a scoped state folder and lists them with the prefix "KVC452", unless another
// prefix is given.
class DataFiles : public ::testing::Test {
 protected:
  // Binary and truncating, so the file holds exactly these bytes; an empty vector gives an empty
  // file.
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir_.path() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A data file named name, described as "About " plus the name, with the given field bytes.
  std::vector<std::uint8_t> File(const std::string& name, std::vector<std::uint8_t> fields = {}) {
    return modelc::EncodeDataFile({name, "About " + name, std::move(fields)});
  }
  // With no records and a capacity of 0, it returns the count of names that match the pattern.
  // With too little room, it returns -1 and reads nothing.
  int List(DATAFILEREC* records, int capacity, const char16_t* prefix = u"KVC452") {
    std::u16string folder = Wide(dir_.path());
    return EnumDataFiles(folder.c_str(), prefix, records, capacity);
  }
  pxltest::ScopedStateDir dir_;
};

TEST(DataFileCheck, IsThePublishedCrc) {
  const BYTE digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The nine ASCII digits are the customary check input. The writer's seed must equal the
  // reader's.
  EXPECT_EQ(ComputeDataFileCrc(digits, 9), 0xD64E);
  EXPECT_EQ(modelc::kDataFileSeed, DATAFILE_SEED);
}

TEST_F(DataFiles, ReadsInLetterThenNameOrderAndCounts) {
  // Only 01 ".dtx", 02 ".dtf" and 03 ".DTF" count: "4520A" is not numbered, ".dtl" has another
  // letter and "KVC45" is too short. The listing sorts by the extension's last letter first,
  // ignoring case, so "second" and "third" (f) come before "first" (x).
  Put("KVC45201.dtx", File("first", {0x78, 0x56, 0x34, 0x12, 0x01, 0x00}));
  Put("KVC45202.dtf", File("second"));
  Put("KVC45203.DTF", File("third"));
  Put("KVC4520A.dtf", File("not numbered"));
  Put("KVC45204.dtl", File("other letter"));
  Put("KVC45.dtf", File("too short"));
  Put("README.txt", {1, 2, 3});

  EXPECT_EQ(List(nullptr, 0), 3);
  DATAFILEREC records[3] = {};
  ASSERT_EQ(List(records, 3), 3);
  EXPECT_EQ(Narrow(records[0].name), "second");
  EXPECT_EQ(Narrow(records[1].name), "third");
  EXPECT_EQ(Narrow(records[2].name), "first");
  EXPECT_EQ(Narrow(records[2].description), "About first");
  // The field bytes 78 56 34 12 read little-endian as 0x12345678, and 01 00 as 1.
  EXPECT_EQ(records[2].value170, 0x12345678u);
  EXPECT_EQ(records[2].words174[0], 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(records[0].magic), 4), "QZDT");
  EXPECT_EQ(records[0].length, DATAFILE_SIZE);
  // More names than room: nothing is read.
  EXPECT_EQ(List(records, 2), -1);
  EXPECT_EQ(List(records, 3, u"OTHER1"), 0);
}

// Every file matches the name pattern, so all seven count, but only the unchanged one is read.
// Refused are: a flipped bit at byte 100, a changed magic, one byte more, 700 bytes, one byte
// fewer and an empty file.
TEST_F(DataFiles, RefusesChangedBytesAndWrongSizes) {
  std::vector<std::uint8_t> good = File("good");
  std::vector<std::uint8_t> changed = good;
  changed[100] ^= 0x01;
  std::vector<std::uint8_t> plain_changed = good;
  plain_changed[0] = 'X';  // the magic, stored plain
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  std::vector<std::uint8_t> far_longer = good;
  far_longer.resize(700);
  std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
  Put("KVC45201.dtf", good);
  Put("KVC45202.dtf", changed);
  Put("KVC45203.dtf", plain_changed);
  Put("KVC45204.dtf", longer);
  Put("KVC45205.dtf", far_longer);
  Put("KVC45206.dtf", shorter);
  Put("KVC45207.dtf", {});

  EXPECT_EQ(List(nullptr, 0), 7);
  DATAFILEREC records[7] = {};
  ASSERT_EQ(List(records, 7), 1);
  EXPECT_EQ(Narrow(records[0].name), "good");
  for (int i = 2; i <= 7; ++i) {
    std::u16string path = Wide(dir_.path() + "/KVC4520" + std::to_string(i) + ".dtf");
    DATAFILEREC record{};
    EXPECT_FALSE(ReadDataFile(path.c_str(), &record)) << i;
  }
}

TEST_F(DataFiles, NamesAreBoundedAndCompareByLetterFirst) {
  // A long name fills its field without running past it.
  Put("KVC45201.dtf", modelc::EncodeDataFile({std::string(40, 'N'), std::string(200, 'D'), {}}));
  DATAFILEREC record{};
  ASSERT_EQ(List(&record, 1), 1);
  EXPECT_EQ(Narrow(record.name), std::string(32, 'N'));
  EXPECT_EQ(Narrow(record.description), std::string(128, 'D'));

  // ".dtf" sorts before ".dtx" even though 02 is above 01, and the letter's case does not matter.
  // With the same letter, the name decides.
  EXPECT_LT(CompareDataFileNames(u"KVC45202.dtf", u"KVC45201.dtx"), 0);
  EXPECT_LT(CompareDataFileNames(u"KVC45202.dtF", u"KVC45201.dtx"), 0);
  EXPECT_LT(CompareDataFileNames(u"KVC45201.dtf", u"KVC45202.dtf"), 0);
  EXPECT_EQ(CompareDataFileNames(u"KVC45201.dtf", u"KVC45201.dtf"), 0);
  EXPECT_NE(CompareDataFileNames(u"short", u"KVC45201.dtf"), 0);
}

// The two sample files the build writes, in the order they are listed.
TEST(SampleDataFiles, TheBuildWritesReadableFiles) {
  std::u16string folder = Wide(pxltest::BinaryDir() + "/data/models");
  DATAFILEREC records[2] = {};
  ASSERT_EQ(EnumDataFiles(folder.c_str(), u"KVC452", records, 2), 2);
  EXPECT_EQ(Narrow(records[0].name), "Standard");
  EXPECT_EQ(Narrow(records[1].name), "Extended");
}

}  // namespace
