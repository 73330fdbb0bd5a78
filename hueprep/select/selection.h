#pragma once
// The selection every catalogue format feeds: objects' ten values in, rows
// of the colour tables out, with the counts, the lines or rows that cannot
// be read, and the outcome of the reading.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hueprep/formats/record_sink.h"
#include "hueprep/select/colours.h"
#include "hueprep/select/selected_rows.h"

namespace hueprep {

enum class catalogue_status {
  read,
  read_failed,
  too_many,
  bad_line,
  columns_unknown,
  option_unfit,  // --columns or --hdu given for a format they do not apply to
};

// What a line whose values cannot be read does: end the reading there (the
// lines before it are used), be skipped, or fail the run. Blank lines at the
// end of the catalogue are no such lines.
enum class bad_line_mode { stop, skip, fail };

// The mode when none is asked for. Fixed-column text stops at its first bad
// line, the survey's rule for its own files, whose headers and blank lines
// end their data. In a table (CSV, TSV, ECSV, FITS) a row that cannot be
// read is a fault of the table, and fails the run, as pandas takes it.
constexpr bad_line_mode default_on_bad_line(bool table) {
  return table ? bad_line_mode::fail : bad_line_mode::stop;
}

struct catalogue_counts {
  std::int64_t read = 0;      // objects (lines, rows) whose ten values were read
  std::int64_t selected = 0;  // objects selected: rows filled in the tables, or more
                              // when they would not hold them all
};

struct catalogue_outcome {
  catalogue_status status = catalogue_status::read;
  // Reading ended at a line (first_bad_line) whose values cannot be read,
  // rather than at the end of the file.
  bool stopped_early = false;
  std::int64_t bad_lines = 0;       // such lines met (skipped, in skip mode)
  std::int64_t first_bad_line = 0;  // the first one's number, from 1
  const char* unit = "line";        // what the catalogue is made of: lines, or a table's rows
  bool identifier = false;          // it has an identifier column (when the places are kept)
  std::string bad_line_reason;      // what is wrong with the first one
  bool mode_by_default = false;     // the bad line mode is the format's default, not asked for
  std::string reason;               // why the catalogue could not be read (or its columns chosen)
  // Of one part's reading: the catalogue holds no byte at all, and what was
  // ignored at its end, worth a warning.
  bool empty = false;
  std::string notice;
  // Of the parts joined: the catalogue the failure, or the first bad line,
  // is in (from 0), how many held bad lines, those that hold no byte at
  // all, and each catalogue's notice.
  std::size_t catalogue = 0;
  std::size_t catalogues_with_bad_lines = 0;
  std::vector<std::size_t> empty_catalogues;
  std::vector<std::pair<std::size_t, std::string>> notices;
};

// The selection of one part of a reading: a whole catalogue, or a range of
// its lines or rows. Its rows, counts and bad lines are its own, numbered
// from the part's start; the parts are joined in order (joined_selection).
class selection final : public record_sink {
 public:
  selection(float max_error, bad_line_mode on_bad_line, selected_rows& rows,
            catalogue_counts& counts, catalogue_outcome& outcome)
      : limit_(max_error),
        on_bad_line_(on_bad_line),
        rows_(rows),
        counts_(counts),
        outcome_(outcome) {}

  // Keeps where each selected object stands (--ids).
  void keep_ids() { ids_ = true; }
  bool wants_ids() const override { return ids_; }
  void at(std::int64_t number, std::string_view id) override {
    number_ = number;
    id_ = id;
  }
  void identifier_found() override { outcome_.identifier = true; }

  // An object whose ten values were read (u, err u, g, err g, ... z, err z).
  void add(const float record[10]) override {
    ++counts_.read;
    content_ = true;
    float colour[4], error[4];
    if (form_colours(record, limit_, colour, error)) store(colour, error);
  }
  void count_only() override {
    ++counts_.read;
    content_ = true;
  }
  bool turned_away_on_u_g(const float record[10]) const override {
    return u_error_beyond(record, limit_);
  }
  bool turned_away_on_errors(const float record[10]) const override {
    return !errors_within(record, limit_);
  }
  double u_g_surely_beyond() const override { return limit_.surely_beyond; }

  // A line or row whose values cannot be read, numbered from 1, and why.
  // False when the reading ends there.
  bool bad(std::int64_t number, const char* why) override {
    content_ = true;
    return bad_run(number, 1, why);
  }

  // Blank lines are bad lines only when something follows them: a blank
  // line waits here, and is settled by the next line that is not blank.
  // Lines may wait from the part before, unseen: the reader is asked to
  // settle before its first line that is not blank, so that the reason
  // it gives is known (settle_reason()).
  void blank(std::int64_t number) override {
    if (blank_run_++ == 0) blank_from_ = number;
    if (!content_) ++leading_blanks_;
  }
  bool blanks_waiting() const override { return blank_run_ != 0 || settle_reason_ == nullptr; }
  // False when the reading ends at the blank lines.
  bool settle_blanks(const char* why) override {
    content_ = true;
    if (settle_reason_ == nullptr) settle_reason_ = why;
    const std::int64_t run = blank_run_;
    blank_run_ = 0;
    return run == 0 || bad_run(blank_from_, run, why);
  }

  // Whether a line or row that is not blank was met.
  bool met_content() const { return content_; }
  // Why blank lines before the first such line are bad, in its reader's
  // words; nullptr when the reader never said.
  const char* settle_reason() const { return settle_reason_; }
  // The blank lines before the first line that is not blank.
  std::int64_t leading_blanks() const { return leading_blanks_; }
  // The blank lines left waiting at the end: the first's number, and how many.
  std::int64_t blanks_from() const { return blank_from_; }
  std::int64_t blanks_run() const { return blank_run_; }

 private:
  void store(const float colour[4], const float error[4]);
  bool bad_run(std::int64_t first, std::int64_t lines, const char* why);

  error_limit limit_;
  bad_line_mode on_bad_line_;
  selected_rows& rows_;
  catalogue_counts& counts_;
  catalogue_outcome& outcome_;
  std::int64_t blank_from_ = 0, blank_run_ = 0;
  bool content_ = false;
  std::int64_t leading_blanks_ = 0;
  const char* settle_reason_ = nullptr;
  bool ids_ = false;
  std::int64_t number_ = 0;  // where the object being read stands
  std::string_view id_;
};

}  // namespace hueprep
