// The place of a shared reading carried as bytes: every field comes back as
// it was, and bytes cut short or run on are refused.
#include "hueprep/select/place_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace place_bytes_test {
namespace {

using hueprep::survey_place;

// Many values are picked to show a field carried too narrowly or cut at a zero byte. The larger
// counts need more than 32 bits, and one notice has an empty text, which must come back as an
// entry of its own.
survey_place every_field_set() {
  survey_place p;
  p.counts = {123456789012, 98765};
  auto& o = p.outcome;
  o.status = hueprep::catalogue_status::bad_line;
  o.stopped_early = true;
  o.bad_lines = 17;
  // Above 2^31 - 1 = 2147483647 yet below 2^32, so a signed 32-bit carrier would turn it negative.
  o.first_bad_line = 4000000000;
  o.unit = "row";
  o.bad_line_reason = "field 3 is no number";
  o.mode_by_default = true;
  // The explicit length keeps the zero byte and the b after it; without it the string would end at
  // "a".
  o.reason = std::string("a\0b", 3);
  o.empty = true;
  o.notice = "zero bytes after the end of the gzip data, ignored";
  o.catalogue = 3385;
  o.catalogues_with_bad_lines = 2;
  o.empty_catalogues = {1, 7, 3000};
  o.notices = {{2, "one"}, {9, ""}};
  p.join.stored = 299999;
  p.join.ended = true;
  p.join.any_bad = true;
  p.join.last_bad_catalogue = 12;
  p.join.waiting = {5, 77, 13, hueprep::bad_line_mode::skip, true, "line"};
  p.units_before = 1LL << 40;
  p.last = 0xFFFFFFFFFFFF;
  return p;
}

// A default place goes through as well as the filled one, so that empty and unset fields are also
// carried.
TEST(PlaceBytes, EveryFieldComesBack) {
  for (const survey_place& sent : {survey_place{}, every_field_set()}) {
    survey_place got;
    // Reading must replace the list, not add to it: a notice left over from before would make the
    // comparison of notices fail.
    got.outcome.notices = {{1, "stale"}};
    ASSERT_TRUE(hueprep::place_from_bytes(hueprep::place_bytes(sent), got));
    const auto &o = got.outcome, &e = sent.outcome;
    EXPECT_EQ(got.counts.read, sent.counts.read);
    EXPECT_EQ(got.counts.selected, sent.counts.selected);
    EXPECT_EQ(o.status, e.status);
    EXPECT_EQ(o.stopped_early, e.stopped_early);
    EXPECT_EQ(o.bad_lines, e.bad_lines);
    EXPECT_EQ(o.first_bad_line, e.first_bad_line);
    // The unit is compared by its text, since the pointer that comes back need not be the one
    // sent.
    EXPECT_STREQ(o.unit, e.unit);
    EXPECT_EQ(o.bad_line_reason, e.bad_line_reason);
    EXPECT_EQ(o.mode_by_default, e.mode_by_default);
    EXPECT_EQ(o.reason, e.reason);
    EXPECT_EQ(o.empty, e.empty);
    EXPECT_EQ(o.notice, e.notice);
    EXPECT_EQ(o.catalogue, e.catalogue);
    EXPECT_EQ(o.catalogues_with_bad_lines, e.catalogues_with_bad_lines);
    EXPECT_EQ(o.empty_catalogues, e.empty_catalogues);
    EXPECT_EQ(o.notices, e.notices);
    EXPECT_EQ(got.join.stored, sent.join.stored);
    EXPECT_EQ(got.join.ended, sent.join.ended);
    EXPECT_EQ(got.join.any_bad, sent.join.any_bad);
    EXPECT_EQ(got.join.last_bad_catalogue, sent.join.last_bad_catalogue);
    const auto &w = got.join.waiting, &ew = sent.join.waiting;
    EXPECT_EQ(w.run, ew.run);
    EXPECT_EQ(w.from, ew.from);
    EXPECT_EQ(w.catalogue, ew.catalogue);
    EXPECT_EQ(w.mode, ew.mode);
    EXPECT_EQ(w.table, ew.table);
    EXPECT_STREQ(w.unit, ew.unit);
    EXPECT_EQ(got.units_before, sent.units_before);
    EXPECT_EQ(got.last, sent.last);
  }
}

TEST(PlaceBytes, CutOrRunOnIsRefused) {
  const std::string bytes = hueprep::place_bytes(every_field_set());
  survey_place got;
  // The cuts leave nothing, a single byte, half, and all but the last byte, so a loss at the very
  // end must be noticed too.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size() - 1})
    EXPECT_FALSE(hueprep::place_from_bytes(bytes.substr(0, cut), got)) << cut;
  // One byte too many is refused as well, so success means that the bytes were used up exactly.
  EXPECT_FALSE(hueprep::place_from_bytes(bytes + "x", got));
}

}  // namespace
}  // namespace place_bytes_test
