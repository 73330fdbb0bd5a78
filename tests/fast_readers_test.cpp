// The two fast readers of value slices, the slice reader (with each way of
// classifying the bytes) and the layout reader, in one typed table against
// read_reals, the definition of the values; then what the layout reader
// alone does, remembering layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hueprep/numbers/free_format.h"
#include "hueprep/numbers/layout_reader.h"
#include "hueprep/numbers/slice_reader.h"
#include "hueprep/numbers/value_slice.h"
#include "value_slices.h"

namespace fast_readers_test {
namespace {

using namespace hueprep::numbers;

// Each reader as the tests make and use it. A layout is planned the second
// time running that the layout reader meets it, so a slice it leaves is
// given to it once more.
struct sse2_slices {
  static slice_reader make(int count) { return slice_reader(count, slice_reader::vectors::sse2); }
  static bool find(slice_reader& r, const char* first, std::size_t size) {
    return r.find(first, size);
  }
};
struct avx2_slices {
  static slice_reader make(int count) { return slice_reader(count, slice_reader::vectors::avx2); }
  static bool find(slice_reader& r, const char* first, std::size_t size) {
    return r.find(first, size);
  }
};
struct layouts {
  static layout_reader make(int count) { return layout_reader(count); }
  static bool find(layout_reader& r, const char* first, std::size_t size) {
    return r.find(first, size) || r.find(first, size);
  }
};

// Reads `slice` with a reader of that kind and checks any values it gives
// against read_reals; returns whether the reader took the slice.
template <class Kind, class Reader>
bool read_and_compare(Reader& reader, const std::string& slice, int count, char filler) {
  const framed f(slice, filler);
  if (!Kind::find(reader, f.first(), slice.size())) return false;
  float fast[slice_values];
  for (int i = 0; i < count; ++i) fast[i] = reader.value(i);
  expect_read_reals_values(slice, fast, count);
  return true;
}

template <class Kind>
class FastReader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::is_same_v<Kind, avx2_slices> && !has_avx2())
      GTEST_SKIP() << "no AVX2 on this processor";
  }
};

using kinds = ::testing::Types<sse2_slices, avx2_slices, layouts>;
class kind_names {
 public:
  template <class Kind>
  static std::string GetName(int) {
    if (std::is_same_v<Kind, sse2_slices>) return "SliceReaderSSE2";
    if (std::is_same_v<Kind, avx2_slices>) return "SliceReaderAVX2";
    return "LayoutReader";
  }
};
TYPED_TEST_SUITE(FastReader, kinds, kind_names);

// Each rule the readers decide by, tokens at the slice's edges, more values
// than asked for, a value cut by the slice's end, among fillers that must not
// matter.
TYPED_TEST(FastReader, TakesPlainDecimalsAndLeavesTheRest) {
  // `other_after`: bytes after the values read that are no blank, digit,
  // point or minus sign, which the slice reader never looks at and the
  // layout reader, whose layouts span the whole slice, leaves to read_reals.
  const struct {
    std::string slice;
    int count;
    bool taken;
    bool other_after = false;
  } cases[] = {
      {" 21.67 .149 20.26 .016 19.61 .015 19.28 .016 19.09 .044", 10, true},
      {" 99.99 9.99 22.31 .083 21.98 .109 21.87 .159 21.83 .556", 10, true},
      // signs, points at either end, seven digits, a value touching the end
      {"-1 -0 -.5 5. 0.0 1234567 .1234567 123456.7 -9.999999 0", 10, true},
      {"1234567 -1234567 -.0000001 9999999. 0000000", 5, true},
      {"1 2 3 1.2.3 -", 3, true},  // what follows the values read does not matter
      {"1 2 x", 2, true, true},
      {"1234567. -1234567 -.123456", 3, true},             // eight bytes, seven digits
      {"-.1234567 -123456.7", 2, true},                    // nine bytes with the sign
      {"1 2 3 4 5 6 7 8 9 10 11 12", 10, true},            // more values than asked for
      {"1 2 3 4 5 6 7 8 9 10 e", 10, true, true},          // what follows the tenth
      {"  .5", 1, true},                                   // a value ending the slice
      {std::string(63, '7').replace(7, 1, " "), 1, true},  // the widest slice
      {"12345678", 1, false},                              // eight digits
      {"-12345678", 1, false},
      {"1.2.3", 1, false},
      {"1-2", 1, false},
      {"5-", 1, false},
      {"- 5", 1, false},
      {". 5", 1, false},
      {"-.", 1, false},  // no digit
      {"+5", 1, false},
      {"1e5", 1, false},
      {"1 2 3 4 5 6 7 8 9 1e", 10, false},
      {"1\t2", 2, false},
      {"1,2", 2, false},
      {"NaN", 1, false},
      {"1 x 2", 2, false},  // anything but blanks, digits, points and minus signs
      {"1 2", 3, false},    // too few values
      {"", 1, false},
  };
  for (const auto& c : cases) {
    for (const char filler : {' ', '9', '.', '-', 'x'}) {
      auto reader = TypeParam::make(c.count);
      const bool taken = c.taken && !(std::is_same_v<TypeParam, layouts> && c.other_after);
      EXPECT_EQ(read_and_compare<TypeParam>(reader, c.slice, c.count, filler), taken)
          << '"' << c.slice << "\" filler " << filler;
    }
  }
}

