#include "hueprep/formats/columns.h"

#include <charconv>
#include <span>

#include "hueprep/base/ascii.h"

namespace hueprep {
namespace {

constexpr const char* bands = "ugriz";

// What each of the ten columns holds, for the user.
constexpr const char* roles[10] = {"u",         "u's error", "g",         "g's error", "r",
                                   "r's error", "i",         "i's error", "z",         "z's error"};

// A message lists this many of a table's columns, and counts the rest: a
// FITS table may have hundreds.
constexpr std::size_t listed_columns = 40;

// A naming convention: how to name a band's magnitude (or flux) and its
// error, and what they hold.
struct convention {
  const char* magnitude;  // with '?' for the band, or an array's name
  const char* error;
  bool array;  // element k of the array for band k
  photometry held = {};
};

constexpr convention conventions[] = {
    {"psfMag_?", "psfMagErr_?", false},
    {"PSFMAG", "ERR_PSFMAG", true},
    {"PSFMAG", "PSFMAGERR", true},
    {"?", "err_?", false},
    // Rubin's object tables
    {"?_psfMag", "?_psfMagErr", false},
};

// Fluxes, chosen only where no magnitudes are: the archives' tables often
// hold both (DR16Q's PSFMAG beside PSFFLUX), and the magnitudes are the
// survey's own.
constexpr convention flux_conventions[] = {
    {"PSFFLUX", "PSFFLUX_IVAR", true, {column_values::nanomaggies, flux_errors::inverse_variance}},
    {"?_psfFlux", "?_psfFluxErr", false, {column_values::nanojansky, flux_errors::sigma}},
};

// The extinction columns of SkyServer and CasJobs, and of the FITS catalogues.
constexpr const char* extinction_conventions[][2] = {{"extinction_?", ""}, {"EXTINCTION", "[]"}};

// A band's column of a convention: `name` with '?' for the band, or
// element `band` of the array `name`.
column_ref band_column(const char* name, bool array, int band) {
  column_ref ref{name};
  if (array) {
    ref.element = band;
  } else {
    for (char& ch : ref.name)
      if (ch == '?') ch = bands[band];
  }
  return ref;
}

ten_columns columns_of(const convention& c) {
  ten_columns ten;
  for (int b = 0; b < 5; ++b) {
    ten[static_cast<std::size_t>(2 * b)] = band_column(c.magnitude, c.array, b);
    ten[static_cast<std::size_t>(2 * b + 1)] = band_column(c.error, c.array, b);
  }
  return ten;
}

std::string ref_text(const column_ref& ref) {
  return ref.element < 0 ? ref.name : ref.name + "[" + std::to_string(ref.element) + "]";
}

// The table's columns as a message lists them: each name, an array's with
// its size, the first few dozen and a count of the rest.
std::string table_names(const std::vector<table_column>& table) {
  std::string names;
  for (std::size_t c = 0; c < table.size() && c < listed_columns; ++c) {
    if (c != 0) names.append(", ");
    names.append(table[c].name);
    if (table[c].repeat != 1) names.append("[").append(std::to_string(table[c].repeat)).append("]");
  }
  if (table.size() > listed_columns)
    names += ", and " + std::to_string(table.size() - listed_columns) + " more";
  return names;
}

// Why `ref`, named on the command line, is no column of `table` to read:
// the column of its name holds no numbers, or its values are not named as
// it holds them, or there is no such column.
std::string why_absent(const std::vector<table_column>& table, const column_ref& ref) {
  for (const table_column& c : table) {
    if (!same_ignoring_case(c.name, ref.name)) continue;
    const std::string values = std::to_string(c.repeat);
    if (c.varying)
      return "column " + c.name + " holds lists of varying length, which hueprep does not read";
    if (!c.numeric) return "column " + c.name + " holds no numbers";
    if (c.repeat < 1) return "column " + c.name + " holds no values";
    if (ref.element < 0)
      return "column " + c.name + " holds " + values + " values: name one as " + c.name +
             "[k], k from 0 to " + std::to_string(c.repeat - 1);
    if (c.repeat == 1)
      return "column " + c.name + " holds one value: name it " + c.name + ", without [" +
             std::to_string(ref.element) + "]";
    return "column " + c.name + " holds " + values + " values, " + c.name + "[0] to " + c.name +
           "[" + std::to_string(c.repeat - 1) + "]: there is no " + ref_text(ref);
  }
  return "no column " + ref_text(ref) + " in the table; it has " + table_names(table);
}

// Whether `table` has only one column named `name` (in any case): of two,
// the one read would be left to chance. False, with the reason in `why`,
// when it has more.
bool one_column_named(const std::vector<table_column>& table, const std::string& name,
                      std::string& why) {
  std::vector<std::size_t> numbers;
  for (std::size_t c = 0; c < table.size(); ++c)
    if (same_ignoring_case(table[c].name, name)) numbers.push_back(c + 1);
  if (numbers.size() < 2) return true;
  std::string list;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k != 0) list += k + 1 == numbers.size() ? " and " : ", ";
    list += std::to_string(numbers[k]);
  }
  why = "columns " + list + " of the table are " + (numbers.size() == 2 ? "both" : "all") +
        " named " + name + " (in any case): which one holds the values cannot be told";
  return false;
}

