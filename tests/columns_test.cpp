// The ten columns of a table: the list --columns takes, and the choice by
// the survey's naming conventions or by the names given.
#include "hueprep/formats/columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace columns_test {
namespace {

using namespace hueprep;

// The ten columns as the rows below write them: NAME, or NAME[k] for an
// element of an array, separated by commas.
std::string listed(const ten_columns& ten) {
  std::string s;
  for (const column_ref& ref : ten) {
    // The comma goes before a name once s holds something, so it separates names and never leads
    // or trails.
    if (!s.empty()) s += ',';
    s += ref.name;
    // A negative element stands for a plain column, so element 0 still prints its index: PSFMAG
    // with element 0 gives PSFMAG[0], and u gives just u. The index is written back from the
    // number, which is why j[007] is expected to return as j[7].
    if (ref.element >= 0) s.append("[").append(std::to_string(ref.element)).append("]");
  }
  return s;
}

// Each list goes through parse_column_list; an accepted one is compared by its columns as listed()
// writes them, a refused one by the exact text of the reason. The rows sit on the edges of the
// rules: nine, ten and eleven names, empty names in several places, and the largest int as an
// index beside the number after it.
TEST(Columns, ListOfTenNames) {
  // Starts with the quote that closes the offending name: a row gives "--columns: 'j[x]" and this
  // completes it.
  const std::string not_k = "' is no NAME[k] with k a whole number from 0";
  // Ends just before the number of names found, which each row appends: a,b,c gives "not 3". Lists
  // of more than ten names have a message of their own without a count, and an eleventh name that
  // is empty gets that message too, not the one for empty names.
  const std::string count =
      "--columns takes ten column names (u, its error, g, its error, ... z, its error), not ";
  struct Case {
    const char* text;
    bool parsed;
    std::string columns_or_why;  // the columns as listed(), or why the list is refused
  } cases[] = {
      {"u,err_u,g,err_g,r,err_r,i,err_i,z,err_z", true, "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z"},
      {"PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
       "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]",
       true,
       "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
       "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]"},
      {"a,b,c,d,e,f,g,h,i,j[007]", true, "a,b,c,d,e,f,g,h,i,j[7]"},
      {"a,b,c,d,e,f,g,h,i,j[2147483647]", true, "a,b,c,d,e,f,g,h,i,j[2147483647]"},
      {"a,b,c,d,e,f,g,h,i,j[", true, "a,b,c,d,e,f,g,h,i,j["},  // no element without its ']'
      {"a,b,c", false, count + "3"},
      {"a,b,c,d,e,f,g,h,i", false, count + "9"},
      {"a,b,c,d,e,f,g,h,i,j,k", false, "--columns takes ten column names, not more"},
      {"a,b,c,d,e,f,g,h,i,j,", false, "--columns takes ten column names, not more"},
      {"", false, "--columns: an empty column name"},
      {"a,,c,d,e,f,g,h,i,j", false, "--columns: an empty column name"},
      {"a,b,c,d,e,f,g,h,i,[3]", false, "--columns: an empty column name"},
      {"a,b,c,d,e,f,g,h,i,j[x]", false, "--columns: 'j[x]" + not_k},
      {"a,b,c,d,e,f,g,h,i,j[]", false, "--columns: 'j[]" + not_k},
      {"a,b,c,d,e,f,g,h,i,j[-1]", false, "--columns: 'j[-1]" + not_k},
      {"a,b,c,d,e,f,g,h,i,j[+1]", false, "--columns: 'j[+1]" + not_k},
      {"a,b,c,d,e,f,g,h,i,j[1.5]", false, "--columns: 'j[1.5]" + not_k},
      {"a,b,c,d,e,f,g,h,i,j[2147483648]", false, "--columns: 'j[2147483648]" + not_k},
      {"a,b,c,d,e,f,g,h,i,j]", false, "--columns: 'j]" + not_k},
  };
  for (const auto& c : cases) {
    // Names the row in the output of a failure; the trace ends with the iteration.
    SCOPED_TRACE(c.text);
    // Declared anew for each row, so nothing parsed from an earlier list can make a later one
    // pass.
    ten_columns columns;
    std::string why;
    // A wrong verdict ends the whole test here, since the next comparison would then read
    // whichever of columns and why was not filled in.
    ASSERT_EQ(parse_column_list(c.text, columns, why), c.parsed) << why;
    EXPECT_EQ(c.parsed ? listed(columns) : why, c.columns_or_why);
  }
}

// A table's columns as the rows below write them, separated by blanks:
// NAME a number, NAME[n] an array of n numbers, NAME(text) a column of text.
std::vector<table_column> table_of(const std::string& columns) {
  std::vector<table_column> table;
  std::istringstream in(columns);
  // Extraction splits on blanks and skips repeated ones, so a column name in these rows cannot
  // contain a blank.
  for (std::string name; in >> name;) {
    // Starts from table_column's defaults, and the suffixes below change only what they speak of;
    // a bare NAME keeps them all.
    table_column c;
    if (name.ends_with("(text)")) {
      c.numeric = false;
      name.resize(name.size() - 6);
    }
    // Has to come before the general search for a bracket: with [*] still in place, std::stol
    // would be handed "*]" and throw. Once the three characters are cut, PSFMAG[*] is PSFMAG and
    // the search finds no bracket.
    if (name.ends_with("[*]")) {  // lists of varying length
      c.numeric = false;
      c.varying = true;
      name.resize(name.size() - 3);
    }
    // For PSFMAG[5], open is 6: std::stol reads 5 from "5]" and stops at the bracket, and only
    // then is the name cut to its first six characters, because the cut discards the digits.
    if (const std::size_t open = name.find('['); open != std::string::npos) {
      c.repeat = std::stol(name.substr(open + 1));
      name.resize(open);
    }
    c.name = name;
    // Columns keep the order of the string, so an index into this vector is the position the rows
    // expect.
    table.push_back(c);
  }
  return table;
}

// What choose_columns says when no convention matches, for a table of `names`.
std::string none_known(const std::string& names) {
  // Rows compare this text whole, so a change in the wording or in the conventions listed has to
  // be made here as well. The caller writes names as the message shows them: separated by a comma
  // and a blank, arrays with their length as in PSFMAG[4], and text columns without the (text)
  // mark.
  return "no u, g, r, i, z magnitudes with errors under the names hueprep knows (psfMag_u and "
         "psfMagErr_u ..., PSFMAG[0..4] and ERR_PSFMAG[0..4] or PSFMAGERR[0..4], u and err_u ..., "
         "u_psfMag and u_psfMagErr ...), nor fluxes with theirs (PSFFLUX[0..4] and "
         "PSFFLUX_IVAR[0..4], u_psfFlux and u_psfFluxErr ...); "
         "the table has " +
         names +
         "; name them with --columns=U,ERR_U,G,ERR_G,R,ERR_R,I,ERR_I,Z,ERR_Z (fluxes with "
         "--fluxes=UNIT too)";
}

// Each row's table is built by table_of and given to choose_columns, with the parsed --columns
// list or with a null pointer that leaves the choice to the conventions. The verdict and message
// are checked for every row, the columns and positions only where ten were chosen.
TEST(Columns, ChosenByConventionOrByName) {
  // These lists run as magnitude then error for u, g, r, i, z, whatever order the table has. They
  // serve twice: as the columns expected, and as the --columns= suggestions inside the message
  // about several conventions.
  const std::string psf_names =
      "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
      "psfMag_z,psfMagErr_z";
  const std::string err_psfmag =
      "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
      "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]";
  const std::string psfmagerr =
      "PSFMAG[0],PSFMAGERR[0],PSFMAG[1],PSFMAGERR[1],PSFMAG[2],PSFMAGERR[2],PSFMAG[3],"
      "PSFMAGERR[3],PSFMAG[4],PSFMAGERR[4]";
  const std::string band_names = "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z";
  // The rows append one indented --columns= line for each convention that matched.
  const std::string several = "magnitudes under several names hueprep knows; choose with one of";
  // A CasJobs query's columns, in the order it gave them.
  const std::string casjobs =
      "objID ra psfMagErr_i psfMag_i psfMagErr_u psfMagErr_g psfMag_g psfMag_r psfMag_u "
      "psfMagErr_z psfMagErr_r psfMag_z note(text) dec";
  // All magnitudes come before all errors, so each error stands five places after its magnitude
  // and the expected positions run 0, 5, 1, 6 and so on.
  const std::string bands = "u g r i z err_u err_g err_r err_i err_z";
  // Only the last of the ten is text. That alone keeps the convention from matching, and when the
  // column is named outright it is reported as holding no numbers.
  const std::string text_error = "u g r i z err_u err_g err_r err_i err_z(text)";

  struct Case {
    const char* what;
    std::string table;
    const char* named;  // --columns, or nullptr
    column_choice choice;
    // A convention's match is listed in the convention's own spelling even if the table has U and
    // ERR_U, while names from --columns keep the case they were given in.
    std::string columns;              // chosen, as listed(); checked when chosen
    // Places in the table counted from 0, in the order of the ten columns: casjobs has psfMag_u at
    // 8 and psfMagErr_u at 4. Elements of one array share its place, so PSFMAG[0] to PSFMAG[4]
    // repeat the same number.
    std::array<int, 10> positions{};  // checked when chosen
    std::string message;
  } cases[] = {
      {"psfMag_u with psfMagErr_u",
       casjobs,
       nullptr,
       column_choice::chosen,
       psf_names,
       {8, 4, 6, 5, 7, 10, 3, 2, 11, 9},
       ""},
      {"PSFMAG[0..4] with ERR_PSFMAG[0..4]",
       "SDSS_NAME(text) PSFMAG[5] ERR_PSFMAG[5]",
       nullptr,
       column_choice::chosen,
       err_psfmag,
       {1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
       ""},
      {"PSFMAG[0..4] with PSFMAGERR[0..4]",
       "PSFMAGERR[5] PSFMAG[5]",
       nullptr,
       column_choice::chosen,
       psfmagerr,
       {1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
       ""},
      {"u with err_u",
       bands,
       nullptr,
       column_choice::chosen,
       band_names,
       {0, 5, 1, 6, 2, 7, 3, 8, 4, 9},
       ""},
      {"any case: the convention's names",
       "ERR_U U ERR_G G ERR_R R ERR_I I ERR_Z Z",
       nullptr,
       column_choice::chosen,
       band_names,
       {1, 0, 3, 2, 5, 4, 7, 6, 9, 8},
       ""},
      {"any case: arrays",
       "psfmag[5] Err_PsfMag[5]",
       nullptr,
       column_choice::chosen,
       err_psfmag,
       {0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
       ""},
      {"two conventions",
       casjobs + " " + bands,
       nullptr,
       column_choice::several_known,
       "",
       {},
       several + "\n  --columns=" + psf_names + "\n  --columns=" + band_names},
      {"two names for the errors' array",
       "PSFMAG[5] ERR_PSFMAG[5] PSFMAGERR[5]",
       nullptr,
       column_choice::several_known,
       "",
       {},
       several + "\n  --columns=" + err_psfmag + "\n  --columns=" + psfmagerr},
      {"no convention",
       "objID ra dec",
       nullptr,
       column_choice::none_known,
       "",
       {},
       none_known("objID, ra, dec")},
      {"arrays too short for the five bands",
       "PSFMAG[4] ERR_PSFMAG[5]",
       nullptr,
       column_choice::none_known,
       "",
       {},
       none_known("PSFMAG[4], ERR_PSFMAG[5]")},
      {"scalars where arrays are wanted",
       "PSFMAG ERR_PSFMAG",
       nullptr,
       column_choice::none_known,
       "",
       {},
       none_known("PSFMAG, ERR_PSFMAG")},
      {"fluxes without their errors",
       "PSFFLUX[5] u_psfFlux g_psfFlux r_psfFlux i_psfFlux z_psfFlux",
       nullptr,
       column_choice::none_known,
       "",
       {},
       none_known("PSFFLUX[5], u_psfFlux, g_psfFlux, r_psfFlux, i_psfFlux, z_psfFlux")},
      {"arrays where scalars are wanted",
       "u[2] g r i z err_u err_g err_r err_i err_z",
       nullptr,
       column_choice::none_known,
       "",
       {},
       none_known("u[2], g, r, i, z, err_u, err_g, err_r, err_i, err_z")},
      {"a column of text",
       text_error,
       nullptr,
       column_choice::none_known,
       "",
       {},
       none_known("u, g, r, i, z, err_u, err_g, err_r, err_i, err_z")},
      {"named, in another case, where two conventions match",
       casjobs + " " + bands,
       "PSFMAG_U,PSFMAGERR_U,PSFMAG_G,PSFMAGERR_G,PSFMAG_R,PSFMAGERR_R,PSFMAG_I,PSFMAGERR_I,"
       "PSFMAG_Z,PSFMAGERR_Z",
       column_choice::chosen,
       "PSFMAG_U,PSFMAGERR_U,PSFMAG_G,PSFMAGERR_G,PSFMAG_R,PSFMAGERR_R,PSFMAG_I,PSFMAGERR_I,"
       "PSFMAG_Z,PSFMAGERR_Z",
       {8, 4, 6, 5, 7, 10, 3, 2, 11, 9},
       ""},
      {"named elements of arrays of no convention",
       "objID MAG[5] MAG_ERR[5]",
       "MAG[4],MAG_ERR[4],MAG[3],MAG_ERR[3],MAG[2],MAG_ERR[2],MAG[1],MAG_ERR[1],MAG[0],MAG_ERR[0]",
       column_choice::chosen,
       "MAG[4],MAG_ERR[4],MAG[3],MAG_ERR[3],MAG[2],MAG_ERR[2],MAG[1],MAG_ERR[1],MAG[0],MAG_ERR[0]",
       {1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
       ""},
      {"a named column that is not there",
       bands,
       "u,err_u,g,err_g,r,err_r,i,err_i,z,err_y",
       column_choice::absent,
       "",
       {},
       "no column err_y in the table; it has u, g, r, i, z, err_u, err_g, err_r, err_i, err_z"},
      {"a named element past the array's end",
       "PSFMAG[5] ERR_PSFMAG[5]",
       "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
       "ERR_PSFMAG[3],PSFMAG[5],ERR_PSFMAG[4]",
       column_choice::absent,
       "",
       {},
       "column PSFMAG holds 5 values, PSFMAG[0] to PSFMAG[4]: there is no PSFMAG[5]"},
      {"a named array without its element",
       "PSFMAG[5] ERR_PSFMAG[5]",
       "PSFMAG,ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
       "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]",
       column_choice::absent,
       "",
       {},
       "column PSFMAG holds 5 values: name one as PSFMAG[k], k from 0 to 4"},
      {"a named column of text",
       text_error,
       "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z",
       column_choice::absent,
       "",
       {},
       "column err_z holds no numbers"},
      {"a named column of lists of varying length",
       "PSFMAG[*] ERR_PSFMAG[*]",
       "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
       "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]",
       column_choice::absent,
       "",
       {},
       "column PSFMAG holds lists of varying length, which hueprep does not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives outside the if because choose_columns is given its address further down.
    ten_columns named;
    if (c.named != nullptr) {
      std::string why;
      ASSERT_TRUE(parse_column_list(c.named, named, why)) << why;
    }
    chosen_columns chosen;
    // Unlike the parse above, a mismatch from here on is recorded without ending the test, so the
    // remaining rows still run.
    EXPECT_EQ(choose_columns(table_of(c.table), c.named != nullptr ? &named : nullptr, chosen),
              c.choice);
    // Checked on success too, where the message is expected to be empty.
    EXPECT_EQ(chosen.message, c.message);
    if (c.choice == column_choice::chosen) {
      EXPECT_EQ(listed(chosen.columns), c.columns);
      // The ten positions are copied into a std::array so that a single comparison covers them all
      // and a failure prints both sets.
      std::array<int, 10> positions;
      std::copy(chosen.position, chosen.position + 10, positions.begin());
      EXPECT_EQ(positions, c.positions);
    }
  }
}

}  // namespace
}  // namespace columns_test
