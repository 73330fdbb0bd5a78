// How a catalogue's format is told: by the head of its text (tell_format),
// and, through the whole reading, by the bytes of a file whatever its name,
// with the head grown as far as the header row lies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "hueprep/formats/catalogue_format.h"
#include "hueprep/formats/fits/fits_signature.h"
#include "hueprep/select/read_catalogue.h"
#include "hueprep/select/tables.h"
#include "small_fits.h"

namespace detection_test {
namespace {

using hueprep::catalogue_format;
namespace fs = std::filesystem;

// Ten names, a magnitude and its error for each of u, g, r, i and z, joined by bare commas. The
// helpers below turn those commas into other separators, so one header serves the cases of several
// formats. A blank after a comma here would reach all of them.
const std::string psf_header =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
// Ten values in the order of psf_header's names, again with bare commas so that the same helpers
// apply. Both strings must keep ten fields.
const std::string good_row = "20.0,.03,19.0,.03,18.5,.03,18.3,.03,18.2,.03";
// The UTF-8 byte-order mark, joined to a text with +. Inside one literal, a hex escape would also
// take in any hex digits that follow it, such as the a of "\xbfa".
const std::string bom = "\xef\xbb\xbf";

// Works on its own copy and swaps one byte for one, so the length stays the same. Every comma
// counts as a separator, so no field may hold one.
std::string tabs(std::string text) {
  for (char& c : text)
    if (c == ',') c = '\t';
  return text;
}

// As tabs(), but with a single blank for each comma: "20.0,.03" becomes "20.0 .03".
std::string blanks(std::string text) {
  for (char& c : text)
    if (c == ',') c = ' ';
  return text;
}

// Puts bars between the fields only: "a,b" becomes "a | b". A caller that wants bars at the ends
// of the row adds them itself.
std::string bars(std::string text) {
  std::string out;
  // Both arms are made strings so that the conditional has one type.
  for (char c : text) out += c == ',' ? std::string(" | ") : std::string(1, c);
  return out;
}

// A header row of an IPAC table: each field in 12 columns between bars.
std::string ipac_row(const std::string& fields) {
  std::string row = "|";
  // The test is <= so that the last field gets its turn. When no comma is left, find gives npos,
  // min brings it down to the size, and the next start is size + 1, which ends the loop. An empty
  // text gives one blank field.
  for (std::size_t start = 0; start <= fields.size();) {
    const std::size_t comma = std::min(fields.find(',', start), fields.size());
    std::string field = fields.substr(start, comma - start);
    // Pads a short field and would cut a longer one. The longest name, psfMagErr_u, has 11 bytes
    // and fits. The equal widths put the bars of the names and of the types in the same columns,
    // which the case of types out of line lacks.
    field.resize(12, ' ');
    row += field + "|";
    start = comma + 1;
  }
  return row + "\n";
}

// The opening shared by the refusals that the cases compare word for word.
std::string refused(const std::string& why) { return "not a catalogue hueprep reads: " + why; }

// Lines count from 1, comments and blank lines included: in "#a\n\n#b\n20.0 .03\n" the line
// refused is 4.
std::string line_refused(int line) {
  return refused("line " + std::to_string(line) +
                 " is neither a table header naming the columns nor a fixed-column record");
}

// A line of the fixed-column catalogue: filler, then ten numbers in columns
// 164-218, then filler up to `size` bytes.
std::string fixed_line(std::size_t size = 643) {
  std::string s(163, 'x');
  // These 44 bytes fill columns 164 to 207, and the blanks added next reach column 218.
  s += "20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03";
  s.resize(218, ' ');
  // A size under 218 cuts into the numbers: with 200 the fifth magnitude keeps only its "1". No
  // line end is added, so a caller can also make a head that stops inside the line.
  s.resize(size, 'y');
  return s;
}

TEST(Detection, EachFormatByTheHeadOfItsText) {
  const hueprep::ten_columns named{};  // --columns given: any ten fields make a header row
  // A table of one row. FITS is laid out in blocks of 2880 bytes, so the case that keeps 2880
  // bytes has the first block alone.
  const std::string fits =
      fits_table({{20, .03f, 19, .03f, 18.5f, .03f, 18.3f, .03f, 18.2f, .03f}});
  // 70,002 bytes with the # and the line end. Cut at 65,536 it has no line end, so the head stops
  // inside the comment and tells nothing yet.
  const std::string long_comment = "#" + std::string(70000, 'c') + "\n";
  // A commented_header table of forty columns before the ten, whose row is
  // as wide as a record of the survey's text, its columns 164-218 numbers.
  std::string wide_commented = "# objID", wide_row = "1";
  // The row comes to 246 bytes: "1", forty fields of five bytes, a blank and the 44 of good_row.
  // Columns 164-218 then run from the .25 of one filler into the fourth of the good values,
  // numbers throughout, and still the names in the comment must decide.
  for (int k = 0; k < 40; ++k) {
    wide_commented += " q" + std::to_string(k);
    wide_row += " 0.25";
  }
  wide_commented += " " + blanks(psf_header) + "\n" + wide_row + " " + blanks(good_row) + "\n";
  // An empty format has two meanings, told apart by the last field: with a refusal the text is
  // turned down, and without one more of it is asked for. The cases of the first kind have the
  // whole text, those of the second only a head.
  struct Case {
    const char* what;
    std::string head;
    std::optional<catalogue_format> format;  // none: more of the text must tell
    // Changes the answer for like text: comment lines alone are fixed when nothing follows, but
    // undecided when more may come.
    bool whole = true;                       // the head is all of the text
    const hueprep::ten_columns* columns = nullptr;
    std::string refusal = "";  // why the head is refused, when it is
  } cases[] = {
      {"fixed-column text", fixed_line() + "\n" + fixed_line() + "\n", catalogue_format::fixed},
      {"fixed-column text after a short header line", "# u g r i z\n" + fixed_line() + "\n",
       catalogue_format::fixed},
      {"CSV", psf_header + "\n" + good_row + "\n", catalogue_format::csv},
      {"CSV after SkyServer's #Table1, CR LF", "#Table1\r\n" + psf_header + "\r\n",
       catalogue_format::csv},
      {"CSV after #Table1 and a blank line", "#Table1\n\n" + psf_header + "\n",
       catalogue_format::csv},
      {"CSV after lines of blanks, tabs and CRs", " \n\t\n\r\n \t\r\n" + psf_header + "\n",
       catalogue_format::csv},
      {"CSV after comments between blank lines", "\n#a\n\n#b\n" + psf_header + "\n",
       catalogue_format::csv},
      {"CSV after a byte-order mark", bom + psf_header + "\n", catalogue_format::csv},
      {"CSV after a byte-order mark and #Table1", bom + "#Table1\n" + psf_header + "\n",
       catalogue_format::csv},
      {"CSV after a byte-order mark on a blank line", bom + "\n" + psf_header + "\n",
       catalogue_format::csv},
      {"CSV whose names have blanks around them",
       "psfMag_u, psfMagErr_u, psfMag_g , psfMagErr_g,\tpsfMag_r,psfMagErr_r, psfMag_i, "
       "psfMagErr_i, psfMag_z, psfMagErr_z\n",
       catalogue_format::csv},
      {"CSV of the short names", "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z,ra\n",
       catalogue_format::csv},
      {"CSV without a line end", psf_header, catalogue_format::csv},
      {"CSV of any ten names, the columns named", "a,b,c,d,e,f,g,h,i,j\n", catalogue_format::csv,
       true, &named},
      // Names no convention knows: a table all the same, whose reading
      // tells them and the --columns to write.
      {"ten names without the columns named", "a,b,c,d,e,f,g,h,i,j\n", catalogue_format::csv},
      {"ten names between tabs", "a\tb\tc\td\te\tf\tg\th\ti\tj\n", catalogue_format::tsv},
      {"ten names between blanks", "a  b c d e f g h i j\n", catalogue_format::basic},
      {"ten names between bars", "| a | b | c | d | e | f | g | h | i | j |\n",
       catalogue_format::fixed_width},
      {"ten fields, one a number", "a,b,c,d,e,f,g,h,i,20.5\n", std::nullopt, true, nullptr,
       line_refused(1)},
      {"nine names, the columns named", "a,b,c,d,e,f,g,h,i\n", std::nullopt, true, &named,
       line_refused(1)},
      {"a short first line after comments and a blank line", "#a\n\n#b\n20.0 .03\n", std::nullopt,
       true, nullptr, line_refused(4)},
      {"a record cut before its column 218", "# u g r i z\n" + fixed_line(200) + "\n", std::nullopt,
       true, nullptr, line_refused(2)},
      {"blank-separated names", "# written by astropy\n" + blanks(psf_header) + "\n",
       catalogue_format::basic},
      {"blank-separated names, CR LF", blanks(psf_header) + "\r\n" + blanks(good_row) + "\r\n",
       catalogue_format::basic},
      {"blank-separated names in the first comment",
       "# " + blanks(psf_header) + "\n" + blanks(good_row) + "\n",
       catalogue_format::commented_header},
      {"blank-separated names in a comment after another",
       "#Table1\n#" + blanks(psf_header) + "\n" + blanks(good_row) + "\n",
       catalogue_format::commented_header},
      // A row as wide as a record of the survey's text, its columns 164-218
      // ten numbers.
      {"blank-separated names in a comment over a wide row", wide_commented,
       catalogue_format::commented_header},
      {"a comment of names after the first row",
       "# x\n" + blanks(good_row) + "\n# " + blanks(psf_header) + "\n", std::nullopt, true, nullptr,
       line_refused(2)},
      {"names between bars", "| " + bars(psf_header) + " |\n| " + bars(good_row) + " |\n",
       catalogue_format::fixed_width},
      {"names between bars, no bars at the ends", bars(psf_header) + "\n",
       catalogue_format::fixed_width},
      {"IPAC, a row of types under the names",
       ipac_row(psf_header) + ipac_row("r,r,real,real,float,f,double,d,int,i"),
       catalogue_format::ipac},
      {"IPAC, a row of types abbreviated",
       ipac_row(psf_header) + ipac_row("doub,doubl,flo,fl,rea,lo,integ,in,doub,dou"),
       catalogue_format::ipac},
      {"IPAC's names over a row of types out of line",
       ipac_row(psf_header) + "|" + bars("r,r,real,real,float,f,double,d,int,i") + "|\n",
       catalogue_format::fixed_width},
      {"IPAC, keywords before the names", "\\fixlen = T\n|" + bars(psf_header) + "|\n",
       catalogue_format::ipac},
      {"IPAC, keywords before other names", "\\fixlen = T\n|a|b|\n", catalogue_format::ipac},
      {"VizieR's TSV",
       "#RESOURCE=yCat\n\n" + tabs(psf_header) + "\n" +
           tabs("mag,mag,mag,mag,mag,mag,mag,mag,mag,mag") + "\n" +
           tabs("-----,---,-----,---,-----,---,-----,---,-----,---") + "\n",
       catalogue_format::vizier_tsv},
      {"VizieR's TSV, CR LF", tabs(psf_header) + "\r\nmag\r\n---\r\n",
       catalogue_format::vizier_tsv},
      {"VizieR's TSV cut before its dashes", tabs(psf_header) + "\nmag\n", catalogue_format::tsv,
       false},
      {"an HTML page", "\n  <!DOCTYPE html>\n<html><body>502</body></html>\n", std::nullopt, true,
       nullptr, refused("an HTML page (a web service's error or login page?)")},
      {"an XHTML page", bom + "<?xml version=\"1.0\"?>\n<HTML>\n", std::nullopt, true, nullptr,
       refused("an HTML page (a web service's error or login page?)")},
      {"a JSON answer", "{\"error\": \"timeout\"}\n", std::nullopt, true, nullptr,
       refused("a JSON document")},
      {"a JSON list", " [1, 2]\n", std::nullopt, true, nullptr, refused("a JSON document")},
      {"XML", "<?xml version=\"1.0\"?>\n<rss/>\n", std::nullopt, true, nullptr,
       refused("an XML document that is no VOTable")},
      {"TSV", tabs(psf_header) + "\n" + tabs(good_row) + "\n", catalogue_format::tsv},
      {"TSV after a blank line and a comment", "\n# written by hand\n" + tabs(psf_header) + "\n",
       catalogue_format::tsv},
      {"ECSV", "# %ECSV 1.0\n# ---\n" + psf_header + "\n", catalogue_format::ecsv},
      {"ECSV after a byte-order mark", bom + "# %ECSV 1.0\n# ---\n", catalogue_format::ecsv},
      {"FITS", fits, catalogue_format::fits},
      {"FITS, its head only", fits.substr(0, 2880), catalogue_format::fits, false},
      {"a byte-order mark alone", bom, catalogue_format::fixed},
      {"comment lines alone", "#Table1\n# nothing\n", catalogue_format::fixed},
      {"blank lines alone", "\n \n\t\n", catalogue_format::fixed},
      {"nothing", "", catalogue_format::fixed},
      {"the head ends inside the header row", "#Table1\n" + psf_header.substr(0, 30), std::nullopt,
       false},
      {"the head ends inside a comment", "#Table1\n" + long_comment.substr(0, 65536), std::nullopt,
       false},
      {"the head ends after the comments", "#Table1\n#more\n", std::nullopt, false},
      {"the head ends inside a line of blanks", "#Table1\n   ", std::nullopt, false},
      {"a header row after a long comment", long_comment + psf_header + "\n",
       catalogue_format::csv},
      {"the head ends inside an object's line, past its column 218",
       "# u g r i z\n" + fixed_line(300), catalogue_format::fixed, false},
      {"the head ends inside an object's line, before its column 218",
       "# u g r i z\n" + fixed_line(200), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a reason left by an earlier one cannot pass for this one's. An
    // accepted or undecided head must leave it empty.
    std::string refusal;
    EXPECT_EQ(hueprep::tell_format(c.head, c.whole, c.columns, &refusal), c.format);
    EXPECT_EQ(refusal, c.refusal);
  }
}

// A file in a scratch directory, removed afterwards.
class Detected : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the directory's name over the
    // X's.
    char pattern[] = "/tmp/hueprep-detect-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct reading {
    hueprep::catalogue_outcome outcome;
    hueprep::catalogue_counts counts;
  };
  // Reads `text` saved as `name`, as hueprep reads a file of that name.
  reading read(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // opened for reading. Opening it also empties a file left under the same name by an earlier
    // case.
    std::ofstream(path, std::ios::binary) << text;
    const int fd = hueprep::open_catalogue(path.string());
    // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a
    // value.
    EXPECT_GE(fd, 0);
    hueprep::reading_options options;
    // The reading gets a descriptor, which carries no name, so this option is the one way the name
    // can reach it.
    options.named_fits = hueprep::fits::named_fits(name);
    reading r;
    r.outcome = hueprep::read_catalogue(fd, 0.1f, tables_, r.counts, options);
    ::close(fd);
    return r;
  }