bool one_column_each(const std::vector<table_column>& table, const ten_columns& ten,
                     std::string& why) {
  for (const column_ref& ref : ten)
    if (!one_column_named(table, ref.name, why)) return false;
  return true;
}

// The position of `ref` in `table`, or -1: the first column of its name
// (case-insensitively) that is a scalar, or an array that holds the element.
int find(const std::vector<table_column>& table, const column_ref& ref) {
  for (std::size_t c = 0; c < table.size(); ++c) {
    const bool fits = ref.element < 0 ? table[c].repeat == 1 : ref.element < table[c].repeat;
    if (fits && table[c].numeric && same_ignoring_case(table[c].name, ref.name))
      return static_cast<int>(c);
  }
  return -1;
}

// Finds each of `columns` in `table`: false when one is not there.
template <std::size_t n>
bool find_all(const std::vector<table_column>& table, const std::array<column_ref, n>& columns,
              int position[n]) {
  for (std::size_t k = 0; k < n; ++k)
    if ((position[k] = find(table, columns[k])) < 0) return false;
  return true;
}

// The options that tell what columns of fluxes hold, for a message that
// suggests naming them; none for magnitudes.
std::string flux_options(const photometry& held) {
  if (held.values == column_values::magnitudes) return {};
  return std::string(" --fluxes=") +
         (held.values == column_values::nanomaggies ? "nanomaggies" : "nanojansky") +
         (held.errors == flux_errors::inverse_variance ? " --flux-errors=ivar" : "");
}

// One item of a list of columns, NAME or NAME[k], into `ref`; `option`
// names the list's option in the reason.
bool parse_item(std::string_view item, const char* option, column_ref& ref, std::string& why) {
  if (!item.empty() && item.back() == ']') {
    const std::size_t open = item.rfind('[');
    const std::string_view digits =
        open == std::string_view::npos ? "" : item.substr(open + 1, item.size() - open - 2);
    int element = -1;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), element);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
        element < 0) {
      why = std::string(option) + ": '" + std::string(item) +
            "' is no NAME[k] with k a whole number from 0";
      return false;
    }
    ref.element = element;
    item = trimmed(item.substr(0, open));
  }
  if (item.empty()) {
    why = std::string(option) + ": an empty column name";
    return false;
  }
  ref.name = std::string(item);
  return true;
}

}  // namespace

