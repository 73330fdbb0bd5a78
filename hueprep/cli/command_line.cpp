/*
 * Turns the words of argv into a command_line and an action for the caller: run, help, version, or
 * a usage error already told on standard error. A getopt_long loop takes the options first, with
 * small parsers checking their values; then come the checks that need several options together,
 * and last the operands are split into catalogues and MAX_ERROR. The order matters, as the later
 * steps read what the loop left in the command_line and in getopt's optind. The finished
 * command_line can then go to ask_reading, which points a reading_options at its values.
 */
#include "hueprep/cli/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hueprep/cli/max_error.h"
#include "hueprep/formats/catalogue_format.h"
#include "hueprep/output/plot/corner_plot.h"
#include "hueprep/output/selection_table.h"

namespace hueprep::cli {
namespace {

// The values start at 256, above the code of any character, because getopt_long returns them
// through the same int as the short letters: one switch serves both, and none can clash with a
// letter such as 'e' (101).
enum long_only {
  max_rows_option = 256,
  progress_option,
  no_progress_option,
  bad_line_option,
  format_option,
  columns_option,
  hdu_option,
  ids_option,
  id_column_option,
  pca_option,
  components_option,
  plot_option,
  table_option,
  files_from_option,
  threads_option,
  part_size_option,
  fluxes_option,
  flux_errors_option,
  magnitudes_option,
  deredden_option,
  extinction_columns_option,
};

// The null third field makes getopt_long return the fourth, so --output comes back as 'o' and
// shares the case of -o, as --max-error does that of -e. The zero entry at the end is where
// getopt_long stops; the search for ambiguous names in parse_command_line meets it too and skips
// it by its null name.
constexpr option options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"output", required_argument, nullptr, 'o'},
    {"max-rows", required_argument, nullptr, max_rows_option},
    {"progress", no_argument, nullptr, progress_option},
    {"no-progress", no_argument, nullptr, no_progress_option},
    {"on-bad-line", required_argument, nullptr, bad_line_option},
    {"format", required_argument, nullptr, format_option},
    {"columns", required_argument, nullptr, columns_option},
    {"hdu", required_argument, nullptr, hdu_option},
    {"ids", required_argument, nullptr, ids_option},
    {"id-column", required_argument, nullptr, id_column_option},
    {"pca", no_argument, nullptr, pca_option},
    {"components", required_argument, nullptr, components_option},
    {"plot", required_argument, nullptr, plot_option},
    {"table", required_argument, nullptr, table_option},
    {"max-error", required_argument, nullptr, 'e'},
    {"files-from", required_argument, nullptr, files_from_option},
    {"threads", required_argument, nullptr, threads_option},
    {"part-size", required_argument, nullptr, part_size_option},
    {"fluxes", required_argument, nullptr, fluxes_option},
    {"flux-errors", required_argument, nullptr, flux_errors_option},
    {"magnitudes", required_argument, nullptr, magnitudes_option},
    {"deredden", no_argument, nullptr, deredden_option},
    {"extinction-columns", required_argument, nullptr, extinction_columns_option},
    {nullptr, 0, nullptr, 0},
};

// Returns the action so that a caller can report and leave in one statement. The attribute has the
// compiler check the arguments against the format. Words from the command line go in as arguments,
// not as the format, since a % in them would be read as a conversion.
[[gnu::format(printf, 1, 2)]] command_action usage_error(const char* format, ...) {
  std::fputs("hueprep: ", stderr);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  // The text opens with the line feed that ends the message, so the formats passed in carry none.
  std::fputs(
      "\nUsage: hueprep [OPTION]... [CATALOGUE... [MAX_ERROR]]\n"
      "Try 'hueprep --help' for more information.\n",
      stderr);
  return command_action::usage_error;
}

// A row count: decimal digits only, 1 to most_rows.
bool parse_rows(const char* text, std::int64_t& rows) {
  // strtoll would skip leading blanks and take a sign; testing the first character refuses ' 5',
  // '+5' and an empty text.
  if (*text < '0' || *text > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > most_rows) return false;
  // Written once the checks have passed, so a refused text leaves the caller's value as it was.
  // --hdu and --threads come through here too and add their own upper bounds.
  rows = value;
  return true;
}

