// End-to-end runs on VOTables -- written by astropy, in each serialisation,
// from the values of a CSV table the test writes -- against the run on the
// CSV itself; nulls compared in their FIELD's type, in a VOTable written
// here; and the VOTables hueprep refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace run_votable_test {
namespace {

using namespace hueprep_test;

// Each magnitude is followed by its error, in the order u, g, r, i, z. The text has two uses: it
// is the list expected in hueprep's message, compared to the byte, and it is given as the value of
// --columns, so a change of order or spacing touches both.
const std::string psf_columns =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
// The same ten values taken from two array FIELDs: the index counts from 0, so PSFMAG[0] stands
// where psfMag_u does in the scalar tables.
const std::string array_columns =
    "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
    "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]";

// Builds the whole line expected on standard error, line end included, because the tests compare
// the error text in full. TABLEs count from 1.
std::string told(const std::string& name, const std::string& columns, int table = 1) {
  return "hueprep: " + name + ": reading columns " + columns + " of TABLE " +
         std::to_string(table) + "\n";
}

// A CSV table of `rows` objects: objID, then the ten values, u, r and z
// whole numbers (so that a VOTable may hold them as integers), and now and
// then a value missing (an empty field).
std::string csv_table(int rows) {
  // The seed is fixed and the generator is written out here, so the same `rows` gives the same
  // text on each run and platform. The 64-bit arithmetic is unsigned, so its overflow simply
  // wraps.
  std::uint64_t state = 12345;
  auto next = [&](std::uint64_t range) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat after short periods, so the draw uses the upper 31
    // bits.
    return (state >> 33) % range;
  };
  std::string text =
      "objID,psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
      "psfMag_z,psfMagErr_z\n";
  for (int k = 0; k < rows; ++k) {
    // These identifiers have 19 digits, more than a double holds exactly (whole numbers up to
    // 2^53, about 9.0e15). Passing one through a double would round it, and neighbouring rows
    // would then share an identifier in the ids file.
    text += std::to_string(std::uint64_t{1237650000000000000} + static_cast<std::uint64_t>(k));
    for (int v = 0; v < 10; ++v) {
      text += ',';
      // The comma is already written, so a missing value leaves an empty field and the row keeps
      // its eleven fields. About one value in 50 is missing.
      if (next(50) == 0) continue;  // missing
      // Odd v are errors, even v magnitudes; 0, 4 and 8 are u, r and z. The number added after
      // "0.0" or "." has a fixed count of digits, so no padding is needed: a draw of 5 gives the
      // error 0.015, and draws of 2 and 50 give the magnitude 19.150.
      if (v % 2 == 1)
        text += "0.0" + std::to_string(10 + next(80));  // an error, 0.010 to 0.089
      else if (v == 0 || v == 4 || v == 8)
        text += std::to_string(17 + next(6));
      else
        text += std::to_string(17 + next(6)) + "." + std::to_string(100 + next(900));
    }
    text += '\n';
  }
  return text;
}

// Fixture for the tests below: make_votables fills the test's directory, and expect_same_as_csv
// then runs hueprep on table.csv and on each case in that same directory, so make_votables has to
// come first.
class VOTables : public Run {
 protected:
  // Writes table.csv and its VOTables (tests/tables/make_votables.py).
  void make_votables(int rows) {
    // The script takes this file as its input, so it is written before the script runs. The helper
    // returns void because ASSERT_EQ can only be used in such a function.
    write_file(dir_ / "table.csv", csv_table(rows));
    ASSERT_EQ(shell(std::string(python) + " '" + votables_script + "' '" +
                    (dir_ / "table.csv").string() + "' '" + dir_.string() + "'"),
              0);
  }

  // `args` goes between --ids=ids and the final 0.1; `name` is what the report prints where the
  // CSV run prints table.csv; `err` is the complete standard error. `input` and `setup` are passed
  // on as the first two arguments of run, and most cases leave them empty.
  struct votable_case {
    std::string what, args, name, err, input = "", setup = "";
  };