bool parse_column_list(std::string_view text, ten_columns& columns, std::string& why) {
  std::size_t k = 0;
  for (std::size_t start = 0;; ++k) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string_view item = trimmed(text.substr(start, comma - start));
    if (k >= columns.size()) {
      why = "--columns takes ten column names, not more";
      return false;
    }
    column_ref ref;
    if (!parse_item(item, "--columns", ref, why)) return false;
    columns[k] = ref;
    if (comma == text.size()) break;
    start = comma + 1;
  }
  if (k + 1 != columns.size()) {
    why = "--columns takes ten column names (u, its error, g, its error, ... z, its error), not " +
          std::to_string(k + 1);
    return false;
  }
  // One column for two values is a slip of the pen: u's magnitude and g's
  // are never one column.
  for (std::size_t a = 0; a < columns.size(); ++a) {
    for (std::size_t b = a + 1; b < columns.size(); ++b) {
      if (columns[a].element == columns[b].element &&
          same_ignoring_case(columns[a].name, columns[b].name)) {
        why = "--columns names " + ref_text(columns[b]) + " twice: for " + roles[a] + " and for " +
              roles[b];
        return false;
      }
    }
  }
  return true;
}

std::string column_list(const ten_columns& columns) {
  std::string list;
  for (const column_ref& ref : columns) {
    if (!list.empty()) list += ',';
    list += ref_text(ref);
  }
  return list;
}

bool parse_extinction_list(std::string_view text, five_columns& columns, std::string& why) {
  std::size_t k = 0;
  for (std::size_t start = 0;; ++k) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (k >= columns.size()) break;
    if (!parse_item(trimmed(text.substr(start, comma - start)), "--extinction-columns", columns[k],
                    why))
      return false;
    if (comma == text.size()) break;
    start = comma + 1;
  }
  if (k + 1 != columns.size()) {
    why = "--extinction-columns takes five column names, the extinction of u, g, r, i and z";
    return false;
  }
  for (std::size_t a = 0; a < columns.size(); ++a) {
    for (std::size_t b = a + 1; b < columns.size(); ++b) {
      if (columns[a].element == columns[b].element &&
          same_ignoring_case(columns[a].name, columns[b].name)) {
        why = "--extinction-columns names " + ref_text(columns[b]) + " twice: for " + bands[a] +
              " and for " + bands[b];
        return false;
      }
    }
  }
  return true;
}

std::string column_list(const five_columns& columns) {
  std::string list;
  for (const column_ref& ref : columns) {
    if (!list.empty()) list += ',';
    list += ref_text(ref);
  }
  return list;
}

column_choice choose_columns(const std::vector<table_column>& table, const ten_columns* named,
                             chosen_columns& chosen) {
  if (named != nullptr) {
    chosen.columns = *named;
    for (std::size_t k = 0; k < named->size(); ++k) {
      if ((chosen.position[k] = find(table, (*named)[k])) < 0) {
        chosen.message = why_absent(table, (*named)[k]);
        return column_choice::absent;
      }
    }
    return one_column_each(table, *named, chosen.message) ? column_choice::chosen
                                                          : column_choice::ambiguous;
  }
  std::vector<ten_columns> matches;
  std::vector<photometry> held;
  for (const std::span<const convention> tier :
       {std::span<const convention>(conventions), std::span<const convention>(flux_conventions)}) {
    for (const convention& c : tier) {
      const ten_columns ten = columns_of(c);
      int position[10];
      if (!find_all(table, ten, position)) continue;
      if (matches.empty()) {
        std::copy(position, position + 10, chosen.position);
        chosen.held = c.held;
      }
      matches.push_back(ten);
      held.push_back(c.held);
    }
    if (!matches.empty()) break;
  }
  if (matches.size() == 1) {
    chosen.columns = matches[0];
    return one_column_each(table, chosen.columns, chosen.message) ? column_choice::chosen
                                                                  : column_choice::ambiguous;
  }
  if (matches.empty()) {
    chosen.message =
        "no u, g, r, i, z magnitudes with errors under the names hueprep knows (psfMag_u and "
        "psfMagErr_u ..., PSFMAG[0..4] and ERR_PSFMAG[0..4] or PSFMAGERR[0..4], u and err_u ..., "
        "u_psfMag and u_psfMagErr ...), nor fluxes with theirs (PSFFLUX[0..4] and "
        "PSFFLUX_IVAR[0..4], u_psfFlux and u_psfFluxErr ...); "
        "the table has " +
        table_names(table) +
        "; name them with --columns=U,ERR_U,G,ERR_G,R,ERR_R,I,ERR_I,Z,ERR_Z (fluxes with "
        "--fluxes=UNIT too)";
    return column_choice::none_known;
  }
  chosen.message = "magnitudes under several names hueprep knows; choose with one of";
  for (std::size_t m = 0; m < matches.size(); ++m)
    chosen.message += "\n  --columns=" + column_list(matches[m]) + flux_options(held[m]);
  return column_choice::several_known;
}

