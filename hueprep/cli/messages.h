#pragma once
// What the run says: the failure lines on standard output (a free-form
// line, one blank first), each with its reason on standard error, and the
// warnings a reading leaves. Only the main routine and this file write
// messages; the stages below report outcomes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/numbers/free_format.h"
#include "hueprep/select/read_catalogue.h"
#include "hueprep/select/read_survey.h"

namespace hueprep::cli {

// Ends the run with `status`, or 1 when standard output could not take
// what was printed (said on standard error, where it can still be seen).
int finish(int status);

// Whether everything printed so far has reached standard output; when not,
// says so on standard error.
bool stdout_written();

// " # hueprep: Error reading file NAME." and "hueprep: NAME: reason".
int fail_reading(std::string_view name, const char* reason);
// " # hueprep: Error writing file NAME." and "hueprep: NAME: reason".
int fail_writing(std::string_view name, const char* reason);
// A dialogue answer that could not be read: the input ended before it
// (`missing` says what was missing), the stream failed, or the answer is
// no number (`unreadable`).
int fail_answer(numbers::read_status got, const char* missing, const char* unreadable = nullptr);

// The shortest decimal that reads back as `value`, as the user would write it.
std::string shortest(float value);

// What the reading of the catalogues `names` came to, told: the failure's
// lines, naming the catalogue, or the summary line and the warnings. -1
// when the run goes on; else the status to end it with.
int tell_reading(const catalogue_outcome& outcome, const catalogue_counts& counts,
                 const std::vector<std::string>& names, float max_error, std::int64_t table_rows);

// "hueprep: NAME: reading columns LIST": the columns a table is read by,
// when the survey's conventions chose them, told before a long reading
// where a wrong choice can still be stopped.
void tell_columns(std::string_view name, const std::string& columns);

// What the survey's reading tells of the columns chosen (its
// columns_chosen): each catalogue's, as tell_columns does; of many
// catalogues, only where they differ from the table's before, whichever
// is told first. `names` must outlive it.
std::function<void(std::size_t catalogue, const std::string& columns)> columns_teller(
    const std::vector<std::string>& names, const std::vector<survey_catalogue>& catalogues);

// The plot's title: the catalogue (or how many), the objects selected and
// the maximum error.
std::string plot_title(const std::vector<std::string>& names, std::int64_t selected,
                       float max_error);

}  // namespace hueprep::cli
