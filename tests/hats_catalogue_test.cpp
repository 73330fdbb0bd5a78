// A HATS catalogue's partitions: which directories are HATS catalogues, and
// the partitions' files in (Norder, Npix) numeric order, whatever their
// names' order.
#include "hueprep/formats/parquet/hats_catalogue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hats_catalogue_test {
namespace {

namespace fs = std::filesystem;
using hueprep::parquet::hats_partition;

// These tests build small directory trees on disk and check what the HATS functions make of them:
// the ordered list of partition files, the yes or no on whether a directory counts as a catalogue,
// and the exact text of each failure. Each test gets a fresh root from SetUp, fills it through
// make, overwrites the few files whose content matters, and only then calls the code under test.
// TearDown removes the whole tree, so no test sees another's files.
class Hats : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the pattern must be a writable array; root_ copies the
  // resulting name and outlives it.
  void SetUp() override {
    char pattern[] = "/tmp/hueprep-hats-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the files `paths` (a path ending in '/' is a directory), each
  // holding its own name.
  void make(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
      if (p.ends_with('/')) {
        fs::create_directories(root_ / p);
        continue;
      }
      // An ofstream creates no directories, so the parents must exist before the file is opened.
      fs::create_directories((root_ / p).parent_path());
      std::ofstream(root_ / p) << p;
    }
  }

  fs::path root_;
};

TEST_F(Hats, PartitionsInNumericOrder) {
  const std::string data = "cat/dataset/";
  // The part files are made in reverse, and as text Npix=11 would come before Npix=2 and Norder=10
  // before Norder=2. Norder=x, the README and the .txt files must not appear in the list, nor must
  // the margin catalogue's own Npix=2.
  make({"cat/properties", data + "_metadata", data + "README",
        data + "Norder=x/Dir=0/Npix=1.parquet", data + "Norder=10/Dir=10000/Npix=10001.parquet",
        data + "Norder=0/Dir=0/Npix=11.parquet", data + "Norder=0/Dir=0/Npix=2.parquet",
        data + "Norder=0/Dir=0/notes.txt", data + "Norder=2/Dir=0/Npix=7/part1.parquet",
        data + "Norder=2/Dir=0/Npix=7/part0.parquet", data + "Norder=2/Dir=0/Npix=7/index.txt",
        "cat_margin/properties", "cat_margin/dataset/Norder=0/Dir=0/Npix=2.parquet"});
  const std::vector<std::string> expected = {
      "Norder=0/Dir=0/Npix=2.parquet", "Norder=0/Dir=0/Npix=11.parquet",
      "Norder=2/Dir=0/Npix=7/part0.parquet", "Norder=2/Dir=0/Npix=7/part1.parquet",
      "Norder=10/Dir=10000/Npix=10001.parquet"};
  // The catalogue itself, and a collection that names it as its primary
  // one, beside its margin cache.
  make({"collection.properties"});
  // This truncates what make wrote there. The temporary stream closes at the end of the statement,
  // so the text is on disk before it is read.
  std::ofstream(root_ / "collection.properties")
      << "# a collection\nobs_collection = cat\nhats_primary_table_url = cat\n"
         "all_margins = cat_margin\n";
  for (const std::string& named : {(root_ / "cat").string(), root_.string()}) {
    SCOPED_TRACE(named);
    std::vector<hats_partition> partitions;
    std::string why;
    ASSERT_TRUE(hueprep::parquet::hats_partitions(named, partitions, why)) << why;
    // An assertion that stops the test, since the loop below indexes partitions by the expected
    // count.
    ASSERT_EQ(partitions.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const std::string file = data + expected[k];
      EXPECT_EQ(partitions[k].path, (root_ / file).string());
      // make wrote each file's relative path into it, so the size is the path's length: 41 bytes
      // for cat/dataset/Norder=0/Dir=0/Npix=2.parquet.
      EXPECT_EQ(partitions[k].size, file.size());
    }
  }
}

