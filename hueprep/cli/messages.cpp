#include "hueprep/cli/messages.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "hueprep/output/report.h"

namespace hueprep::cli {
namespace {

// Writes text that may hold any byte, NUL included.
void put(std::FILE* out, std::string_view text) {
  // An empty view may hold a null pointer, which must not reach fwrite. Names go through here
  // instead of %s because a view need not end in NUL.
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
}

// Text told on standard error, where it may quote any byte of a catalogue
// (its name, a cell's text, a column's name): its control characters as C
// escapes (\n, \033), as ls -b shows them, so that none reaches the
// terminal as a command. A reason's own line ends are kept, but for a
// row's reason, which has none: a line end there is a quoted cell's.
std::string shown(std::string_view text, bool line_ends_kept = true) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7f) || (c == '\n' && line_ends_kept)) {
      out += c;
    } else {
      char escape[8];
      if (byte >= '\a' && byte <= '\r')
        std::snprintf(escape, sizeof escape, "\\%c", "abtnvfr"[byte - '\a']);
      else
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out;
}

// A catalogue's name on standard error: every control character escaped.
void put_name(std::string_view name) { put(stderr, shown(name, false)); }

// "hueprep: NAME: reason" on standard error, after standard output so that
// the two read in order on one terminal.
void explain(std::string_view name, const char* reason) {
  std::fflush(stdout);
  std::fputs("hueprep: ", stderr);
  put_name(name);
  std::fprintf(stderr, ": %s\n", shown(reason != nullptr ? reason : "").c_str());
}

// A failure message: a free-form line, which starts with one blank.
int fail(std::string_view message, std::string_view name = {}, std::string_view tail = {}) {
  std::putchar(' ');
  put(stdout, message);
  put(stdout, name);
  put(stdout, tail);
  std::putchar('\n');
  // finish also flushes, so the line is out before the caller writes its reason to standard error.
  // The status is 1 whether or not that flush succeeds.
  return finish(1);
}

// "hueprep: warning: " and the text, after what standard output holds.
void warn_start() {
  std::fflush(stdout);
  std::fputs("hueprep: warning: ", stderr);
}

// The warnings of a reading that succeeded.
void tell_warnings(const catalogue_outcome& outcome, const catalogue_counts& counts,
                   const std::vector<std::string>& names, float max_error) {
  const bool one = names.size() == 1;
  const std::string_view name = names[outcome.catalogue];
  if (outcome.stopped_early) {
    warn_start();
    std::fprintf(stderr, "reading stopped at %s %lld of ", outcome.unit,
                 static_cast<long long>(outcome.first_bad_line));
    put_name(name);
    std::fprintf(stderr, ": %s; %s\n", shown(outcome.bad_line_reason, false).c_str(),
                 one ? "the rest of the file was not read"
                     : "the rest of it, and the catalogues after it, were not read");
  } else if (outcome.bad_lines != 0 && (one || outcome.catalogues_with_bad_lines == 1)) {
    warn_start();
    std::fprintf(stderr, "skipped %lld %s%s of ", static_cast<long long>(outcome.bad_lines),
                 outcome.unit, outcome.bad_lines == 1 ? "" : "s");
    put_name(name);
    if (std::strcmp(outcome.unit, "line") == 0)
      std::fprintf(stderr, " whose %s, the first at line %lld\n",
                   shown(outcome.bad_line_reason, false).c_str(),
                   static_cast<long long>(outcome.first_bad_line));
    else
      std::fprintf(stderr, " that could not be read, the first at %s %lld: %s\n", outcome.unit,
                   static_cast<long long>(outcome.first_bad_line),
                   shown(outcome.bad_line_reason, false).c_str());
  } else if (outcome.bad_lines != 0) {
    warn_start();
    std::fprintf(stderr,
                 "skipped %lld lines or rows of %zu catalogues that could not be read, the first "
                 "at %s %lld of ",
                 static_cast<long long>(outcome.bad_lines), outcome.catalogues_with_bad_lines,
                 outcome.unit, static_cast<long long>(outcome.first_bad_line));
    put_name(name);
    std::fprintf(stderr, ": %s\n", shown(outcome.bad_line_reason, false).c_str());
  }
  for (const auto& [catalogue, notice] : outcome.notices) {
    warn_start();
    put_name(names[catalogue]);
    std::fprintf(stderr, ": %s\n", shown(notice).c_str());
  }
  for (const std::size_t catalogue : outcome.empty_catalogues) {
    warn_start();
    put_name(names[catalogue]);
    std::fputs(
        one ? ": the catalogue is empty; no object was selected\n" : ": the catalogue is empty\n",
        stderr);
  }
  if (counts.selected == 0 && (!one || outcome.empty_catalogues.empty())) {
    warn_start();
    std::fprintf(stderr, "no object was selected (maximum error %s)\n",
                 shortest(max_error).c_str());
  }
}

}  // namespace

// A lost output turns even status 0 or 2 into 1.
int finish(int status) { return stdout_written() ? status : 1; }

bool stdout_written() {
  // The flush catches what is still buffered; ferror catches an earlier write that failed although
  // this flush succeeds.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fputs(" # hueprep: Error writing standard output.\n", stderr);
  return false;
}

