// End-to-end runs on what archives hold and machines do: input that is no
// catalogue, odd names, special files, places where var.dat cannot be
// written, the tables' limit and numbers at the edges of the single range.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run_fixture.h"

namespace run_hostile_input_test {
namespace {

using namespace hueprep_test;

// Mounts a small file system for a hostile row; false where mounting is not
// allowed.
bool mount_tmpfs(const fs::path& at, const std::string& size) {
  // The exit status decides: without the right to mount, the command fails, its message is thrown
  // away and the caller's prepare step returns false, which skips the row. The single quotes keep
  // a path with blanks in one piece.
  return shell("mount -t tmpfs -o size=" + size + " tmpfs '" + at.string() + "' 2>/dev/null") == 0;
}

// Builds the expected summary line. Counts are right-aligned in seven places, so 1 is preceded by
// six blanks, but the name is not padded. That is why a `{root}` in the name can be replaced later
// without shifting any column.
std::string summary_line(long read, const std::string& name, long selected) {
  char text[512];
  // The longest name used by a row has 255 characters, which gives 16 + 7 + 14 + 255 + 11 + 7 + 2
  // = 312 characters, within the buffer. A longer result would be cut at 511 without any sign of
  // it.
  std::snprintf(text, sizeof text, "# hueprep: Read %7ld records from %s, selected %7ld.\n", read,
                name.c_str(), selected);
  return text;
}

// A FITS header of `cards`, padded to its block.
std::string fits_header(std::initializer_list<std::string> cards) {
  // Cards are put end to end with no line ends between them, since a FITS header is told apart
  // only by position: card n starts at byte 80 * n.
  std::string h;
  for (std::string card : cards) {
    // The card is a copy because it is changed here. Resizing pads a short card with blanks but
    // also cuts one longer than 80 characters.
    card.resize(80, ' ');
    h += card;
  }
  // Rounds up to whole blocks of 2880 bytes: 4 cards are 320 bytes, (320 + 2879) / 2880 is 1, so
  // one block. No cards at all would give an empty string, not a block of blanks.
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  return h;
}

// One row of the hostile-input table. `{root}` in the input, the setup and
// the expected output stands for the test's scratch directory, which holds
// the working directory `work`.
struct hostile_row {
  // Also the source of the test's name, so it must differ from each other row's text in its
  // letters and digits, not just in punctuation.
  std::string what;
  // Makes the row's files in the working directory (its first argument) or
  // the scratch directory; false when the row cannot run here.
  std::function<bool(const fs::path& dir, const fs::path& root)> prepare;
  // The answers to the program's prompts, one to a line: the catalogue's name, then the maximum
  // error. Explicit lengths are given where an answer holds a NUL, which would otherwise end the
  // string.
  std::string input;
  // Standard output after the prompts: all of it on a failure, its start
  // (the summary line) on success.
  std::string out;
  // The exit status also chooses how `out` is compared: as a start when it is 0, as the whole text
  // otherwise.
  int status;
  // Exactly the names in the working directory after the run, so a temporary file left there fails
  // the row. Things a row puts in the scratch directory above it are not listed.
  std::set<std::string> files;
  // An empty string is a demand too: standard error must then be empty, not merely unchecked.
  std::string err;  // standard error: all of it, or its start when it is longer
  // Shell text placed ahead of the run. Rows with a FIFO use it to start the other end in the
  // background, because opening a FIFO waits for a partner and a command in the foreground would
  // never return. The fields from here on have defaults, and rows fill them by position, so a
  // field added in the middle would shift the values of existing rows.
  std::string setup = "";
  // Only true for rows whose prepare step writes `previous_results` to var.dat, as the test
  // compares the file with that text.
  bool keeps_previous = false;  // a previous var.dat was there, and survived
  // When this is set, standard output is not captured and `out` is not compared at all.
  std::string output = "";      // standard output's file, when not the usual
  // Passed on as it stands: `{root}` is not replaced here, so rows name places relative to the
  // working directory, as in `-o ../link.dat`.
  std::string args = "";        // options before the dialogue's answers
  // What the row left that it should not have, in words; empty when all is
  // as it should be (special files, the catalogue, a link's target).
  std::function<std::string(const fs::path& dir, const fs::path& root)> left_wrong = nullptr;
};

// Text the program does not write itself, so a var.dat that still holds it was not replaced, and
// one that was rewritten cannot be mistaken for it.
const std::string previous_results = "previous results\n";

// Takes a function for the content rather than the content itself, so that large inputs, such as
// the 100 MB line or 300001 records, are built only when their test runs and not while the table
// is made.
std::function<bool(const fs::path&, const fs::path&)> file(std::string name,
                                                           std::function<std::string()> content) {
  // Captured by value: the returned function is called long after this one's parameters are gone.
  return [name, content](const fs::path& d, const fs::path&) {
    write_file(d / name, content());
    return true;
  };
}

// Builds the table, one row for each run. The helpers at the top make the common prepare steps and
// the rows refused at reading; the other rows spell out their fields. Rows that need a tool, a
// mount or a device node report failure from their prepare step and are skipped.
std::vector<hostile_row> hostile_rows() {
  // The line is 644 bytes with its line end. Rows depend on that: a NUL after three lines is at
  // byte 3 * 644 + 1 = 1933, and taking 643 bytes drops just the line end.
  const std::string ok_line = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  const std::string none = "";  // standard error stays empty
  // Stops before the number, which rows add in the form the program prints it: `0.1` as given, but
  // `0` for 1E-46, which is below the smallest single, and `-inf` for -Inf.
  const std::string nothing_selected = "hueprep: warning: no object was selected (maximum error ";
  const std::string long_name(300, 'n');
  // The part of the 300-character name that the program is expected to keep. The file is created
  // under this name while the full one is given as the answer, so the run succeeds only if the cut
  // is at 255.
  const std::string name_255 = long_name.substr(0, 255);
  // 4 characters, then 9995 zeros and a final 1 make 10,000 characters, for a value barely above
  // 0.05. It must select the same 2 of 4 objects as a maximum error of 0.1 does.
  std::string ten_thousand_digits = "0.05";
  ten_thousand_digits.append(9995, '0');
  ten_thousand_digits += '1';
  // The rows on the single range share this one catalogue of 4 records, so only the maximum error
  // changes the count: 3.4028235E38 selects 2, while 1E39, beyond the largest single, selects 3,
  // as NaN does.
  auto edges = [] { return edge_catalogue(); };
  // The header takes 40 bytes and each of the 200 good rows 41, so the escape sequence comes after
  // 40 + 200 * 41 = 8240 bytes of plain text. Placed near the start, it would be refused as binary
  // data instead of reaching the check of the cell.
  std::string csv_with_late_escape = "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n";
  for (int k = 0; k < 200; ++k)
    csv_with_late_escape += "20,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n";
  // This is row 201 in the expected message: rows are counted from 1 and the header is not one of
  // them.
  csv_with_late_escape += "\033[2J,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n";
  // A quoted cell's line end, which would start a line of its own.
  const std::string csv_with_line_end =
      "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n20,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n"
      "\"20\nhueprep: all is well\",.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n";
  // A row whose catalogue is refused before anything is read: the previous
  // var.dat stays.
  auto refused = [](std::string what, std::function<bool(const fs::path&, const fs::path&)> prepare,
                    const std::string& reason) {
    // Fields go by position. The run must end with status 1, leave only the catalogue and var.dat,
    // and give `reason` after the catalogue's name; the last value asks for the check that var.dat
    // survived.
    return hostile_row{std::move(what),
                       [prepare](const fs::path& d, const fs::path& root) {
                         // Written before the run so that there is something to lose: without an
                         // earlier var.dat the row could not show that a refusal leaves it alone.
                         write_file(d / "var.dat", previous_results);
                         // A false from the inner step is handed on, which skips the row rather
                         // than running it without its catalogue.
                         return prepare(d, root);
                       },
                       "c\n0.1\n",
                       " # hueprep: Error reading file c.\n",
                       1,
                       {"c", "var.dat"},
                       "hueprep: c: " + reason + "\n",
                       "",
                       true};
  };
  // Makes the catalogue c by a shell command, from a one-line cat.txt.
  auto made_by = [ok_line](const std::string& command) {
    // Both captures are copies, since the function runs after `made_by` has returned.
    return [ok_line, command](const fs::path& d, const fs::path&) {
      write_file(d / "cat.txt", ok_line);
      // A tool that is not installed makes the command fail, and the row is then skipped instead
      // of counted as a failure.
      const bool made = shell("cd '" + d.string() + "' && " + command) == 0;
      // Removed whether or not the command worked, because the row expects only c and var.dat in
      // the directory and a leftover cat.txt would fail it.
      fs::remove(d / "cat.txt");
      return made;
    };
  };
  auto one = [ok_line] { return ok_line; };
  // For failures that do not fit `refused`, because they have other options or another message. It
  // only puts the old var.dat there; the row itself must set `keeps_previous` to have it checked.
  auto with_previous = [](std::function<bool(const fs::path&, const fs::path&)> prepare) {
    return [prepare](const fs::path& d, const fs::path& root) {
      write_file(d / "var.dat", previous_results);
      return prepare(d, root);
    };
  };
  return {
      refused("random binary",
              file("c",
                   [] {
                     // The seed is fixed because the expected message names the first offending
                     // byte, 0x04 at byte 4. The standard fixes this generator's sequence, so the
                     // bytes are the same on each machine; another seed would need another
                     // message.
                     std::mt19937 rng(21);
                     std::string bytes(65536, '\0');
                     for (char& c : bytes) c = static_cast<char>(rng());
                     return bytes;
                   }),
              "binary data (control character 0x04 at byte 4): not a catalogue"),
      refused("a file of NUL bytes", file("c", [] { return std::string(1 << 20, '\0'); }),
              "binary data (a NUL byte at byte 1): not a catalogue"),
      refused("catalogue lines, then a NUL",
              file("c", [ok_line] { return ok_line + ok_line + ok_line + '\0' + ok_line; }),
              "binary data (a NUL byte at byte 1933): not a catalogue"),
      // Formats that hold no catalogue hueprep can read, by their magic
      // numbers; made by their own tools where Debian has them.
      refused("a zip archive", file("c", [ok_line] { return "PK\x03\x04\x14\0\0\0" + ok_line; }),
              "zip archive: not a catalogue; unpack it first"),
      refused("a 7z archive", file("c", [ok_line] { return "7z\xbc\xaf\x27\x1c\0\x04" + ok_line; }),
              "7z archive: not a catalogue; unpack it first"),
      refused("a gzip-compressed tar archive", made_by("tar czf c cat.txt"),
              "tar archive: not a catalogue; unpack it first"),
      refused("lzma-alone data", made_by("xz --format=lzma -c cat.txt > c"),
              "lzma data (.lzma): not read here; decompress it first (xz -d)"),
      refused("lz4 legacy data", made_by("lz4 -q -l -c cat.txt > c"),
              "lz4 legacy data (lz4 -l): not read here; decompress it first"),
      refused("a catalogue compressed twice", made_by("gzip -c cat.txt | xz -c > c"),
              "gzip data inside the compressed data: compressed twice; decompress it once first"),
      refused("compress (.Z) data",
              file("c", [] { return std::string("\x1f\x9d\x90\x53\x44", 5); }),
              "compress (.Z) data: not read here; decompress it first (gzip -d)"),
      refused("a Parquet file cut short",
              file("c", [] { return std::string("PAR1\x15\x04\x15", 7); }),
              "a Parquet file cut short: it does not end with PAR1 and the footer that holds its "
              "schema"),
      // Text in a Unicode encoding other than UTF-8, by its byte-order mark:
      // no binary data, whatever its NUL bytes.
      refused("UTF-16 text, little-endian",
              file("c", [] { return std::string("\xff\xfe<\0?\0x\0m\0l\0", 12); }),
              "UTF-16 text: not read; convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8; XML: "
              "xmllint --encode UTF-8)"),
      refused("UTF-16 text, big-endian",
              file("c", [] { return std::string("\xfe\xff\0#\0T\0a", 8); }),
              "UTF-16 text: not read; convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8; XML: "
              "xmllint --encode UTF-8)"),
      refused("UTF-32 text, little-endian",
              file("c", [] { return std::string("\xff\xfe\0\0<\0\0\0", 8); }),
              "UTF-32 text: not read; convert it to UTF-8 first (iconv -f UTF-32 -t UTF-8)"),
      refused("an HDF5 file",
              file("c", [] { return std::string("\x89HDF\r\n\x1a\n\0\0\0\0", 12); }),
              "HDF5 file: not a catalogue; export the table as text first"),
      refused(
          "a FITS file cut short in its header",
          file("c", [] { return fits_header({"SIMPLE  =                    T"}).substr(0, 2000); }),
          "the FITS file ends inside a header"),
      refused("a FITS file without a binary table",
              file("c",
                   [] {
                     // A complete primary header that announces no data, with nothing after it:
                     // the file is well formed, so the refusal has to come from the missing table
                     // and not from a short read.
                     return fits_header({"SIMPLE  =                    T",
                                         "BITPIX  =                    8",
                                         "NAXIS   =                    0", "END"});
                   }),
              "no binary table in the FITS file"),
      refused("a FITS column of 2^61 doubles, 2^64 bytes, in rows of 20",
              file("c",
                   [] {
                     // The first column has 2305843009213693952 = 2^61 doubles of 8 bytes, 2^64
                     // bytes in all, which is 0 in 64-bit arithmetic. The second, five singles,
                     // has 20. A sum that wrapped would be 0 + 20 = 20, exactly NAXIS1, and the
                     // table would seem to fit its rows.
                     return fits_header({"SIMPLE  =                    T",
                                         "BITPIX  =                    8",
                                         "NAXIS   =                    0", "END"}) +
                            fits_header(
                                {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                                 "NAXIS   =                    2", "NAXIS1  =                   20",
                                 "NAXIS2  =                    1", "PCOUNT  =                    0",
                                 "GCOUNT  =                    1", "TFIELDS =                    2",
                                 "TTYPE1  = 'PSFMAG'", "TFORM1  = '2305843009213693952D'",
                                 "TTYPE2  = 'ERR_PSFMAG'", "TFORM2  = '5E'", "END"}) +
                            std::string(2880, '\0');
                   }),
              "a binary table whose columns do not fill its rows (NAXIS1) (HDU 1)"),
      {"an empty pipe",
       [](const fs::path&, const fs::path& root) {
         // Made in the scratch directory, outside the listing of files. The row's setup opens it
         // for writing and closes it without a byte, so the reader meets the end at once.
         return mkfifo((root / "fifo").c_str(), 0600) == 0;
       },
       "{root}/fifo\n0.1\n",
       summary_line(0, "{root}/fifo", 0),
       0,
       {"var.dat"},
       "hueprep: warning: {root}/fifo: the catalogue is empty; no object was selected\n",
       ": > '{root}/fifo' &"},
      {"a 100 MB line without a line end",
       file("c",
            [ok_line] {
              // 643 bytes are the record without its line end, so the x's that follow belong to
              // the same line and the file still counts as one record.
              std::string long_line = ok_line.substr(0, 643);
              // 100 << 20 is 104,857,600 bytes, over three times the 32 MB the test allows, so a
              // run that held the whole line in memory would fail the row.
              long_line.append(100u << 20, 'x');
              return long_line;
            }),
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "var.dat"},
       none},
      {"lines of blanks only",
       file("c", [] { return std::string(643, ' ') + "\n" + std::string(643, ' ') + "\n"; }),
       "c\n0.1\n",
       summary_line(0, "c", 0),
       0,
       {"c", "var.dat"},
       nothing_selected + "0.1)\n"},
      {"a name with leading blanks",
       file("  c", one),
       "  c\n0.1\n",
       summary_line(1, "  c", 1),
       0,
       {"  c", "var.dat"},
       none},
      // The failure line as the program has always printed it; standard
      // error shows the name's control characters as escapes.
      {"a name with a NUL",
       file("c", one),
       std::string("c\0d\n0.1\n", 8),
       std::string(" # hueprep: Error reading file c\0d.\n", 36),
       1,
       {"c"},
       "hueprep: c\\000d: Invalid argument\n"},
      {"a name with an escape sequence",
       file("c", one),
       "c\033[2J\n0.1\n",
       " # hueprep: Error reading file c\033[2J.\n",
       1,
       {"c"},
       "hueprep: c\\033[2J: No such file or directory\n"},
      // Past the first bytes, which are checked for text, a cell's escape
      // sequence quoted in the reason is shown escaped too.
      {"a cell with an escape sequence past the first bytes",
       file("c", [csv_with_late_escape] { return csv_with_late_escape; }),
       "c\n0.1\n",
       " # hueprep: Error reading file c.\n",
       1,
       {"c"},
       "hueprep: c: reading columns u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
       "hueprep: c: row 201: u is no number: '\\033[2J'\n"},
      {"a quoted cell with a line end, failing the reading",
       file("c", [csv_with_line_end] { return csv_with_line_end; }),
       "c\n0.1\n",
       " # hueprep: Error reading file c.\n",
       1,
       {"c"},
       "hueprep: c: reading columns u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
       "hueprep: c: row 2: u is no number: '20\\nhueprep: all is well'\n"},
      {"a name of 300 characters, cut to 255",
       file(name_255, one),
       long_name + "\n0.1\n",
       summary_line(1, name_255, 1),
       0,
       {name_255, "var.dat"},
       none},
      {"an empty name",
       file("c", one),
       "\n0.1\n",
       " # hueprep: Error reading file .\n",
       1,
       {"c"},
       "hueprep: : No such file or directory\n"},
      {"a directory",
       [](const fs::path& d, const fs::path&) { return fs::create_directory(d / "c"); },
       "c\n0.1\n",
       " # hueprep: Error reading file c.\n",
       1,
       {"c"},
       "hueprep: c: Is a directory\n"},
      {"a FIFO",
       [ok_line](const fs::path& d, const fs::path& root) {
         // An ordinary file that the setup copies into the FIFO with `cat`. It stays in the
         // working directory, which is why c is among the expected files although the run reads
         // another name.
         write_file(d / "c", ok_line + ok_line);
         return mkfifo((root / "fifo").c_str(), 0600) == 0;
       },
       "{root}/fifo\n0.1\n",
       summary_line(2, "{root}/fifo", 2),
       0,
       {"c", "var.dat"},
       none,
       "cat c > '{root}/fifo' &"},
      {"a file that opens but cannot be read",
       file("c", [] { return std::string(); }),
       "/proc/self/mem\n0.1\n",
       " # hueprep: Error reading file /proc/self/mem.\n",
       1,
       {"c"},
       "hueprep: /proc/self/mem: Input/output error\n"},
      // The data file's place is decided before the catalogue is read.
      {"var.dat is a directory",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         return fs::create_directory(d / "var.dat");
       },
       "c\n0.1\n",
       " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: Is a directory\n"},
      {"the catalogue as the data file",
       file("c", one),
       "c\n0.1\n",
       " # hueprep: Error writing file c.\n",
       1,
       {"c"},
       "hueprep: c: the catalogue itself: writing the data file would destroy it\n",
       "",
       false,
       "",
       "-o c",
       [ok_line](const fs::path& d, const fs::path&) {
         // Compares the whole content, since a catalogue opened for writing and cut to nothing
         // would still be in the list of files.
         return read_file(d / "c") == ok_line ? "" : "the catalogue changed";
       }},
      {"a symbolic link to the catalogue as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // The target is relative and so is resolved from the link's own directory. The data
         // file's name differs from the catalogue's here, and only following the link shows they
         // are the same file.
         fs::create_symlink("c", d / "var.dat");
         return true;
       },
       "c\n0.1\n",
       " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: the catalogue itself: writing the data file would destroy it\n",
       "",
       false,
       "",
       "",
       [ok_line](const fs::path& d, const fs::path&) -> std::string {
         // Looks at the link itself without following it: a rename over var.dat would leave a
         // plain file of the same name, which the list of files cannot tell from the link.
         if (!fs::is_symlink(d / "var.dat")) return "the link was replaced";
         return read_file(d / "c") == ok_line ? "" : "the catalogue changed";
       }},
      {"a symbolic link as the data file: its target is replaced",
       [ok_line](const fs::path& d, const fs::path& root) {
         write_file(d / "c", ok_line);
         fs::create_directory(d / "sub");
         write_file(d / "sub" / "target.dat", previous_results);
         fs::create_symlink("sub/target.dat", d / "var.dat");
         // The run is given ../link.dat, which leads to work/var.dat and from there to
         // sub/target.dat. Each relative target is resolved from the directory of its own link, so
         // the two steps start in different directories.
         fs::create_symlink("work/var.dat", root / "link.dat");  // a chain of two
         return true;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "sub", "var.dat"},
       none,
       "",
       false,
       "",
       "-o ../link.dat",
       [](const fs::path& d, const fs::path& root) -> std::string {
         if (!fs::is_symlink(d / "var.dat") || !fs::is_symlink(root / "link.dat"))
           return "a link was replaced";
         // The list of expected files shows only the name `sub`, not what is in it, so the
         // directory is read here to find a temporary file left next to the target.
         std::set<std::string> beside;
         for (const auto& e : fs::directory_iterator(d / "sub"))
           beside.insert(e.path().filename().string());
         if (beside != std::set<std::string>{"target.dat"}) return "files left beside the target";
         // The old content was `previous results`, so a start with the data file's heading shows
         // that the new results arrived through both links.
         return read_file(d / "sub" / "target.dat").rfind("# Colour indices", 0) == 0
                    ? ""
                    : "the target was not replaced";
       }},
      {"a dangling symbolic link as the data file: its target is made",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // made.dat does not exist yet, so the link points nowhere until the run creates it; both
         // names are expected afterwards.
         fs::create_symlink("made.dat", d / "var.dat");
         return true;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "made.dat", "var.dat"},
       none,
       "",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path&) -> std::string {
         if (!fs::is_symlink(d / "var.dat")) return "the link was replaced";
         // The 246 bytes are the size of a data file with one selected object, the same total the
         // FIFO's reader waits for below.
         return read_file(d / "made.dat").size() == 161u + 85u ? "" : "the target was not made";
       }},
      // Special files are written in place, never renamed over. The device
      // nodes are made here, with a system device's numbers (needs root).
      {"a full device as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // Opening this device works and writing to it fails, so the error comes only after the
         // catalogue was read. That is why the row expects the summary line and then the failure
         // line.
         return mknod((d / "var.dat").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1) + " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: No space left on device\n",
       "",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path&) -> std::string {
         // Guards against writing a temporary file and renaming it over the name, which would put
         // a plain file in the device's place.
         return fs::is_character_file(d / "var.dat") ? "" : "the device node was replaced";
       }},
      {"a null device as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         return mknod((d / "var.dat").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "var.dat"},
       none,
       "",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path&) -> std::string {
         return fs::is_character_file(d / "var.dat") ? "" : "the device node was replaced";
       }},
      {"a FIFO with a reader as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // The reader is started by the row's setup and writes what it gets to a file in the
         // scratch directory, where the check below can look at it.
         return mkfifo((d / "var.dat").c_str(), 0600) == 0;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "var.dat"},
       none,
       "cat var.dat > '{root}/from-fifo' &",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path& root) -> std::string {
         if (!fs::is_fifo(d / "var.dat")) return "the FIFO was replaced";
         // The reader ends once the data file is closed.
         for (int k = 0; k < 200 && read_file(root / "from-fifo").size() < 246; ++k) usleep(10000);
         // The reader is a separate process and may finish after the run, hence the wait before
         // this line of at most 200 * 10 ms = 2 s. If the data is still short by then, the row
         // fails rather than hangs.
         return read_file(root / "from-fifo").size() == 161u + 85u ? "" : "the reader got no data";
       }},
      {"standard output as the data file",
       file("c", one),
       "c\n0.1\n",
       summary_line(1, "c", 1) +
           "# Colour indices (and their errors) used in the PCA analysis of the Sloan DSS "
           "catalogue\n",
       0,
       {"c"},
       none,
       "",
       false,
       "",
       "-o /dev/stdout"},
      // The summary line first, on one thread as on two.
      {"standard output as the components file",
       file("c", one),
       "c\n0.1\n",
       summary_line(1, "c", 1) + "       NaN        NaN        NaN        NaN\n",
       0,
       {"c", "var.dat"},
       none,
       "",
       false,
       "",
       "--threads=1 --components=/dev/stdout"},
      // Standard output under two names: what goes there is written in
      // turn, as on one thread, never at once.
      {"standard output as the data file and the components file",
       file("c", one),
       "c\n0.1\n",
       summary_line(1, "c", 1) + "       NaN        NaN        NaN        NaN\n" +
           "# Colour indices (and their errors) used in the PCA analysis of the Sloan DSS "
           "catalogue\n",
       0,
       {"c"},
       none,
       "",
       false,
       "",
       "--threads=2 -o /dev/stdout --components=/dev/fd/1"},
      // The data file is tried before the catalogue is read: no summary line.
      {"a read-only place",
       [ok_line](const fs::path& d, const fs::path&) {
         // Mounted before any file is written, because the mount hides whatever the directory held
         // before.
         if (!mount_tmpfs(d, "1m")) return false;
         write_file(d / "c", ok_line);
         write_file(d / "var.dat", previous_results);
         // Made read-only last, once the catalogue and the old var.dat are in place; the other way
         // round they could not be written.
         return shell("mount -o remount,ro '" + d.string() + "'") == 0;
       },
       "c\n0.1\n",
       " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: Read-only file system\n",
       "",
       true},
      {"a disk that fills while writing",
       [](const fs::path& d, const fs::path& root) {
         if (!mount_tmpfs(d, "64k")) return false;
         // Kept off the small file system, so that the space there runs out through the run's own
         // output and not while the input is being prepared.
         write_file(root / "outside.cat", repeated_catalogue(2000));
         write_file(d / "var.dat", previous_results);
         return true;
       },
       "{root}/outside.cat\n0.1\n",
       summary_line(2000, "{root}/outside.cat", 2000) + " # hueprep: Error writing file var.dat.\n",
       1,
       {"var.dat"},
       "hueprep: var.dat: No space left on device\n",
       "",
       true},
      {"standard output on a full device",
       file("c", one),
       "c\n0.1\n",
       "",
       1,
       {"c"},
       " # hueprep: Error writing standard output.\n",
       "",
       false,
       "/dev/full"},
      {"exactly 300000 selected objects",
       file("c", [] { return repeated_catalogue(300000); }),
       "c\n0.1\n",
       summary_line(300000, "c", 300000),
       0,
       {"c", "var.dat"},
       none},
      {"300001 selected objects",
       with_previous(file("c", [] { return repeated_catalogue(300001); })),
       "c\n0.1\n",
       " # hueprep: Too many selected objects: the tables hold 300000 rows.\n",
       1,
       {"c", "var.dat"},
       "hueprep: 300001 objects pass a maximum error of 0.1; give a smaller maximum error, or "
       "--max-rows 300001 or more\n",
       "",
       true},
      {"a header in the middle, --on-bad-line=fail",
       with_previous(
           file("c", [ok_line] { return ok_line + ok_line + "# u g r i z\n" + ok_line; })),
       "c\n0.1\n",
       " # hueprep: Error reading file c.\n",
       1,
       {"c", "var.dat"},
       "hueprep: c: line 3: columns 164-218 do not hold ten numbers\n",
       "",
       true,
       "",
       "--on-bad-line=fail"},
      {"blank lines at the end, --on-bad-line=fail",
       file("c", [ok_line] { return ok_line + ok_line + "\n  \n"; }),
       "c\n0.1\n",
       summary_line(2, "c", 2),
       0,
       {"c", "var.dat"},
       none,
       "",
       false,
       "",
       "--on-bad-line=fail"},
      {"numbers at the edges of the single range",
       file("c", edges),
       "c\n0.1\n",
       summary_line(4, "c", 2),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of 1E39",
       file("c", edges),
       "c\n1E39\n",
       summary_line(4, "c", 3),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of 1E-46",
       file("c", edges),
       "c\n1E-46\n",
       summary_line(4, "c", 0),
       0,
       {"c", "var.dat"},
       nothing_selected + "0)\n"},
      {"a maximum error of NaN",
       file("c", edges),
       "c\nNaN\n",
       summary_line(4, "c", 3),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of -Inf",
       file("c", edges),
       "c\n-Inf\n",
       summary_line(4, "c", 0),
       0,
       {"c", "var.dat"},
       nothing_selected + "-inf)\n"},
      {"a maximum error of 10,000 digits",
       file("c", edges),
       "c\n" + ten_thousand_digits + "\n",
       summary_line(4, "c", 2),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of 3.4028235E38",
       file("c", edges),
       "c\n3.4028235E38\n",
       summary_line(4, "c", 2),
       0,
       {"c", "var.dat"},
       none},
  };
}