// Every token of up to five bytes of digits, points and minus signs, as the
// only value of a slice and as the tenth, cut by the slice's end: the reader
// takes exactly the plain decimals, each with read_reals' value.
TYPED_TEST(FastReader, EveryShortToken) {
  const char alphabet[] = "0123456789.-";
  auto one = TypeParam::make(1), ten = TypeParam::make(10);
  std::string token;
  long taken = 0;
  for (int length = 1; length <= 5; ++length) {
    std::vector<int> digit(static_cast<std::size_t>(length), 0);
    for (;;) {
      token.assign(static_cast<std::size_t>(length), ' ');
      for (int k = 0; k < length; ++k)
        token[static_cast<std::size_t>(k)] = alphabet[digit[static_cast<std::size_t>(k)]];
      const bool plain = plain_decimal_token(token);
      EXPECT_EQ(read_and_compare<TypeParam>(one, " " + token + " 1", 1, '7'), plain) << token;
      EXPECT_EQ(read_and_compare<TypeParam>(ten, "1 2 3 4 5 6 7 8 9 " + token, 10, '7'), plain)
          << token;
      if (::testing::Test::HasFailure()) return;
      taken += plain;
      int k = length - 1;
      while (k >= 0 && ++digit[static_cast<std::size_t>(k)] == 12)
        digit[static_cast<std::size_t>(k--)] = 0;
      if (k < 0) break;
    }
  }
  EXPECT_GT(taken, 100000);
}

// Slices in many layouts, in random order -- more than the layout reader
// remembers at once -- with fresh digits each time: every slice of ten whole
// plain values is taken, with read_reals' values, and no plan goes stale.
TYPED_TEST(FastReader, AgreesWithReadRealsAcrossManyLayouts) {
  std::mt19937_64 rng(5);
  auto plain_value = [&] {
    std::string v = rng() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(rng() % 7);
    const int point =
        static_cast<int>(rng() % static_cast<unsigned>(digits + 2));  // digits + 1: no point
    for (int i = 0; i < digits; ++i) {
      if (i == point) v += '.';
      v += static_cast<char>('0' + rng() % 10);
    }
    if (point == digits) v += '.';
    return v;
  };
  // Layouts: the shapes of value slices, digits to be drawn anew per use.
  std::vector<std::string> shapes;
  for (int n = 0; n < 60; ++n) {
    std::string s;
    for (int k = 0; k < 10; ++k) s += std::string(1 + rng() % 2, ' ') + plain_value();
    if (s.size() >= slice_window) s.resize(slice_window - 1);
    shapes.push_back(s);
  }
  auto fill = [&](std::string s) {
    for (char& c : s)
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + rng() % 10);
    return s;
  };
  auto reader = TypeParam::make(10);
  int taken = 0, plain = 0;
  for (int n = 0; n < 100000; ++n) {
    const std::string slice = fill(shapes[rng() % (n % 2 ? 4 : shapes.size())]);
    float probe[10];
    plain += read_reals(slice.data(), slice.data() + slice.size(), probe, 10) == read_status::ok;
    taken += read_and_compare<TypeParam>(reader, slice, 10, static_cast<char>("9 .-"[n % 4]));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(plain, 50000);
  EXPECT_EQ(taken, plain) << "a plain layout was left to the general reading";
}

// The layout reader alone: slices that share the blanks and points of a
// layout just read, and so meet its plan, but differ from it in one byte or
// in where the slice ends.
TEST(LayoutReader, RemembersLayoutsWithoutBeingFooled) {
  auto read = [](layout_reader& reader, const std::string& slice, int count, char filler) {
    return read_and_compare<layouts>(reader, slice, count, filler);
  };
  for (const std::string base : {" 21.67 .149 20.26 .016 19.61 .015 19.28 .016 19.09 .04412",
                                 "-1.5 -.25 -3 4 -0 5. -6.0 -7777777 8 -9.9 -1"}) {
    layout_reader reader(10);
    for (std::size_t i = 0; i < base.size(); ++i) {
      if (base[i] == ' ' || base[i] == '.') continue;
      for (const char c : {'-', ':', '/', ',', '0', '9'}) {
        std::string other = base;
        other[i] = c;
        EXPECT_TRUE(read(reader, base, 10, ' '));
        read(reader, other, 10, ' ');
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  // The same bytes, the slice ending inside the last value.
  layout_reader four(4);
  EXPECT_TRUE(read(four, "1 2 3 45", 4, ' '));
  EXPECT_TRUE(read(four, "1 2 3 4", 4, '5'));
}

// A new layout is planned the second time running that its set meets it,
// and read from then on.
TEST(LayoutReader, PlansALayoutMetTwiceRunning) {
  layout_reader reader(2);
  const framed a("1.5 2.25", ' '), b("12.5 2.2", ' ');
  EXPECT_FALSE(reader.find(a.first(), 8));  // met first: left to the slice reader
  ASSERT_TRUE(reader.find(a.first(), 8));   // met again: planned
  EXPECT_EQ(reader.value(0), 1.5f);
  EXPECT_EQ(reader.value(1), 2.25f);
  EXPECT_FALSE(reader.find(b.first(), 8));
  ASSERT_TRUE(reader.find(b.first(), 8));
  EXPECT_EQ(reader.value(0), 12.5f);
  ASSERT_TRUE(reader.find(a.first(), 8));  // both remembered
  EXPECT_EQ(reader.value(1), 2.25f);
}

}  // namespace
}  // namespace fast_readers_test