  fs::path dir_;
  hueprep::colour_tables tables_{1000};
};

// The bytes tell, never the name; the head grows as far as the header row
// lies, and no further than a bound.
TEST_F(Detected, ByTheBytesWhateverTheName) {
  const std::array<float, 10> values{20, .03f, 19, .03f, 18.5f, .03f, 18.3f, .03f, 18.2f, .03f};
  const std::string csv = psf_header + "\n" + good_row + "\n" + good_row + "\n";
  std::string comments;
  // 90,000 bytes of comments, so the header row begins beyond the first 64 KiB.
  for (int k = 0; k < 30000; ++k) comments += "#c\n";
  std::string wide_header = psf_header, wide_row = good_row;
  // Name and value are added together, so header and row keep the same number of fields. The loop
  // stops at 66,004 bytes of header, with 6,701 extra columns.
  for (int k = 0; wide_header.size() < 66000; ++k) {
    wide_header += ",extra" + std::to_string(k);
    wide_row += ",0";
  }
  // Longer than the 16 MiB bound and without a line end. The object's line of the same length is
  // read, since its numbers stand near its start.
  const std::string seventeen_mib(17 << 20, 'x');
  struct Case {
    const char* what;
    std::string name, text;
    const char* unit;  // "row" for a table, "line" for fixed-column text
    long read;
    const char* failure = nullptr;  // the reason, when the reading fails
  } cases[] = {
      {"a FITS file named .csv", "table.csv", fits_table({values, values, values}), "row", 3},
      {"a FITS file named .fits", "table.fits", fits_table({values}), "row", 1},
      {"a CSV named .fits", "table.fits", csv, "row", 2},
      {"fixed-column text named .csv", "table.csv", fixed_line() + "\n", "line", 1},
      {"a header row after 30,000 comment lines", "t.csv", comments + csv, "row", 2},
      {"a header row after a comment of 65 KiB", "t.csv",
       "#" + std::string(65 << 10, 'c') + "\n" + csv, "row", 2},
      {"a header row of 66,000 bytes", "t.csv", wide_header + "\n" + wide_row + "\n", "row", 1},
      {"an object's line of 17 MiB", "t.txt", fixed_line(17 << 20), "line", 1},
      {"a first line of 17 MiB that is no object", "t.txt", seventeen_mib, "line", 0,
       "no line in the first 16 MiB tells the format (comments, blank lines or a line that "
       "long before a header row); name it with --format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const reading r = read(c.name, c.text);
    // A failing case is checked by its status and full reason only; its unit and count are not
    // compared.
    if (c.failure != nullptr) {
      EXPECT_EQ(r.outcome.status, hueprep::catalogue_status::read_failed);
      EXPECT_EQ(r.outcome.reason, c.failure);
      continue;
    }
    EXPECT_EQ(r.outcome.status, hueprep::catalogue_status::read) << r.outcome.reason;
    EXPECT_STREQ(r.outcome.unit, c.unit);
    EXPECT_EQ(r.counts.read, c.read);
    // Every row in these cases holds the same good values, so all that are read must also be
    // selected.
    EXPECT_EQ(r.counts.selected, c.read);
  }
}

}  // namespace
}  // namespace detection_test