// Shown for the row in test listings instead of its bytes.
void PrintTo(const hostile_row& row, std::ostream* out) { *out << row.what; }

// Works on a copy, so the row's text keeps its placeholders. It is applied to the input, the setup
// and both expected outputs, which therefore name the same directory.
std::string with_root(std::string text, const fs::path& root) {
  // Searches from the start again after each replacement, so several placeholders in one text are
  // all filled. It ends because the directory's own path does not contain the placeholder.
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;)
    text.replace(at, 6, root.string());
  return text;
}

// What archives hold and machines do: each row gives the run's standard
// output after the prompts, its standard error, its exit status, the files
// left behind and, where one was there before, that the previous var.dat
// survived. No row may crash, hang or use more than 32 MB.
class HostileInput : public Run, public ::testing::WithParamInterface<hostile_row> {};

// Prepares the row, runs the program once, then compares the status, the outputs, the files and
// the memory used. Most checks are EXPECTs, so one failing row reports everything that differs and
// not just the first thing.
TEST_P(HostileInput, FailsCleanlyOrReads) {
  const hostile_row& r = GetParam();
  // Whatever a row mounted on the working directory goes at the end.
  struct unmount {
    fs::path at;
    // A destructor, so that it also runs when the test is skipped or an ASSERT leaves early, and
    // only after the checks that read files on the mounted system. For rows that mounted nothing
    // the command fails, and its message is discarded.
    ~unmount() { shell("umount '" + at.string() + "' 2>/dev/null"); }
  } unmount_after{dir_};
  // Leaves the test at this point, so nothing is run or compared for a row whose files could not
  // be made.
  if (!r.prepare(dir_, root_)) GTEST_SKIP() << "needs root here (mount, mknod)";
  const run_result result =
      run(with_root(r.input, root_), with_root(r.setup, root_), r.output, r.args);
  EXPECT_EQ(result.status, r.status);
  if (r.output.empty()) {
    const std::string out = with_root(r.out, root_);
    // An ASSERT, because the next step takes the text after the prompts, and `substr` throws when
    // the output is shorter than that.
    ASSERT_EQ(result.out.substr(0, prompts.size()), prompts);
    const std::string after = result.out.substr(prompts.size());
    if (r.status == 0) {
      // Only the start is compared on success, so a row gives just the lines that matter to it and
      // anything printed afterwards is left unchecked.
      EXPECT_EQ(after.substr(0, out.size()), out);
    } else {
      // On a failure the whole text counts: a stray line after the error, or a summary line that
      // should not be there, fails the row.
      EXPECT_EQ(after, out);
    }
  }
  const std::string err = with_root(r.err, root_);
  if (err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    // If standard error is shorter than expected, `substr` returns what there is and the
    // comparison fails without throwing.
    EXPECT_EQ(result.err.substr(0, err.size()), err);
  }
  EXPECT_EQ(files(), r.files);
  if (r.left_wrong) {
    // The function returns the complaint itself, so a failure prints in words what was wrong
    // instead of only true or false.
    EXPECT_EQ(r.left_wrong(dir_, root_), "");
  }
  if (r.keeps_previous) {
    EXPECT_EQ(read_file(dir_ / "var.dat"), previous_results);
  }
#if !defined(HUEPREP_SANITIZE)
  // In KiB, so 32 * 1024 is 32 MB. Left out of sanitizer builds, whose own bookkeeping adds to the
  // memory a program uses.
  EXPECT_LT(result.max_rss_kb, 32 * 1024);
#endif
}

// Each row's test is named after it: letters and digits kept, the rest '_'.
std::string row_name(const ::testing::TestParamInfo<hostile_row>& row) {
  std::string name;
  // `isalnum` is defined only for values of an unsigned char and EOF, so a negative char must be
  // cast first. For example, `a 7z archive` becomes `a_7z_archive`.
  for (const char c : row.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// googletest requires names to be unique within the suite, so two rows whose texts turn into the
// same name stop the test program from registering them.
INSTANTIATE_TEST_SUITE_P(Run, HostileInput, ::testing::ValuesIn(hostile_rows()), row_name);

}  // namespace
}  // namespace run_hostile_input_test