column_choice choose_table_columns(const std::vector<table_column>& table,
                                   const table_request& request, chosen_columns& chosen) {
  const column_choice ten = choose_columns(table, request.columns, chosen);
  if (ten != column_choice::chosen) return ten;
  if (request.columns != nullptr) chosen.held = request.named_photometry;
  if (!request.deredden) return ten;
  if (request.extinction != nullptr) {
    chosen.extinction = *request.extinction;
    for (std::size_t b = 0; b < 5; ++b) {
      if ((chosen.extinction_position[b] = find(table, chosen.extinction[b])) < 0) {
        chosen.message = why_absent(table, chosen.extinction[b]);
        return column_choice::absent;
      }
      if (!one_column_named(table, chosen.extinction[b].name, chosen.message))
        return column_choice::ambiguous;
    }
    return ten;
  }
  std::vector<five_columns> matches;
  for (const auto& c : extinction_conventions) {
    five_columns five;
    for (int b = 0; b < 5; ++b)
      five[static_cast<std::size_t>(b)] = band_column(c[0], *c[1] != 0, b);
    int position[5];
    if (!find_all(table, five, position)) continue;
    if (matches.empty()) std::copy(position, position + 5, chosen.extinction_position);
    matches.push_back(five);
  }
  if (matches.size() == 1) {
    chosen.extinction = matches[0];
    for (const column_ref& ref : chosen.extinction)
      if (!one_column_named(table, ref.name, chosen.message)) return column_choice::ambiguous;
    return ten;
  }
  if (matches.empty()) {
    chosen.message =
        "--deredden: no Galactic extinction under the names hueprep knows (extinction_u ..., "
        "EXTINCTION[0..4]); the table has " +
        table_names(table) + "; name them with --extinction-columns=A_U,A_G,A_R,A_I,A_Z";
    return column_choice::none_known;
  }
  chosen.message = "--deredden: extinction under several names hueprep knows; choose with one of";
  for (const five_columns& five : matches)
    chosen.message += "\n  --extinction-columns=" + column_list(five);
  return column_choice::several_known;
}

std::string chosen_list(const chosen_columns& chosen) {
  std::string list = column_list(chosen.columns);
  if (chosen.extinction_position[0] >= 0) list.append(",").append(column_list(chosen.extinction));
  return list;
}

int choose_id_column(const std::vector<table_column>& table, const std::string* named,
                     std::string& message) {
  auto position = [&table](std::string_view name) {
    for (std::size_t c = 0; c < table.size(); ++c)
      if (same_ignoring_case(table[c].name, name)) return static_cast<int>(c);
    return -1;
  };
  // The identifier of a column named twice could be either's.
  auto only = [&table, &message](int found) {
    return one_column_named(table, table[static_cast<std::size_t>(found)].name, message) ? found
                                                                                         : -2;
  };
  if (named != nullptr) {
    const int found = position(*named);
    if (found < 0) message = "no column " + *named + " in the table; it has " + table_names(table);
    return found < 0 ? -2 : only(found);
  }
  for (const char* name : {"objID", "SDSS_NAME", "source_id", "THING_ID"})
    if (const int found = position(name); found >= 0) return only(found);
  return -1;
}

}  // namespace hueprep