// A size in bytes: decimal digits, then K, M or G (powers of 1024), or none.
bool parse_size(const char* text, std::uint64_t& size) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || value == 0) return false;
  // Without a known suffix the shift stays 0 and end still points at what follows the digits, so
  // '16k' fails the test for the end of the text. '16M' gives 20 and steps past the M; '16MB' then
  // fails at the B.
  int shift = 0;
  if (*end == 'K') shift = 10;
  if (*end == 'M') shift = 20;
  if (*end == 'G') shift = 30;
  if (shift != 0) ++end;
  // The bound is 2^50 bytes. Shifting it down, rather than the value up, keeps the comparison from
  // overflowing: with G it becomes 2^20, so 1048576G is taken and 1048577G refused.
  if (*end != '\0' || value > (std::uint64_t{1} << 50) >> shift) return false;
  size = static_cast<std::uint64_t>(value) << shift;
  return true;
}

// A maximum error from the command line: false, with the usage error told.
bool parse_max_error(const char* text, float& value, command_action& action) {
  // The action is written only with a refusal, after its message has gone out, so a caller returns
  // it as it is and prints nothing more.
  switch (read_max_error(text, value)) {
    case max_error_text::plain:
      return true;
    case max_error_text::not_plain:
      action = usage_error(
          "MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, not '%s'",
          text);
      return false;
    case max_error_text::not_number:
      action = usage_error("MAX_ERROR is not a number: '%s'", text);
      return false;
  }
  return false;
}

}  // namespace