  // Runs on table.csv and on each case, with --ids, and checks that each
  // gives the CSV run's report (but the name), var.dat and ids file byte
  // for byte, and names the columns it chose.
  void expect_same_as_csv(const std::vector<votable_case>& cases) {
    // The run to compare with. Its var.dat and ids are kept in memory, since each case below
    // deletes the files and writes its own.
    const run_result csv = run("", "", "", "--ids=ids table.csv 0.1");
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::string var_dat = read_file(dir_ / "var.dat");
    const std::string ids = read_file(dir_ / "ids");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Without the removal, a run that wrote nothing would be compared with the files of the run
      // before it and pass.
      fs::remove(dir_ / "var.dat");
      fs::remove(dir_ / "ids");
      const run_result r = run(c.input, c.setup, "", "--ids=ids " + c.args + " 0.1");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, c.err);
      // A fresh copy for each case, so csv.out keeps its name for the next. The 9 is the length of
      // "table.csv"; only its first occurrence is replaced, and a report without it makes replace
      // throw std::out_of_range.
      std::string expected = csv.out;
      expected.replace(expected.find("table.csv"), 9, c.name);
      EXPECT_EQ(r.out, expected);
      EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
      EXPECT_EQ(read_file(dir_ / "ids"), ids);
#if !defined(HUEPREP_SANITIZE)
      // The limit is 32 MiB, as the figure is in kB. Sanitizers add memory of their own, so the
      // check is compiled out under HUEPREP_SANITIZE.
      EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
    }
  }
};

TEST_F(VOTables, EverySerialisationGivesTheCsvResult) {
  make_votables(400);
  // -k keeps the uncompressed files, which are cases too. This has to come before the cases are
  // built: the pipe case reads scalar_binary2.vot.gz into its `input` while the list is being
  // made.
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && gzip -k scalar_binary2.vot arrays_tabledata.vot"),
            0);
  std::vector<votable_case> cases;
  for (const std::string s : {"tabledata", "binary", "binary2"}) {
    cases.push_back({"scalar, " + s, "scalar_" + s + ".vot", "scalar_" + s + ".vot",
                     told("scalar_" + s + ".vot", psf_columns)});
    cases.push_back({"arrays, " + s, "arrays_" + s + ".vot", "arrays_" + s + ".vot",
                     told("arrays_" + s + ".vot", array_columns)});
    cases.push_back({"integers with VALUES null, " + s, "types_" + s + ".vot",
                     "types_" + s + ".vot", told("types_" + s + ".vot", psf_columns)});
  }
  // Both two_tables.vot cases expect TABLE 2, once found by its columns and once named by --hdu.
  // With --columns nothing is chosen for the user, so no message is expected. The FIFO's writer
  // runs in the background, because opening a FIFO for writing blocks until a reader opens it.
  cases.insert(
      cases.end(),
      {
          {"FIELDs named by their ID", "ids_only.vot", "ids_only.vot",
           told("ids_only.vot", psf_columns)},
          {"the first TABLE that holds the columns", "two_tables.vot", "two_tables.vot",
           told("two_tables.vot", psf_columns, 2)},
          {"the TABLE named", "--hdu=2 two_tables.vot", "two_tables.vot",
           told("two_tables.vot", psf_columns, 2)},
          {"named as the format", "--format=votable scalar_binary.vot", "scalar_binary.vot",
           told("scalar_binary.vot", psf_columns)},
          {"the columns named", "--columns=" + psf_columns + " types_binary2.vot",
           "types_binary2.vot", ""},
          {"gzip", "scalar_binary2.vot.gz", "scalar_binary2.vot.gz",
           told("scalar_binary2.vot.gz", psf_columns)},
          {"gzip, on a pipe", "-", "-", told("-", psf_columns),
           read_file(dir_ / "scalar_binary2.vot.gz")},
          {"from a FIFO", "fifo", "fifo", told("fifo", array_columns), "",
           "mkfifo fifo; cat arrays_tabledata.vot.gz > fifo &"},
          {"BINARY2 in parts on 3 threads", "--threads=3 --part-size=1024 scalar_binary2.vot",
           "scalar_binary2.vot", told("scalar_binary2.vot", psf_columns)},
          {"base64 in lines, in parts", "--threads=2 --part-size=1024 wrapped.vot", "wrapped.vot",
           told("wrapped.vot", psf_columns)},
          {"a line end halfway through the base64, in parts",
           "--threads=2 --part-size=1024 late_blank.vot", "late_blank.vot",
           told("late_blank.vot", psf_columns)},
          {"on 2 threads, the file cut into parts",
           "--threads=2 --part-size=1024 scalar_tabledata.vot", "scalar_tabledata.vot",
           told("scalar_tabledata.vot", psf_columns)},
      });
  expect_same_as_csv(cases);
}

