// The selection fed as the catalogue readers feed it, in each bad-line mode:
// objects, lines that cannot be read and runs of blank lines at the start,
// in the middle and at the end, with the counts, the outcome and the rows
// stored -- read whole, and cut into parts at every place, each part read
// on its own and the parts joined.
#include "hueprep/select/selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/select/joined_selection.h"

namespace selection_test {
namespace {

using namespace hueprep;

constexpr auto stop = bad_line_mode::stop;
constexpr auto skip = bad_line_mode::skip;
constexpr auto fail = bad_line_mode::fail;
constexpr auto was_read = catalogue_status::read;
constexpr auto failed = catalogue_status::bad_line;
constexpr auto too_many = catalogue_status::too_many;

constexpr const char* blank_reason = "a blank line";
constexpr const char* bad_reason = "no ten numbers";

// Feeds `lines`, one character a line numbered from 1, as the readers do: a
// blank line waits, and the next line that is not blank settles the blank
// lines before it. '1' to '9': an object that passes, whose g error, and so
// its u-g error, is that many sixteenths; 'x': an object counted and not
// selected (u of 99); '_': a blank line; 'b': a line that cannot be read.
void feed(selection& s, std::string_view lines) {
  std::int64_t number = 0;  // numbers count from the part's start
  for (const char c : lines) {
    ++number;
    if (c == '_') {
      s.blank(number);
      continue;
    }
    if (s.blanks_waiting() && !s.settle_blanks(blank_reason)) break;
    if (c == 'b') {
      if (!s.bad(number, bad_reason)) break;
      continue;
    }
    float record[10] = {20.0f, 0.0f, 19.0f, 0.0f, 18.5f, 0.0f, 18.3f, 0.0f, 18.2f, 0.0f};
    if (c == 'x')
      record[0] = 99.0f;
    else
      record[3] = static_cast<float>(c - '0') / 16;
    s.add(record);
  }
}

// Reads `lines` as a part of its own into `part`.
void read_part(std::string_view lines, bad_line_mode mode, part_result& part) {
  part.on_bad_line = mode;
  selection s(1.0f, mode, part.rows, part.counts, part.outcome);
  feed(s, lines);
  part.take_ends(s);
  part.units = static_cast<std::int64_t>(lines.size());
}

struct joined_reading {
  catalogue_counts counts;
  catalogue_outcome outcome;
};

// Reads `lines` cut before each of `cuts` (ascending), and joins the parts.
joined_reading read_in_parts(std::string_view lines, bad_line_mode mode, colour_tables& tables,
                             const std::vector<std::size_t>& cuts) {
  joined_reading r;
  const std::vector<std::string> names(1, "catalogue");
  joined_selection joined(tables, r.counts, r.outcome, nullptr, names);
  std::size_t from = 0;
  std::int64_t before = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : lines.size();
    part_result part(tables.rows);
    read_part(lines.substr(from, to - from), mode, part);
    joined.join(part, 0, before);
    before += part.units;
    from = to;
  }
  joined.finish();
  return r;
}

TEST(Selection, BlankAndBadLinesInEachMode) {
  struct Case {
    const char* lines;
    bad_line_mode mode;
    std::int64_t read, selected;
    catalogue_status status;
    bool stopped_early;
    std::int64_t bad_lines, first_bad_line;
    const char* first_reason;  // empty when no line was bad
    const char* stored;        // the objects in the tables' rows, in order
    std::int64_t rows = 100;   // the tables' rows
  } cases[] = {
      // Blank lines at the start, then objects.
      {"__1x2", stop, 0, 0, was_read, true, 2, 1, blank_reason, ""},
      {"__1x2", skip, 3, 2, was_read, false, 2, 1, blank_reason, "12"},
      {"__1x2", fail, 0, 0, failed, false, 2, 1, blank_reason, ""},
      // Blank lines at the start, then a bad line.
      {"__b1x2", stop, 0, 0, was_read, true, 2, 1, blank_reason, ""},
      {"__b1x2", skip, 3, 2, was_read, false, 3, 1, blank_reason, "12"},
      {"__b1x2", fail, 0, 0, failed, false, 2, 1, blank_reason, ""},
      // Blank lines in the middle, then objects.
      {"1x__2", stop, 2, 1, was_read, true, 2, 3, blank_reason, "1"},
      {"1x__2", skip, 3, 2, was_read, false, 2, 3, blank_reason, "12"},
      {"1x__2", fail, 2, 1, failed, false, 2, 3, blank_reason, "1"},
      // Blank lines in the middle, then a bad line.
      {"1x__b2", stop, 2, 1, was_read, true, 2, 3, blank_reason, "1"},
      {"1x__b2", skip, 3, 2, was_read, false, 3, 3, blank_reason, "12"},
      {"1x__b2", fail, 2, 1, failed, false, 2, 3, blank_reason, "1"},
      // Blank lines at the end are no bad lines.
      {"1x2__", stop, 3, 2, was_read, false, 0, 0, "", "12"},
      {"1x2__", skip, 3, 2, was_read, false, 0, 0, "", "12"},
      {"1x2__", fail, 3, 2, was_read, false, 0, 0, "", "12"},
      // Blank lines, then a bad line that ends the catalogue.
      {"1x2__b", stop, 3, 2, was_read, true, 2, 4, blank_reason, "12"},
      {"1x2__b", skip, 3, 2, was_read, false, 3, 4, blank_reason, "12"},
      {"1x2__b", fail, 3, 2, failed, false, 2, 4, blank_reason, "12"},
      // Nothing but blank lines.
      {"___", stop, 0, 0, was_read, false, 0, 0, "", ""},
      {"___", skip, 0, 0, was_read, false, 0, 0, "", ""},
      {"___", fail, 0, 0, was_read, false, 0, 0, "", ""},
      // A bad line, then blank lines in the middle: the bad line is the first.
      {"1b__2", stop, 1, 1, was_read, true, 1, 2, bad_reason, "1"},
      {"1b__2", skip, 2, 2, was_read, false, 3, 2, bad_reason, "12"},
      {"1b__2", fail, 1, 1, failed, false, 1, 2, bad_reason, "1"},
      // Blank lines in the middle and at the end: only the first run counts.
      {"1_2__", stop, 1, 1, was_read, true, 1, 2, blank_reason, "1"},
      {"1_2__", skip, 2, 2, was_read, false, 1, 2, blank_reason, "12"},
      {"1_2__", fail, 1, 1, failed, false, 1, 2, blank_reason, "1"},
      // A bad line at the end, no blank lines.
      {"12b", stop, 2, 2, was_read, true, 1, 3, bad_reason, "12"},
      {"12b", skip, 2, 2, was_read, false, 1, 3, bad_reason, "12"},
      {"12b", fail, 2, 2, failed, false, 1, 3, bad_reason, "12"},
      // As many objects selected as the tables hold, and more: all counted,
      // the first ones stored; a failed reading stays a failure.
      {"1x2", stop, 3, 2, was_read, false, 0, 0, "", "12", 2},
      {"123", stop, 3, 3, too_many, false, 0, 0, "", "12", 2},
      {"1__23", skip, 3, 3, too_many, false, 2, 2, blank_reason, "12", 2},
      {"1__23", stop, 1, 1, was_read, true, 2, 2, blank_reason, "1", 2},
      {"12b3", fail, 2, 2, failed, false, 1, 3, bad_reason, "1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lines) + (c.mode == stop   ? ", stop"
                                         : c.mode == skip ? ", skip"
                                                          : ", fail"));
    // Whole, and cut once and twice at every place.
    const std::string_view lines = c.lines;
    std::vector<std::vector<std::size_t>> cuttings{{}};
    for (std::size_t a = 0; a <= lines.size(); ++a) {
      cuttings.push_back({a});
      for (std::size_t b = a; b <= lines.size(); ++b) cuttings.push_back({a, b});
    }
    for (const auto& cuts : cuttings) {
      SCOPED_TRACE(::testing::PrintToString(cuts));
      colour_tables tables(c.rows);
      ASSERT_TRUE(tables.reserved());
      const joined_reading r = read_in_parts(lines, c.mode, tables, cuts);
      EXPECT_EQ(r.counts.read, c.read);
      EXPECT_EQ(r.counts.selected, c.selected);
      EXPECT_EQ(r.outcome.status, c.status);
      EXPECT_EQ(r.outcome.stopped_early, c.stopped_early);
      EXPECT_EQ(r.outcome.bad_lines, c.bad_lines);
      EXPECT_EQ(r.outcome.first_bad_line, c.first_bad_line);
      EXPECT_EQ(r.outcome.bad_line_reason, c.first_reason);
      // Each stored row's u-g error tells its object.
      const std::string stored = c.stored;
      ASSERT_LE(static_cast<std::int64_t>(stored.size()), c.rows);
      for (std::size_t k = 0; k < stored.size(); ++k)
        EXPECT_EQ(tables.errors[k][0], static_cast<float>(stored[k] - '0') / 16) << "row " << k;
    }
  }
}

}  // namespace
}  // namespace selection_test