int fail_reading(std::string_view name, const char* reason) {
  const int status = fail("# hueprep: Error reading file ", name, ".");
  explain(name, reason);
  return status;
}

int fail_writing(std::string_view name, const char* reason) {
  const int status = fail("# hueprep: Error writing file ", name, ".");
  explain(name, reason);
  return status;
}

int fail_answer(numbers::read_status got, const char* missing, const char* unreadable) {
  // errno is saved first, since the printing in fail may change it.
  const int error = std::ferror(stdin) ? errno : 0;
  const int status = fail("# hueprep: Error reading standard input.");
  // The reasons rank: a stream error wins over the others, then an unreadable answer if the caller
  // gave a text for it, and otherwise the input counts as ended.
  std::string reason = missing + std::string(" (the input ended)");
  if (error != 0)
    reason = std::strerror(error);
  else if (got == numbers::read_status::error && unreadable != nullptr)
    reason = unreadable;
  explain("standard input", reason.c_str());
  return status;
}

std::string shortest(float value) {
  char text[32];
  // to_chars without a precision gives the fewest digits that restore the same float, so 0.1f
  // becomes "0.1" and not "0.100000001". It writes no NUL, so the string is built up to
  // result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

int tell_reading(const catalogue_outcome& outcome, const catalogue_counts& counts,
                 const std::vector<std::string>& names, float max_error, std::int64_t table_rows) {
  const std::string_view name = names[outcome.catalogue];
  switch (outcome.status) {
    case catalogue_status::read:
      break;
    case catalogue_status::read_failed:
      return fail_reading(name, outcome.reason.c_str());
    case catalogue_status::columns_unknown:
    case catalogue_status::option_unfit:
      std::fflush(stdout);
      std::fputs("hueprep: ", stderr);
      put_name(name);
      std::fprintf(stderr, ": %s\nTry 'hueprep --help' for more information.\n",
                   shown(outcome.reason).c_str());
      return finish(2);
    case catalogue_status::bad_line: {
      // A row's reason has no line ends of its own: one it holds is a
      // quoted cell's, escaped as any control character.
      const std::string reason = std::string(outcome.unit) + " " +
                                 std::to_string(outcome.first_bad_line) + ": " +
                                 shown(outcome.bad_line_reason, false);
      const int status = fail_reading(name, reason.c_str());
      // Failing is a table's default, which the user may not know of.
      if (outcome.mode_by_default)
        std::fprintf(stderr,
                     "hueprep: give --on-bad-line=skip to skip such %ss, or "
                     "--on-bad-line=stop to read only the %ss before the first\n",
                     outcome.unit, outcome.unit);
      return status;
    }
    case catalogue_status::too_many: {
      const int status = fail("# hueprep: Too many selected objects: the tables hold " +
                              std::to_string(table_rows) + " rows.");
      std::fprintf(stderr,
                   "hueprep: %lld objects pass a maximum error of %s; give a smaller maximum "
                   "error, or --max-rows %lld or more\n",
                   static_cast<long long>(counts.selected), shortest(max_error).c_str(),
                   static_cast<long long>(counts.selected));
      return status;
    }
  }
  if (names.size() == 1)
    print_summary(stdout, counts.read, counts.selected, name);
  else
    print_summary(stdout, counts.read, counts.selected,
                  std::to_string(names.size()) + " catalogues");
  tell_warnings(outcome, counts, names, max_error);
  return -1;
}

void tell_columns(std::string_view name, const std::string& columns) {
  std::fflush(stdout);
  std::fputs("hueprep: ", stderr);
  put_name(name);
  std::fprintf(stderr, ": reading columns %s\n", shown(columns).c_str());
}

std::function<void(std::size_t, const std::string&)> columns_teller(
    const std::vector<std::string>& names, const std::vector<survey_catalogue>& catalogues) {
  // Each catalogue's columns, once told or found the same as the table's
  // before it. A stream's are known only as it is read, after the regular
  // files' after it are checked: until then, the columns before those are
  // not known, and they are told.
  std::vector<std::optional<std::string>> found(names.size());
  std::vector<bool> stream(names.size());
  for (std::size_t c = 0; c < catalogues.size() && c < names.size(); ++c)
    stream[c] = !catalogues[c].regular;
  return [&names, found = std::move(found), stream = std::move(stream)](
             std::size_t catalogue, const std::string& columns) mutable {
    found[catalogue] = columns;
    // The table before it: fixed-column text, which has no columns, is
    // passed over.
    for (std::size_t c = catalogue; c-- > 0;) {
      if (found[c]) {
        if (*found[c] == columns) return;
        break;
      }
      if (stream[c]) break;
    }
    tell_columns(names[catalogue], columns);
  };
}

std::string plot_title(const std::vector<std::string>& names, std::int64_t selected,
                       float max_error) {
  return (names.size() == 1 ? names[0] : std::to_string(names.size()) + " catalogues") +
         " \xe2\x80\x94 " + std::to_string(selected) + " selected, maximum error " +
         shortest(max_error);
}

}  // namespace hueprep::cli