// A VALUES null is a number in its FIELD's type: a TD or a binary value
// equal to it is missing however it is written (<TD>0.0</TD> for null="0",
// -99.50 for -99.5), and a float FIELD's null="0.1" is the single nearest
// 0.1, as astropy masks them. Each such row is counted, not selected: the
// run is that of the CSV whose fields there are empty.
TEST_F(VOTables, NullsAreNumbersOfTheFieldsType) {
  // names, types, nulls and the cells of each row are parallel: index k is the same column in all
  // of them.
  const char* names[] = {"psfMag_u",    "psfMagErr_u", "psfMag_g",    "psfMagErr_g", "psfMag_r",
                         "psfMagErr_r", "psfMag_i",    "psfMagErr_i", "psfMag_z",    "psfMagErr_z"};
  // One double among floats makes a binary row 8 + 9 * 4 = 44 bytes. The i magnitude has to be a
  // float for its null to test anything: 0.1 as a float is about 0.1000000015, which is unequal to
  // the double 0.1.
  const char* types[] = {"double", "float", "float", "float", "float",
                         "float",  "float", "float", "float", "float"};
  // An empty string means that the FIELD gets no VALUES element.
  const char* nulls[] = {"0", "", "-99.5", "", "", "", "0.1", "", "", ""};
  // Rows 2, 3 and 4 each hold one null, in u, g and i, spelled otherwise than in `nulls`: 0.0 for
  // 0, -99.50 for -99.5, 0.1000000 for 0.1. Rows 1 and 5 are complete, hence the 2 selected below.
  const std::vector<std::vector<std::string>> rows = {
      {"20.5", ".03", "19.5", ".02", "19.1", ".02", "18.9", ".02", "18.8", ".03"},
      {"0.0", ".03", "19.4", ".02", "19.0", ".02", "18.8", ".02", "18.7", ".03"},
      {"20.4", ".03", "-99.50", ".02", "19.0", ".02", "18.8", ".02", "18.7", ".03"},
      {"20.3", ".03", "19.3", ".02", "19.0", ".02", "0.1000000", ".02", "18.7", ".03"},
      {"20.2", ".03", "19.2", ".02", "18.9", ".02", "18.7", ".02", "18.6", ".03"},
  };
  std::string vot = "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\"><RESOURCE><TABLE>\n";
  for (int k = 0; k < 10; ++k) {
    vot += std::string("<FIELD name=\"") + names[k] + "\" datatype=\"" + types[k] + "\">";
    if (*nulls[k] != '\0') vot += std::string("<VALUES null=\"") + nulls[k] + "\"/>";
    vot += "</FIELD>\n";
  }
  vot += "<DATA><TABLEDATA>\n";
  std::string csv;
  for (int k = 0; k < 10; ++k) csv += std::string(k ? "," : "") + names[k];
  csv += "\n";
  for (const auto& row : rows) {
    vot += "<TR>";
    for (int k = 0; k < 10; ++k) {
      vot += "<TD>" + row[static_cast<std::size_t>(k)] + "</TD>";
      // Comparing the spelling is enough here, as these three texts occur in the table only where
      // a null is meant. A new row with another spelling of a null has to be added to this test,
      // or the CSV would keep it as a value.
      const bool null = *nulls[k] != '\0' && (row[static_cast<std::size_t>(k)] == "0.0" ||
                                              row[static_cast<std::size_t>(k)] == "-99.50" ||
                                              row[static_cast<std::size_t>(k)] == "0.1000000");
      csv += (k ? "," : "") + (null ? std::string() : row[static_cast<std::size_t>(k)]);
    }
    vot += "</TR>\n";
    csv += "\n";
  }
  // The same rows as BINARY: each value big-endian, in base64.
  std::string bytes;
  for (const auto& row : rows) {
    for (int k = 0; k < 10; ++k) {
      const double value = std::stod(row[static_cast<std::size_t>(k)]);
      // The bit pattern of the value in its FIELD's type; a float's 32 bits sit in the low half,
      // which is why the loop below starts at byte 3 for a float and at byte 7 for a double. For
      // example 19.5 as a float is 0x419C0000 and is written 41 9C 00 00.
      std::uint64_t bits = std::string(types[k]) == "double"
                               ? std::bit_cast<std::uint64_t>(value)
                               : std::bit_cast<std::uint32_t>(static_cast<float>(value));
      for (int b = std::string(types[k]) == "double" ? 7 : 3; b >= 0; --b)
        bytes += static_cast<char>(bits >> (8 * b) & 0xFF);
    }
  }
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  // Three bytes become four digits. The five rows make 220 bytes, 73 full groups and one byte
  // over.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end count as zero bits. The cast to unsigned char keeps a byte of 0x80 or
    // more from being sign-extended over the bytes already in the group.
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j)
      group = group << 8 | (i + j < bytes.size() ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    // A group of n bytes needs n + 1 digits, hence <= and not <. For the last group i is 219 and
    // the size 220, so j = 0 and 1 give digits and j = 2 and 3 give '='.
    for (std::size_t j = 0; j < 4; ++j)
      base64 += i + j <= bytes.size() ? digits[group >> (18 - 6 * j) & 0x3F] : '=';
  }
  // Everything before <DATA> is reused, so both serialisations declare the same FIELDs and nulls.
  std::string binary = vot.substr(0, vot.find("<DATA>")) +
                       "<DATA><BINARY><STREAM encoding=\"base64\">" + base64 +
                       "</STREAM></BINARY></DATA></TABLE></RESOURCE></VOTABLE>\n";
  vot += "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n";
  write_file(dir_ / "nulls.vot", vot);
  write_file(dir_ / "nulls_binary.vot", binary);
  write_file(dir_ / "nulls.csv", csv);
  const run_result expected = run("", "", "", "nulls.csv 0.1");
  ASSERT_EQ(expected.status, 0) << expected.err;
  // Pins the CSV run itself, so that the VOTables are compared with a run known to drop the three
  // rows with nulls.
  EXPECT_NE(expected.out.find("Read       5 records from nulls.csv, selected       2."),
            std::string::npos)
      << expected.out;
  const std::string var_dat = read_file(dir_ / "var.dat");
  for (const std::string name : {"nulls.vot", "nulls_binary.vot"}) {
    SCOPED_TRACE(name);
    fs::remove(dir_ / "var.dat");
    const run_result r = run("", "", "", name + " 0.1");
    EXPECT_EQ(r.status, 0) << r.err;
    // The summary names its file, nulls.csv in one run and nulls.vot in another, so the two
    // reports are compared through after_summary.
    EXPECT_EQ(after_summary(r.out), after_summary(expected.out));
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
  }
}

