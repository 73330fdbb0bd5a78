#pragma once
// The parts of a reading -- whole catalogues, or ranges of one's lines or
// rows, each read into a selection of its own, perhaps on threads of their
// own -- joined in catalogue order into the colour tables, so that the rows,
// counts, bad lines and --ids lines are those of one reading of all the
// catalogues, one after the other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/select/object_ids.h"
#include "hueprep/select/selected_rows.h"
#include "hueprep/select/selection.h"
#include "hueprep/select/tables.h"

namespace hueprep {

// What reading one part gave.
struct part_result {
  explicit part_result(std::int64_t kept_rows, selected_rows::block_pool* pool = nullptr)
      : rows(kept_rows, pool) {}
  // Its rows kept in the tables themselves, from row `at` on.
  part_result(colour_tables& tables, std::int64_t at) : rows(tables, at) {}

  // Takes from `read`, the selection that read the part, what the join
  // needs of its first and last lines: what was met, and what waits.
  void take_ends(const selection& read) {
    met_content = read.met_content();
    settle_reason = read.settle_reason();
    leading_blanks = read.leading_blanks();
    blanks_from = read.blanks_from();
    blanks_run = read.blanks_run();
  }

  catalogue_counts counts;
  catalogue_outcome outcome;  // its numbers count from the part's first line or row
  selected_rows rows;
  bad_line_mode on_bad_line = bad_line_mode::stop;
  bool table = false;        // of a table: its blank lines never run on into the next catalogue
  bool met_content = false;  // a line or row that is not blank was met
  const char* settle_reason = nullptr;  // why blank lines before it are bad, in its reader's words
  std::int64_t leading_blanks = 0;      // blank lines before its first that is not blank
  std::int64_t blanks_from = 0, blanks_run = 0;  // blank lines waiting at its end
  std::uint64_t first = 0, last = 0;             // where its first record starts, and its last ends
  std::string columns;                           // the columns a naming convention chose, when told
  std::int64_t units = 0;                        // the lines or rows it numbered
  // Of a failure at one of its lines or rows: its number from the part's
  // start, which the join tells before outcome.reason (0: none).
  std::int64_t reason_at = 0;
};

class joined_selection {
 public:
  // Fills `tables` with the rows, `counts` and `outcome` as one reading
  // would, and writes `ids` (when not nullptr); `names`, the catalogues'
  // names, are written in the --ids lines when there are several.
  joined_selection(colour_tables& tables, catalogue_counts& counts, catalogue_outcome& outcome,
                   object_ids* ids, const std::vector<std::string>& names);

  // Joins the next part, of catalogue `catalogue`, after parts of it that
  // numbered `units_before` lines or rows. False once the reading has ended
  // (at a bad line, or a failure): the parts after it are not joined.
  bool join(const part_result& part, std::size_t catalogue, std::int64_t units_before);

  bool ended() const { return ended_; }

  // The rows filled in the tables: where the next part's rows go.
  std::int64_t stored() const { return stored_; }

  // After the last part: whether the tables held every selected object.
  void finish();

  // Blank lines waiting at the end of the parts joined, settled by the next
  // line or row that is not blank.
  struct waiting_blanks {
    std::int64_t run = 0, from = 0;
    std::size_t catalogue = 0;
    bad_line_mode mode = bad_line_mode::stop;
    bool table = false;
    const char* unit = "line";
  };

  // Where the join stands between two parts, besides the counts and the
  // outcome: what a join of the parts after them resumes from, elsewhere
  // (another process of a cluster's job).
  struct place {
    std::int64_t stored = 0;
    bool ended = false;
    bool any_bad = false;
    std::size_t last_bad_catalogue = 0;
    waiting_blanks waiting;
  };
  place where() const { return {stored_, ended_, any_bad_, last_bad_catalogue_, waiting_}; }
  void resume(const place& at) {
    stored_ = at.stored;
    ended_ = at.ended;
    any_bad_ = at.any_bad;
    last_bad_catalogue_ = at.last_bad_catalogue;
    waiting_ = at.waiting;
  }

 private:
  void note_bad(std::size_t catalogue, std::int64_t first, std::int64_t lines,
                const std::string& why, const char* unit);
  bool bad_run(std::size_t catalogue, std::int64_t first, std::int64_t lines, const char* why,
               bad_line_mode mode, const char* unit);

  colour_tables& tables_;
  catalogue_counts& counts_;
  catalogue_outcome& outcome_;
  object_ids* ids_;
  const std::vector<std::string>& names_;
  std::int64_t stored_ = 0;  // rows filled in the tables
  bool ended_ = false;
  bool any_bad_ = false;
  std::size_t last_bad_catalogue_ = 0;
  waiting_blanks waiting_;
};

}  // namespace hueprep