// Fills the line as it goes, so after a usage error it may be partly filled and is not to be used.
// It works through getopt's global state: a second call in the same process would go on from where
// optind was left, not from the first word.
command_action parse_command_line(int argc, char** argv, command_line& line) {
  opterr = 0;  // the messages below name the program the same way every time
  for (;;) {
    int long_index = -1;
    // The leading colon makes getopt return ':' for a missing argument, which it would otherwise
    // report as '?' like an unknown option. o and e take a value; h and V do not.
    const int c = getopt_long(argc, argv, ":ho:Ve:", options, &long_index);
    if (c == -1) break;
    switch (c) {
      case 'h':
        // Help and version end the parsing at once: what follows them is not looked at, while an
        // error in a word before them has already been reported.
        return command_action::help;
      case 'V':
        return command_action::version;
      case 'o':
        if (*optarg == '\0') return usage_error("an empty output file name");
        line.output = optarg;
        break;
      case max_rows_option:
        if (!parse_rows(optarg, line.max_rows))
          return usage_error("--max-rows needs a whole number of rows from 1 to 2^40, not '%s'",
                             optarg);
        break;
      case bad_line_option:
        if (std::strcmp(optarg, "stop") == 0)
          line.on_bad_line = bad_line_mode::stop;
        else if (std::strcmp(optarg, "skip") == 0)
          line.on_bad_line = bad_line_mode::skip;
        else if (std::strcmp(optarg, "fail") == 0)
          line.on_bad_line = bad_line_mode::fail;
        else
          return usage_error("--on-bad-line takes stop, skip or fail, not '%s'", optarg);
        break;
      case format_option:
        if (!parse_format(optarg, line.format))
          return usage_error(
              "--format takes auto, fixed, csv, tsv, ecsv, fits, votable, parquet, basic, "
              "commented_header, fixed_width, ipac or vizier_tsv, not '%s'",
              optarg);
        break;
      case columns_option: {
        ten_columns columns;
        std::string why;
        // The list is parsed into a local, so line.columns is set only from a list that was
        // accepted. The reason goes through %s because it is finished text, not a format.
        if (!parse_column_list(optarg, columns, why)) return usage_error("%s", why.c_str());
        line.columns = columns;
        break;
      }
      case hdu_option: {
        std::int64_t hdu;
        // A row count's rules serve here as well: digits only, from 1. As 0 is refused, a line.hdu
        // of 0 can stand for no --hdu given, which the format check after the loop relies on; the
        // bound of 9999 makes the cast to int fit.
        if (!parse_rows(optarg, hdu) || hdu > 9999)
          return usage_error(
              "--hdu needs the number of a FITS extension or a VOTable's TABLE, from 1, not '%s'",
              optarg);
        line.hdu = static_cast<int>(hdu);
        break;
      }
      case fluxes_option:
        if (std::strcmp(optarg, "nanomaggies") == 0)
          line.fluxes = column_values::nanomaggies;
        else if (std::strcmp(optarg, "nanojansky") == 0)
          line.fluxes = column_values::nanojansky;
        else
          return usage_error("--fluxes takes nanomaggies or nanojansky, not '%s'", optarg);
        break;
      case flux_errors_option:
        if (std::strcmp(optarg, "sigma") == 0)
          line.flux_error_kind = flux_errors::sigma;
        else if (std::strcmp(optarg, "ivar") == 0)
          line.flux_error_kind = flux_errors::inverse_variance;
        else
          return usage_error("--flux-errors takes sigma or ivar, not '%s'", optarg);
        // Noted apart from the kind, since --flux-errors=sigma names the default and the kind
        // alone would not show that the option was given. The check after the loop needs to know.
        line.flux_errors_named = true;
        break;
      case magnitudes_option:
        if (std::strcmp(optarg, "asinh") == 0)
          line.magnitudes = magnitude_system::asinh;
        else if (std::strcmp(optarg, "pogson") == 0)
          line.magnitudes = magnitude_system::pogson;
        else
          return usage_error("--magnitudes takes asinh or pogson, not '%s'", optarg);
        break;
      case deredden_option:
        line.deredden = true;
        break;
      case extinction_columns_option: {
        five_columns columns;
        std::string why;
        if (!parse_extinction_list(optarg, columns, why)) return usage_error("%s", why.c_str());
        line.extinction_columns = columns;
        // Set here as well, so that the check of --deredden against the format covers this option
        // without a test of its own.
        line.deredden = true;
        break;
      }
      case ids_option:
        if (*optarg == '\0') return usage_error("an empty --ids file name");
        line.ids = optarg;
        break;
      case id_column_option:
        if (*optarg == '\0') return usage_error("an empty --id-column name");
        line.id_column = optarg;
        break;
      case pca_option:
        line.pca = true;
        break;
      case components_option:
        if (*optarg == '\0') return usage_error("an empty --components file name");
        line.components = optarg;
        break;
      case plot_option: {
        plot::plot_format format;
        // Only whether the extension is known matters here: the format found is dropped and the
        // file name kept. A wrong extension is thus refused before any catalogue is read.
        if (!plot::plot_format_of(optarg, format))
          return usage_error("--plot takes a file name ending in .png, .svg or .pdf, not '%s'",
                             optarg);
        line.plot = optarg;
        break;
      }
      case table_option: {
        table_format format;
        if (!table_format_of(optarg, format))
          return usage_error("--table takes a file name ending in %s, not '%s'", table_extensions(),
                             optarg);
        line.table = optarg;
        break;
      }
      case 'e': {
        float value;
        command_action action = command_action::usage_error;
        if (!parse_max_error(optarg, value, action)) return action;
        line.max_error = value;
        break;
      }
      case files_from_option:
        if (*optarg == '\0') return usage_error("an empty --files-from file name");
        line.files_from = optarg;
        break;
      case threads_option: {
        std::int64_t threads;
        // The upper bound also keeps the cast to unsigned from losing anything.
        if (!parse_rows(optarg, threads) || threads > 4096)
          return usage_error("--threads needs a whole number from 1 to 4096, not '%s'", optarg);
        line.threads = static_cast<unsigned>(threads);
        break;
      }
      case part_size_option:
        if (!parse_size(optarg, line.part_size))
          return usage_error("--part-size needs a size in bytes, such as 65536 or 16M, not '%s'",
                             optarg);
        break;
      case progress_option:
        // Both progress options write the same field, so the later one on the command line wins.
        line.progress = progress_mode::on;
        break;
      case no_progress_option:
        line.progress = progress_mode::off;
        break;
      // An option lacks its argument when it is the last word, and optind has already moved past
      // it, so argv[optind - 1] is the word to name.
      case ':':
        // optopt holds a long option's value, not its name.
        if (std::strncmp(argv[optind - 1], "--", 2) == 0)
          return usage_error("option '%s' requires an argument", argv[optind - 1]);
        return usage_error("option requires an argument -- '%c'", optopt);
      // getopt returns '?' for several mistakes, told apart by optopt: for a long option given a
      // value it does not take, that option's value; for an unknown short option, its character;
      // for an unknown or ambiguous long option, 0.
      default: {
        // A long option given a value it does not take (--pca=1): optopt
        // holds the option's value, not a character to show.
        const char* given = argv[optind - 1];
        if (optopt != 0 && std::strncmp(given, "--", 2) == 0) {
          const char* equals = std::strchr(given, '=');
          // The precision cuts the word at its equals sign: --pca=1 has it at offset 5, so '--pca'
          // is shown. It is an int because %.*s takes one.
          const int name = equals != nullptr ? static_cast<int>(equals - given)
                                             : static_cast<int>(std::strlen(given));
          return usage_error("option '%.*s' doesn't allow an argument", name, given);
        }
        // A negative number, as MAX_ERROR (-0.1), is no option: it is told
        // as the MAX_ERROR it was meant to be. getopt stops at its first
        // character, the argument still to come when more follow it.
        for (const int at : {optind, optind - 1}) {
          // For -0.1 getopt stops at the 0 with characters left, so the word is still at optind;
          // for -5 nothing is left and it is at optind - 1. At the end of argv optind names no
          // word, hence the bound.
          const char* word = at < argc ? argv[at] : nullptr;
          float value;
          command_action refused;
          // The second character must be the one getopt refused, which ties the word to this
          // error. The text after the sign must read as a plain number; parse_max_error comes last
          // because it prints, and it is given the word with its sign so that the message shows
          // what was typed.
          if (word != nullptr && word[0] == '-' && word[1] == optopt && optopt != 0 &&
              read_max_error(word + 1, value) == max_error_text::plain &&
              !parse_max_error(word, value, refused))
            return refused;
        }
        // A long option with a nonzero optopt has returned above, so this is a short letter such
        // as the x of -x.
        if (optopt != 0) return usage_error("invalid option -- '%c'", optopt);
        // getopt tells an abbreviation of several options (--p) as it
        // tells an unknown one: the options it may stand for are named.
        if (std::strncmp(given, "--", 2) == 0) {
          const char* typed = given + 2;
          // The name ends at an equals sign, if there is one, so --p=3 is looked up as p.
          const std::size_t length = std::strcspn(typed, "=");
          std::string possible;
          int count = 0;
          for (const option& o : options) {
            // Comparing just the typed length finds the names that begin with it: p matches
            // progress, pca, plot and part-size, a count of 4. With no match the word falls
            // through to the message for an unrecognized option.
            if (o.name == nullptr || std::strncmp(o.name, typed, length) != 0) continue;
            possible += std::string(" '--") + o.name + "'";
            ++count;
          }
          if (count > 1)
            return usage_error("option '--%.*s' is ambiguous; possibilities:%s",
                               static_cast<int>(length), typed, possible.c_str());
        }
        return usage_error("unrecognized option '%s'", given);
      }
    }
  }
  // The checks on combinations wait until the loop is over, so that the order of the options does
  // not matter: --fluxes may come before --columns.
  if (line.fluxes && !line.columns)
    return usage_error("--fluxes tells what the columns named with --columns hold; name them");
  if (line.flux_errors_named && !line.fluxes)
    return usage_error("--flux-errors tells what the error columns of --fluxes hold; add --fluxes");
  // Under the automatic format it is not known yet whether the catalogue is a table, so nothing is
  // refused here.
  if (line.deredden && line.format != catalogue_format::automatic && !reader_of(line.format).table)
    return usage_error("--deredden applies to tables, not to --format=%s",
                       format_word(line.format));
  if (line.format != catalogue_format::automatic) {
    // An empty string means that no option is at odds with the format; otherwise the text is the
    // start of the message, finished below with the format's name.
    const std::string unfit = unfit_option(line.format, line.columns.has_value(), line.hdu != 0);
    if (!unfit.empty())
      return usage_error("%s, not to --format=%s", unfit.c_str(), format_word(line.format));
  }
  // Each output its own file.
  const std::optional<std::string>* outputs[] = {&line.ids, &line.components, &line.plot,
                                                 &line.table};
  // Compares each of the four with the data file and then with those after it, so a pair is met
  // once: --ids=a with --plot=a is found at a = 0, b = 2. Options not given are skipped.
  for (std::size_t a = 0; a < 4; ++a) {
    if (!*outputs[a]) continue;
    if (**outputs[a] == line.output)
      return usage_error("two outputs in one file: '%s'", line.output.c_str());
    for (std::size_t b = a + 1; b < 4; ++b)
      if (*outputs[b] && **outputs[a] == **outputs[b])
        return usage_error("two outputs in one file: '%s'", outputs[a]->value().c_str());
  }
  // With two operands or more, the last is the maximum error, unless -e
  // gave it; so is the one operand beside --files-from.
  int arguments = argc - optind;
  // 'a.txt b.txt 0.1' gives two catalogues and the error 0.1, while a lone 'a.txt' is a catalogue
  // and leaves the error unset. With -e, or --max-error, a last operand of 0.1 would be taken as a
  // catalogue's name.
  const bool error_last =
      !line.max_error && (arguments >= 2 || (arguments == 1 && line.files_from));
  if (error_last) {
    float value;
    command_action action = command_action::usage_error;
    // getopt_long moves operands behind the options as it scans, so the last word of argv is the
    // last operand even when options were typed after it.
    if (!parse_max_error(argv[argc - 1], value, action)) return action;
    line.max_error = value;
    // Leaves the error's word out of the loop that collects the catalogues.
    --arguments;
  }
  for (int k = 0; k < arguments; ++k) line.catalogues.emplace_back(argv[optind + k]);
  // The whole name must be '-': './-' is a file's name and does not count.
  const bool from_stdin =
      std::find(line.catalogues.begin(), line.catalogues.end(), "-") != line.catalogues.end();
  // One stream cannot be read as two things. The comparison is false when --files-from was not
  // given, as an empty optional equals no string.
  if (from_stdin && line.files_from == "-")
    return usage_error("standard input cannot give both the catalogue names and a catalogue");
  // Comes after the operands are split, so that a MAX_ERROR given as the last operand counts as
  // well as one given with -e.
  if ((from_stdin || line.files_from == "-") && !line.max_error)
    return usage_error(
        "reading the catalogue from standard input needs MAX_ERROR on the command line");
  return command_action::run;
}