TEST_F(Hats, WhatIsAHatsDirectory) {
  // A properties file counts only beside a dataset that is a directory, while
  // collection.properties is enough alone, even though its text here names no table.
  make({"cat/properties", "cat/dataset/", "plain/a.csv", "no_dataset/properties",
        "collection/collection.properties", "file_dataset/properties", "file_dataset/dataset"});
  const struct {
    const char* dir;
    bool hats;
  } cases[] = {{"cat", true},        {"plain", false},        {"no_dataset", false},
               {"collection", true}, {"file_dataset", false}, {"absent", false}};
  for (const auto& c : cases)
    EXPECT_EQ(hueprep::parquet::is_hats_directory((root_ / c.dir).string()), c.hats) << c.dir;
}

TEST_F(Hats, Failures) {
  make({"empty/properties", "empty/dataset/Norder=0/Dir=0/", "nameless/collection.properties",
        "lost/collection.properties", "extra/properties",
        "extra/dataset/Norder=0/Dir=0/Npix=2.parquet",
        "extra/dataset/Norder=0/Dir=0/Npix=5.parquet"});
  std::ofstream(root_ / "lost/collection.properties") << "hats_primary_table_url=gone\n";
  std::ofstream(root_ / "extra/partition_info.csv") << "Norder,Dir,Npix\n0,0,2\n";
  // One partition present both as a file and as a directory of parts.
  make({"twice/properties", "twice/dataset/Norder=1/Dir=0/Npix=4.parquet",
        "twice/dataset/Norder=1/Dir=0/Npix=4/part0.parquet"});
  // The sound Npix=2 beside the bad Npix=3 keeps this case, like the next, apart from a catalogue
  // with no partitions at all.
  make({"hollow/properties", "hollow/dataset/Norder=0/Dir=0/Npix=2.parquet",
        "hollow/dataset/Norder=0/Dir=0/Npix=3/notes.txt"});
  make({"fifo/properties", "fifo/dataset/Norder=0/Dir=0/Npix=2.parquet",
        "fifo/dataset/Norder=0/Dir=0/Npix=3/"});
  // make writes only regular files and directories, so the pipe is added by hand, inside the
  // directory made just above.
  ASSERT_EQ(::mkfifo((root_ / "fifo/dataset/Norder=0/Dir=0/Npix=3/part0.parquet").c_str(), 0600),
            0);
  const struct {
    const char* dir;
    std::string why;
  } cases[] = {
      {"empty", "a HATS catalogue without partitions (dataset/Norder=K/Dir=D/Npix=P.parquet)"},
      {"nameless", "a HATS collection whose collection.properties names no hats_primary_table_url"},
      {"lost", "no HATS catalogue: " + (root_ / "lost/gone/dataset").string() + " is no directory"},
      {"hollow", (root_ / "hollow/dataset/Norder=0/Dir=0/Npix=3").string() +
                     ": a partition's directory that holds no Parquet file"},
      {"fifo", (root_ / "fifo/dataset/Norder=0/Dir=0/Npix=3/part0.parquet").string() +
                   ": a partition that is neither a file nor a directory"},
      {"twice",
       "the partition Norder=1, Npix=4 is in two places, dataset/Norder=1/Dir=0/Npix=4 and "
       "dataset/Norder=1/Dir=0/Npix=4.parquet: which one holds its rows cannot be told"},
      {"extra",
       "dataset/Norder=0/Dir=0/Npix=5.parquet is a partition that partition_info.csv does not "
       "list: it is no part of the catalogue"},
  };
  for (const auto& c : cases) {
    std::vector<hats_partition> partitions;
    std::string why;
    EXPECT_FALSE(hueprep::parquet::hats_partitions((root_ / c.dir).string(), partitions, why))
        << c.dir;
    // The whole message is compared, so a change of wording, or of the order in which the two
    // places are named, fails here.
    EXPECT_EQ(why, c.why) << c.dir;
  }
}

}  // namespace
}  // namespace hats_catalogue_test
