// The fields of the plain-text tables: a line split at blanks, with quotes;
// an ECSV header's array columns and the element of a row's JSON list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hueprep/formats/delimited/ecsv_arrays.h"
#include "hueprep/formats/whitespace/blank_split.h"

namespace text_fields_test {
namespace {

// Literal inputs go through split_blanks, list_element and ecsv_shapes, and the results are
// compared with values written out by hand. The first two report success by their return value and
// hand back views through an out parameter. The third works in two steps: it takes the header's
// lines one by one, in order, and then applies what they declared to columns that carry only a
// name.
TEST(TextFields, SplitAtBlanks) {
  struct Case {
    const char* line;
    bool complete;
    std::vector<std::string> fields;
  } cases[] = {
      {"a b  c", true, {"a", "b", "c"}},
      {"\t a\tb \r", true, {"a", "b"}},
      {"", true, {}},
      {"   ", true, {}},
      {"1 \"a b\" 2", true, {"1", "a b", "2"}},
      {"\"\" x", true, {"", "x"}},
      {"\"say \"\"hi\"\"\" \"a\"\"\"", true, {"say \"hi\"", "a\""}},
      {"1 \"open", false, {}},
      {"\"a\"\"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string_view> fields;
    // The field say "hi" is no contiguous piece of its line, where its quotes are doubled, so its
    // view needs other storage, which must outlive the views.
    std::string scratch;
    ASSERT_EQ(hueprep::whitespace::split_blanks(c.line, fields, scratch), c.complete);
    if (!c.complete) continue;
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields);
  }
}

TEST(TextFields, ElementOfAList) {
  struct Case {
    const char* text;
    // A list of another length yields nothing, even for a k it holds: three elements under a count
    // of 2 fail at k = 0.
    long count;  // the elements the header declares
    int k;
    const char* element;  // nullptr: none
  } cases[] = {
      {"[1.0,2.5,3]", 3, 0, "1.0"},   {"[1.0,2.5,3]", 3, 2, "3"},
      {"[1.0,2.5,3]", 3, 3, nullptr}, {" [ 1 , null ] ", 2, 1, "null"},
      {"[1.0,,3]", 3, 1, nullptr},    {"1.0", 1, 0, nullptr},
      {"[]", 1, 0, nullptr},          {"[1.0,2.5", 2, 0, nullptr},
      {"[1.0,2.5,3]", 2, 0, nullptr}, {"[1.0,2.5,3]", 4, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.k));
    std::string_view element;
    ASSERT_EQ(hueprep::delimited::list_element(c.text, c.count, c.k, element),
              c.element != nullptr);
    if (c.element != nullptr) {
      EXPECT_EQ(element, c.element);
    }
  }
}

TEST(TextFields, ArrayColumnsOfAnEcsvHeader) {
  hueprep::delimited::ecsv_shapes shapes;
  // Order matters: a block entry runs from its dash over the indented lines. The unindented schema
  // line ends the list, so the float64[7] after it must not reach flux, whose repeat stays 1.
  for (const char* line :
       {"datatype:", "- {name: objID, datatype: int64}",
        "- {name: PSFMAG, datatype: string, subtype: 'float32[5]'}",
        "- {name: grid, datatype: string, subtype: 'float64[3,2]'}",
        "- {name: varying, datatype: string, subtype: 'float64[null]'}", "- name: ERR_PSFMAG",
        "  unit: mag", "  datatype: string", "  subtype: float64[5]",
        "- {name: words, datatype: string, subtype: 'str[4]'}",
        // The block form with its keys sorted, as PyYAML writes it.
        "- datatype: string", "  name: SORTED", "  subtype: float32[5]", "- datatype: float32",
        "  name: flux", "schema: astropy-2.0", "  subtype: float64[7]"})
    shapes.take(line);
  std::vector<hueprep::table_column> columns;
  for (const char* name :
       {"objID", "PSFMAG", "grid", "varying", "ERR_PSFMAG", "words", "SORTED", "flux"})
    columns.push_back({name});
  shapes.apply(columns);
  std::vector<long> repeats;
  std::vector<bool> varying, single;
  for (const auto& c : columns) {
    repeats.push_back(c.repeat);
    varying.push_back(c.varying);
    single.push_back(c.single);
  }
  // Only a one-dimensional numeric subtype of fixed length gives a repeat; [3,2], [null] and
  // str[4] leave 1.
  EXPECT_EQ(repeats, (std::vector<long>{1, 5, 1, 1, 5, 1, 5, 1}));
  EXPECT_EQ(varying, (std::vector<bool>{false, false, false, true, false, false, false, false}));
  // The subtype decides for arrays, the datatype for the scalar flux.
  EXPECT_EQ(single, (std::vector<bool>{false, true, false, false, false, false, true, true}));
}

}  // namespace
}  // namespace text_fields_test