// The text goes out through fputs, not as a printf format, so a percent sign in it would need no
// doubling. It repeats by hand the option names, words and defaults that the parser uses: a change
// to the options table or to a case above needs its lines here changed too.
void print_help(std::FILE* out) {
  std::fputs(
      "Usage: hueprep [OPTION]... [CATALOGUE... [MAX_ERROR]]\n"
      "Select the objects of a u, g, r, i, z catalogue whose magnitudes are valid and\n"
      "whose four colour errors are at most MAX_ERROR; centre their colour indices\n"
      "u-g, g-r, g-i, g-z, write them with their errors to var.dat and print their\n"
      "averages and covariance matrix.\n"
      "\n"
      "CATALOGUE and MAX_ERROR answer the two questions the program otherwise asks\n"
      "on standard output; a CATALOGUE of - reads standard input (then MAX_ERROR\n"
      "must be given too; a file named - is ./-).\n"
      "\n"
      "Several catalogues (the last operand is then MAX_ERROR) are read as one made\n"
      "of them in order; a directory stands for the files in it, in name order.\n"
      "They are read on several threads, with every output as on one.\n"
      "\n"
      "  -e, --max-error=E   the maximum error: every operand is a catalogue\n"
      "      --files-from=FILE  read more catalogue names from FILE, one a line\n"
      "                      (- for standard input)\n"
      "      --threads=N     run on N threads (default: the CPUs this process may use)\n"
      "      --part-size=SIZE  cut large plain files into ranges of SIZE bytes (K, M,\n"
      "                      G) read by the threads (default: by the file's size)\n"
      "  -o, --output=FILE   write the data file to FILE instead of var.dat\n"
      "      --max-rows=N    hold up to N selected objects (default 300000)\n"
      "      --on-bad-line=MODE  what a bad line does -- a line of fixed-column\n"
      "                      text whose columns 164-218 do not hold ten numbers, a\n"
      "                      table's row with a wrong number of fields or no number\n"
      "                      in one of the ten columns: stop the reading there (the\n"
      "                      default for fixed-column text), skip it, or fail the\n"
      "                      run (the default for tables); blank lines at the end\n"
      "                      are no bad lines\n"
      "      --format=FORMAT read the catalogue as FORMAT: auto (the default), fixed,\n"
      "                      csv, tsv, ecsv, fits, votable, parquet, basic,\n"
      "                      commented_header, fixed_width, ipac or vizier_tsv\n"
      "      --columns=LIST  a table's ten columns, U,ERR_U,G,ERR_G,R,ERR_R,I,ERR_I,\n"
      "                      Z,ERR_Z, each a name (any case) or NAME[k], element k\n"
      "                      (from 0) of an array column; by default psfMag_u and\n"
      "                      psfMagErr_u ...,\n"
      "                      PSFMAG[0..4] and ERR_PSFMAG[0..4] or PSFMAGERR[0..4],\n"
      "                      u and err_u ..., or u_psfMag and u_psfMagErr ...,\n"
      "                      whichever one the table holds; where none, fluxes:\n"
      "                      PSFFLUX[0..4] and PSFFLUX_IVAR[0..4] (nanomaggies) or\n"
      "                      u_psfFlux and u_psfFluxErr ... (nJy)\n"
      "      --hdu=N         read FITS extension N, or a VOTable's N-th TABLE (by\n"
      "                      default the first table that holds the columns)\n"
      "      --fluxes=UNIT   the columns named with --columns hold fluxes and their\n"
      "                      errors, in nanomaggies or nanojansky\n"
      "      --flux-errors=KIND  their errors as sigma (the default) or ivar, the\n"
      "                      inverse variance\n"
      "      --magnitudes=KIND  the magnitudes of fluxes in nanomaggies: asinh\n"
      "                      (SDSS's, the default) or pogson (22.5 - 2.5 log10 f)\n"
      "      --deredden      take the Galactic extinction off the magnitudes, from\n"
      "                      the columns extinction_u ... or EXTINCTION[0..4]\n"
      "      --extinction-columns=LIST  those five columns, u to z, by name\n"
      "                      (implies --deredden)\n"
      "      --ids=FILE      write, for each row of the data file, its object's line\n"
      "                      number (a table's row number) and a table's identifier\n"
      "      --id-column=NAME the identifier (default: the first of objID, SDSS_NAME,\n"
      "                      source_id, THING_ID the table has)\n"
      "      --pca           print the principal components of the covariance matrix\n"
      "                      after it: eigenvalue, fraction, cumulative fraction and\n"
      "                      the loadings on u-g, g-r, g-i, g-z, largest first\n"
      "      --components=FILE  write each data file row's coordinates along the\n"
      "                      four principal axes\n"
      "      --plot=FILE     draw a corner plot of the selected colours, as PNG, SVG\n"
      "                      or PDF by FILE's extension\n"
      "      --table=FILE    write one table of the selected objects: where each\n"
      "                      stands, its colours u-g, g-r, g-i, g-z, their errors\n"
      "                      and with --pca its projections; CSV, ECSV, FITS or\n"
      "                      Parquet by FILE's extension\n"
      "      --progress      show a progress line on standard error\n"
      "      --no-progress   never show it (default: only on a terminal)\n"
      "  -h, --help          display this help and exit\n"
      "  -V, --version       output version information and exit\n"
      "\n"
      "Exit status:\n"
      "  0  success\n"
      "  1  a failure: no answer, a catalogue that cannot be read or is no\n"
      "     catalogue, too many selected objects, or an output file that\n"
      "     cannot be written\n"
      "  2  a wrong command line\n"
      "\n"
      "Examples:\n"
      "  hueprep -o colours.dat catalogue.txt 0.1\n"
      "  hueprep --pca --plot colours.png query.csv 0.1\n"
      "  hueprep DR16Q_v4.fits.gz 0.1\n"
      "  hueprep -e 0.1 GaiaSource/\n",
      out);
}

