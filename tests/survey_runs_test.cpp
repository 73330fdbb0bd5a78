// The runs of parts the processes of a job read: in order, of about equal
// bytes, every part in one run, and a pipe's part with the first process.
#include "hueprep/select/survey_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace survey_runs_test {
namespace {

using hueprep::survey_piece;

TEST(SurveyRuns, InOrderOfAboutEqualBytes) {
  const survey_piece pipe{0, false};
  struct {
    const char* what;
    std::vector<survey_piece> pieces;
    int ranks;
    std::vector<std::size_t> starts;
  } cases[] = {
      {"one rank", {{99}, {99}}, 1, {0, 2}},
      {"equal pieces", {{99}, {99}, {99}, {99}}, 2, {0, 2, 4}},
      {"equal pieces, four ranks", {{9}, {9}, {9}, {9}}, 4, {0, 1, 2, 3, 4}},
      {"more ranks than pieces", {{9}, {9}}, 4, {0, 1, 1, 2, 2}},
      {"no pieces", {}, 3, {0, 0, 0, 0}},
      {"one large piece first", {{999}, {9}, {9}, {9}}, 2, {0, 1, 4}},
      {"empty catalogues count", {{0}, {0}, {0}, {0}, {0}, {0}}, 3, {0, 2, 4, 6}},
      {"a pipe goes to the first", {{9}, {9}, pipe, {9}}, 4, {0, 3, 3, 4, 4}},
      {"a pipe first", {pipe, {9}, {9}}, 2, {0, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hueprep::runs_of(c.pieces, c.ranks), c.starts);
  }
}

}  // namespace
}  // namespace survey_runs_test
