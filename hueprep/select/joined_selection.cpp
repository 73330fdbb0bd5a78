#include "hueprep/select/joined_selection.h"

#include <algorithm>

namespace hueprep {

joined_selection::joined_selection(colour_tables& tables, catalogue_counts& counts,
                                   catalogue_outcome& outcome, object_ids* ids,
                                   const std::vector<std::string>& names)
    : tables_(tables), counts_(counts), outcome_(outcome), ids_(ids), names_(names) {
  counts_ = {};
}

// Only the first bad line's place and reason are kept, while later calls just add to the totals. A
// catalogue is counted once by comparing it with the last one noted, which works because the parts
// of a catalogue arrive together.
void joined_selection::note_bad(std::size_t catalogue, std::int64_t first, std::int64_t lines,
                                const std::string& why, const char* unit) {
  if (!any_bad_) {
    any_bad_ = true;
    outcome_.first_bad_line = first;
    outcome_.bad_line_reason = why;
    outcome_.catalogue = catalogue;
    outcome_.unit = unit;
  }
  if (outcome_.catalogues_with_bad_lines == 0 || last_bad_catalogue_ != catalogue)
    ++outcome_.catalogues_with_bad_lines;
  last_bad_catalogue_ = catalogue;
  outcome_.bad_lines += lines;
}

// Records the run in every mode, then lets the mode decide: skip carries on, stop ends the reading
// with its status unchanged, and fail ends it as a bad line.
bool joined_selection::bad_run(std::size_t catalogue, std::int64_t first, std::int64_t lines,
                               const char* why, bad_line_mode mode, const char* unit) {
  note_bad(catalogue, first, lines, why, unit);
  switch (mode) {
    case bad_line_mode::stop:
      outcome_.stopped_early = true;
      break;
    case bad_line_mode::fail:
      outcome_.status = catalogue_status::bad_line;
      break;
    case bad_line_mode::skip:
      return true;
  }
  ended_ = true;
  return false;
}

bool joined_selection::join(const part_result& part, std::size_t catalogue,
                            std::int64_t units_before) {
  if (ended_) return false;
  const catalogue_outcome& got = part.outcome;
  if (units_before == 0) {
    if (!any_bad_) outcome_.unit = got.unit;
    outcome_.mode_by_default = got.mode_by_default;
  }
  switch (got.status) {
    case catalogue_status::read:
    case catalogue_status::bad_line:
    case catalogue_status::too_many:
      break;
    case catalogue_status::read_failed:
    case catalogue_status::columns_unknown:
    case catalogue_status::option_unfit:
      outcome_.status = got.status;
      // A failure at a line or row is told in the catalogue's numbers.
      outcome_.reason = part.reason_at == 0
                            ? got.reason
                            : std::string(got.unit) + " " +
                                  std::to_string(part.reason_at + units_before) + " " + got.reason;
      outcome_.catalogue = catalogue;
      ended_ = true;
      return false;
  }
  // Blank lines run on from one part to the next of a catalogue, and from
  // one fixed-column catalogue to the next, as in their concatenation; a
  // table's end ends them.
  if (waiting_.run != 0 && waiting_.catalogue != catalogue && (waiting_.table || part.table))
    waiting_.run = 0;
  // The part settled its own blank lines before its first line that is not
  // blank; with those waiting before it they are one run, which starts
  // where the first waits.
  std::int64_t bad_lines = got.bad_lines;
  if (waiting_.run != 0 && part.met_content) {
    const char* why = part.settle_reason != nullptr ? part.settle_reason : "a blank line";
    const waiting_blanks settled = waiting_;
    waiting_.run = 0;
    if (!bad_run(settled.catalogue, settled.from, settled.run + part.leading_blanks, why,
                 settled.mode, settled.unit)) {
      // The reading ended where the run began: the catalogues joined since
      // (empty ones, which held no line to end it) were never reached.
      const auto after = [&settled](std::size_t c) { return c > settled.catalogue; };
      std::erase_if(outcome_.empty_catalogues, after);
      std::erase_if(outcome_.notices, [&after](const auto& n) { return after(n.first); });
      return false;
    }
    bad_lines -= part.leading_blanks;
  }
  if (bad_lines != 0)
    note_bad(catalogue, got.first_bad_line + units_before, bad_lines, got.bad_line_reason,
             got.unit);
  // Rows past the tables' size are counted, not kept.
  const std::int64_t taken = std::min(part.rows.size(), tables_.rows - stored_);
  part.rows.copy_to(tables_, stored_, taken);
  stored_ += taken;
  if (ids_ != nullptr) {
    const std::string_view name = names_.size() > 1 ? names_[catalogue] : std::string_view();
    ids_->in_catalogue(catalogue, got.unit, got.identifier);
    part.rows.each_id(taken, [&](std::int64_t number, std::string_view id) {
      ids_->add(number + units_before, id, name);
    });
  }
  counts_.read += part.counts.read;
  counts_.selected += part.counts.selected;
  if (got.stopped_early) {
    outcome_.stopped_early = true;
    ended_ = true;
    return false;
  }
  if (got.status == catalogue_status::bad_line) {
    outcome_.status = catalogue_status::bad_line;
    ended_ = true;
    return false;
  }
  if (!got.notice.empty()) outcome_.notices.emplace_back(catalogue, got.notice);
  if (got.empty) outcome_.empty_catalogues.push_back(catalogue);
  if (part.blanks_run != 0) {
    if (waiting_.run != 0 && !part.met_content) {
      waiting_.run += part.blanks_run;
    } else {
      waiting_ = {part.blanks_run, part.blanks_from + units_before,
                  catalogue,       part.on_bad_line,
                  part.table,      got.unit};
    }
  }
  return true;
}

// An earlier failure keeps its status; only a reading that went well can turn into too_many.
void joined_selection::finish() {
  if (outcome_.status == catalogue_status::read && counts_.selected > tables_.rows)
    outcome_.status = catalogue_status::too_many;
}

}  // namespace hueprep
