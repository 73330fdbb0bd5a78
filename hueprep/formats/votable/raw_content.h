#pragma once
// The bulk of a VOTable -- a STREAM's base64 text, TABLEDATA's rows -- read
// straight from the bytes, past expat, where it has the plain form writers
// give it: expat is handed the text up to the end of the element's start
// tag, and again from the first byte these scanners do not take, so that
// it still checks all the markup around them. What they take is what
// expat would report for the same bytes: text, and the cells of rows.
#include <cstddef>
#include <string_view>
#include <vector>

namespace hueprep::votable {

// How many of the `size` bytes at `text` to hand expat next: up to the end
// of the first start tag of a STREAM or TABLEDATA (any prefix), after
// which a scanner may take over; else all, but for a '<' near the end
// kept back (a tag name may run on into the next bytes). `last`: no bytes
// follow. 0 only when more bytes must be read first.
std::size_t next_cut(const char* text, std::size_t size, bool last);

// Of base64 text at `text`, how many bytes come before the first that is
// markup or an entity ('<', '&'): those expat would report as text.
std::size_t stream_text(const char* text, std::size_t size);

// A row of TABLEDATA in its plain form: blanks, then "<TR>", cells
// "<TD>text</TD>" or "<TD/>" between blanks, then "</TR>", the text of
// printable ASCII but for '<', '&', '>' and ']', with blanks and tabs
// (no line ends, which expat would report in pieces, nor CRs, which it
// turns into line ends).
enum class row_scan { row, more, other };
struct row_cells {
  std::size_t size = 0;                 // the bytes the row takes, the blanks before it included
  std::vector<std::string_view> cells;  // each cell's text, empty for "<TD/>"
};
// Reads the row at `text`: `row`, with its cells in `out`; `more` when the
// bytes end first; `other` when what comes is anything else (the end of the
// TABLEDATA, a comment, attributes), which expat must read.
row_scan scan_row(const char* text, std::size_t size, row_cells& out);

// Where the bytes scanners took leave expat's count of lines and columns:
// kept so that expat's positions can be told as those of the file.
class skipped_lines {
 public:
  // The `size` bytes at `text` were taken where expat stood at `line` and
  // `column` (past the bytes it was handed).
  void skip(const char* text, std::size_t size, unsigned long line, unsigned long column);
  // `size` bytes without a line end were passed over unread, where expat
  // stood at `line` and `column`.
  void pass_over(std::uint64_t size, unsigned long line, unsigned long column) {
    tail_ = this->column(line, column) + static_cast<unsigned long>(size);
    line_ = line;
    column_ = column;
  }
  // The file's line and column of expat's line and column.
  unsigned long line(unsigned long expat_line) const { return expat_line + lines_; }
  unsigned long column(unsigned long expat_line, unsigned long expat_column) const {
    return expat_line == line_ && expat_column >= column_ ? tail_ + (expat_column - column_)
                                                          : expat_column;
  }

 private:
  unsigned long lines_ = 0;  // line ends taken
  // Where expat stood at the last bytes taken, and the file's column there
  // once they were.
  unsigned long line_ = 0, column_ = 0, tail_ = 0;
};

}  // namespace hueprep::votable