TEST_F(VOTables, AmongOtherCatalogues) {
  // VOTables among CSVs, read in order on every thread, give the run of
  // the CSVs of the same values.
  make_votables(300);
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && gzip -k arrays_binary2.vot"), 0);
  // Three catalogues, to match the three files of the mixed runs below: each of those holds the
  // values of table.csv.
  const run_result csv = run("", "", "", "table.csv table.csv table.csv 0.1");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string var_dat = read_file(dir_ / "var.dat");
  for (const std::string threads : {"1", "2", "3"}) {
    SCOPED_TRACE(threads);
    fs::remove(dir_ / "var.dat");
    const run_result r = run("", "", "",
                             "--threads=" + threads +
                                 " --part-size=4096 scalar_binary.vot table.csv "
                                 "arrays_binary2.vot.gz 0.1");
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared whole, with no name replaced: the report on several catalogues has to be the same
    // whatever the files are called.
    EXPECT_EQ(r.out, csv.out);
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
  }
}

TEST_F(VOTables, CutShortTheSameOnEveryThread) {
  // Read in parts or whole, a VOTable cut short after its rows fails for
  // the same reason, at the same line and column.
  make_votables(300);
  const std::string text = read_file(dir_ / "scalar_binary2.vot");
  // The cut falls inside the closing tag, leaving "</RE", so the TABLE and its rows are complete
  // and only the markup after them is broken.
  write_file(dir_ / "cut.vot", text.substr(0, text.find("</RESOURCE>") + 4));
  std::string first;
  for (const std::string parts :
       {"--threads=1", "--threads=2 --part-size=2048", "--threads=3 --part-size=2048"}) {
    SCOPED_TRACE(parts);
    const run_result r = run("", "", "", parts + " --format=votable cut.vot 0.1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, " # hueprep: Error reading file cut.vot.\n");
    // The single-threaded run comes first and sets the message that the runs in parts must repeat.
    if (first.empty()) first = r.err;
    EXPECT_EQ(r.err, first);
  }
  // The position belongs to the file as the script writes it; another layout of lines there
  // changes these numbers.
  EXPECT_NE(first.find("hueprep: cut.vot: malformed XML at line 25, column 2: unclosed token\n"),
            std::string::npos)
      << first;
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += text;
  return all;
}

// A TABLE of the ten columns, its DATA as `data`.
std::string votable_of(const std::string& data) {
  std::string text = "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\">\n<RESOURCE>\n<TABLE>\n";
  for (const char band : std::string("ugriz"))
    text += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/>\n<FIELD name=\"err_" +
            band + "\" datatype=\"float\"/>\n";
  return text + "<DATA>\n" + data + "\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n";
}

TEST_F(VOTables, RefusedWithTheReason) {
  const std::string row =
      "<TR><TD>20</TD><TD>.03</TD><TD>19</TD><TD>.03</TD><TD>18.5</TD><TD>.03</TD><TD>18.3</TD>"
      "<TD>.03</TD><TD>18.2</TD><TD>.03</TD></TR>";
  const std::string good = votable_of("<TABLEDATA>" + row + row + "</TABLEDATA>");
  // The columns are told as soon as the TABLE's FIELDs are read.
  const std::string columns = told("t.vot", "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z");
  // `columns_told` is false where the text is refused before a TABLE's FIELDs could be read, so
  // the message about the columns is absent.
  struct refusal {
    std::string what, text, reason;
    bool columns_told = true;
  };
  // The numbers follow from the texts. VOTABLE, RESOURCE, TABLE and DATA are four levels, so the
  // 997th GROUP is the 1001st, and it starts at column 996 * 7 + 1 = 6973. The cut 20 characters
  // before </TABLEDATA> leaves "</" of the last </TD>, at column 250. Eight base64 characters with
  // two '=' are 4 bytes, one float of a 40-byte row.
  const std::vector<refusal> refusals = {
      {"the FITS serialisation", votable_of("<FITS><STREAM href=\"rows.fits\"/></FITS>"),
       "TABLE 1 holds its rows in the FITS serialisation, which hueprep does not read inside a "
       "VOTable: read the FITS file itself"},
      {"a STREAM in another file",
       votable_of("<BINARY2><STREAM href=\"file:rows.bin\" encoding=\"gzip\"/></BINARY2>"),
       "TABLE 1 holds its rows in another file (STREAM href=\"file:rows.bin\"): hueprep reads "
       "only rows written inside the VOTable"},
      {"a tag that does not match", votable_of("<TABLEDATA>" + row + "<TR><TD>1</TR></TABLEDATA>"),
       "malformed XML at line 16, column 153: mismatched tag"},
      {"cut short", good.substr(0, good.find("</TABLEDATA>") - 20),
       "malformed XML at line 16, column 250: unclosed token"},
      {"base64 that is no base64",
       votable_of("<BINARY><STREAM encoding=\"base64\">QaAAAA*=</STREAM></BINARY>"),
       "TABLE 1 holds a character that is no base64 in its STREAM"},
      {"rows cut short",
       votable_of("<BINARY><STREAM encoding=\"base64\">QaAAAA==</STREAM></BINARY>"),
       "TABLE 1 holds binary data that ends inside row 1"},
      {"elements nested too deep",
       votable_of(repeated("<GROUP>", 997) + repeated("</GROUP>", 997) + "<TABLEDATA>" + row +
                  "</TABLEDATA>"),
       "elements nested more than 1000 deep, at line 16, column 6973: no VOTable nests them so "
       "deep"},
      {"a comment longer than 4 MiB",
       votable_of("<!--" + std::string(4 << 20, 'x') + "--><TABLEDATA>" + row + "</TABLEDATA>"),
       "a tag, comment or declaration longer than 4 MiB, at line 16, column 1: no VOTable's "
       "markup is so long"},
      {"no VOTable", "<?xml version=\"1.0\"?>\n<html><body/></html>\n",
       "the XML's root element is html, not VOTABLE", false},
      {"no TABLE", "<VOTABLE><RESOURCE/></VOTABLE>", "no TABLE in the VOTable", false},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    write_file(dir_ / "t.vot", r.text);
    // An old result is put in place so that the last check shows a refused run leaves var.dat as
    // it was.
    write_file(dir_ / "var.dat", "old\n");
    const run_result got = run("", "", "", "--format=votable t.vot 0.1");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, " # hueprep: Error reading file t.vot.\n");
    EXPECT_EQ(got.err, (r.columns_told ? columns : "") + "hueprep: t.vot: " + r.reason + "\n");
    EXPECT_EQ(read_file(dir_ / "var.dat"), "old\n");
  }
  // The well-formed file they were cut from is read.
  write_file(dir_ / "t.vot", good);
  // Shows that the refusals come from the changes made to the text and not from the common frame
  // or the row.
  const run_result read = run("", "", "", "t.vot 0.1");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out.substr(0, read.out.find('\n')),
            "# hueprep: Read       2 records from t.vot, selected       2.");
}