// The columns, the extinction columns and the identifier's name are passed as pointers into the
// line, null when not given. The line must therefore outlive the reading options and keep those
// members unchanged while they are in use.
void ask_reading(const command_line& line, reading_options& reading) {
  reading.on_bad_line = line.on_bad_line;
  reading.format = line.format;
  reading.columns = line.columns ? &*line.columns : nullptr;
  reading.hdu = line.hdu;
  // Without --fluxes this member keeps what the caller's reading_options held.
  if (line.fluxes) reading.named_photometry = {*line.fluxes, line.flux_error_kind};
  reading.nanomaggies_as = line.magnitudes;
  reading.deredden = line.deredden;
  reading.extinction = line.extinction_columns ? &*line.extinction_columns : nullptr;
  reading.id_column = line.id_column ? &*line.id_column : nullptr;
}

// An explicit --progress or --no-progress decides alone, even when standard error is a file; the
// terminal is looked at in automatic mode only.
bool progress_shown(progress_mode mode) {
  if (mode != progress_mode::automatic) return mode == progress_mode::on;
  const char* term = std::getenv("TERM");
  // An unset TERM does not rule the line out, and testing for null first keeps strcmp from being
  // given a null pointer. Only the exact word dumb turns it off on a terminal.
  return ::isatty(STDERR_FILENO) == 1 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

}  // namespace hueprep::cli