TEST_F(VOTables, BadRowsAreTheTablesBadLines) {
  const std::string row =
      "<TR><TD>20</TD><TD>.03</TD><TD>19</TD><TD>.03</TD><TD>18.5</TD><TD>.03</TD><TD>18.3</TD>"
      "<TD>.03</TD><TD>18.2</TD><TD>.03</TD></TR>";
  // Row 2 has a word in its fourth cell, err_g, and row 3 has two cells instead of ten. Both count
  // as bad, but only the first is described, so skipping reports 2 rows and row 2's reason.
  const std::string text = votable_of(
      "<TABLEDATA>" + row +
      "<TR><TD>20</TD><TD>.03</TD><TD>19</TD><TD>abc</TD><TD>18.5</TD><TD>.03</TD><TD>18.3</TD>"
      "<TD>.03</TD><TD>18.2</TD><TD>.03</TD></TR>" +
      "<TR><TD>20</TD><TD>.03</TD></TR>" + row + "</TABLEDATA>");
  write_file(dir_ / "t.vot", text);
  struct bad_case {
    std::string args, out, err;
    int status;
  };
  const std::string columns = told("t.vot", "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z");
  const std::vector<bad_case> cases = {
      {"t.vot 0.1", " # hueprep: Error reading file t.vot.\n",
       columns +
           "hueprep: t.vot: row 2: err_g is no number: 'abc'\n"
           "hueprep: give --on-bad-line=skip to skip such rows, or --on-bad-line=stop to read "
           "only the rows before the first\n",
       1},
      {"--on-bad-line=skip t.vot 0.1",
       "# hueprep: Read       2 records from t.vot, selected       2.\n",
       columns +
           "hueprep: warning: skipped 2 rows of t.vot that could not be read, the first at row "
           "2: err_g is no number: 'abc'\n",
       0},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run("", "", "", c.args);
    EXPECT_EQ(r.status, c.status);
    // Only the start of the output is compared, since a run that succeeds prints its results after
    // this line.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace run_votable_test
