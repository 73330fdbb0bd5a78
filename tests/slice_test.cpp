#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hueprep/text/free_format.h"
#include "hueprep/text/slice_reader.h"
#include "value_slices.h"

namespace {

using namespace hueprep::text;

// Every test runs on each way of classifying the bytes the processor has.
class SliceReader : public ::testing::TestWithParam<slice_reader::vectors> {
 protected:
  void SetUp() override {
    if (GetParam() == slice_reader::vectors::avx2 && !hueprep::text::has_avx2())
      GTEST_SKIP() << "no AVX2 on this processor";
  }
};

// Reads `slice` with the reader and checks any values it gives against
// read_reals; returns whether the reader took the slice.
bool read_and_compare(slice_reader& reader, const std::string& slice, int count, char filler) {
  const framed f(slice, filler);
  float fast[slice_reader::max_values];
  if (!reader.find(f.first(), slice.size())) return false;
  for (int i = 0; i < count; ++i) fast[i] = reader.value(i);
  expect_read_reals_values(slice, fast, count);
  return true;
}

// Each rule the reader decides by, tokens at the slice's edges, more values
// than asked for, a value cut by the slice's end.
TEST_P(SliceReader, TakesPlainDecimalsAndLeavesTheRest) {
  const struct {
    std::string slice;
    int count;
    bool taken;
  } cases[] = {
      {" 21.67 .149 20.26 .016 19.61 .015 19.28 .016 19.09 .044", 10, true},
      {" 99.99 9.99 22.31 .083 21.98 .109 21.87 .159 21.83 .556", 10, true},
      // signs, points at either end, seven digits, a value touching the end
      {"-1 -0 -.5 5. 0.0 1234567 .1234567 123456.7 -9.999999 0", 10, true},
      {"1234567 -1234567 -.0000001 9999999. 0000000", 5, true},
      {"1 2 3 1.2.3 -", 3, true},  // what follows the values read does not matter
      {"12345678", 1, false},      // eight digits
      {"1.2.3", 1, false},
      {"1-2", 1, false},
      {"- 5", 1, false},
      {". 5", 1, false},
      {"+5", 1, false},
      {"1e5", 1, false},
      {"1\t2", 2, false},
      {"1,2", 2, false},
      {"NaN", 1, false},
      {"1 2", 3, false},    // too few values
      {"1 x 2", 2, false},  // anything but blanks, digits, points and minus signs
      {"1 2 x", 2, true},   // after the values read, anything
      {"", 1, false},
      {std::string(63, '7').replace(7, 1, " "), 1, true},   // the widest slice
      {std::string(64, '7').replace(7, 1, " "), 1, false},  // too wide
      {"-.", 1, false},                                     // no digit
      {"5-", 1, false},                                     // a sign inside
      {"1234567. -1234567 -.123456", 3, true},              // eight bytes, seven digits
      {"-12345678", 1, false},
      {"-.1234567 -123456.7", 2, true},          // nine bytes with the sign
      {"1 2 3 4 5 6 7 8 9 10 11 12", 10, true},  // more values than asked for
      {"1 2 3 4 5 6 7 8 9 10 e", 10, true},      // what follows the tenth
      {"1 2 3 4 5 6 7 8 9 1e", 10, false},
      {"  .5", 1, true},  // a value ending the slice
  };
  for (const auto& c : cases) {
    for (const char filler : {' ', '9', '.', '-', 'x'}) {
      slice_reader reader(c.count, GetParam());
      const std::string& slice = c.slice;
      EXPECT_EQ(read_and_compare(reader, slice, c.count, filler), c.taken)
          << '"' << slice << "\" filler " << filler;
    }
  }
}

// Every token of up to five bytes of digits, points and minus signs, as the
// only value of a slice and as the tenth, cut by the slice's end: the reader
// takes exactly the plain decimals, each with read_reals' value.
TEST_P(SliceReader, EveryShortToken) {
  const char alphabet[] = "0123456789.-";
  slice_reader one(1, GetParam()), ten(10, GetParam());
  std::string token;
  long taken = 0;
  for (int length = 1; length <= 5; ++length) {
    std::vector<int> digit(static_cast<std::size_t>(length), 0);
    for (;;) {
      token.assign(static_cast<std::size_t>(length), ' ');
      for (int k = 0; k < length; ++k)
        token[static_cast<std::size_t>(k)] = alphabet[digit[static_cast<std::size_t>(k)]];
      const bool plain = plain_decimal_token(token);
      EXPECT_EQ(read_and_compare(one, " " + token + " 1", 1, '7'), plain) << token;
      EXPECT_EQ(read_and_compare(ten, "1 2 3 4 5 6 7 8 9 " + token, 10, '7'), plain) << token;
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

// Slices in many layouts, with fresh digits each time.
TEST_P(SliceReader, AgreesWithReadRealsAcrossManyLayouts) {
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
    if (s.size() >= slice_reader::window) s.resize(slice_reader::window - 1);
    shapes.push_back(s);
  }
  auto fill = [&](std::string s) {
    for (char& c : s)
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + rng() % 10);
    return s;
  };
  slice_reader reader(10, GetParam());
  int taken = 0, plain = 0;
  for (int n = 0; n < 100000; ++n) {
    const std::string slice = fill(shapes[rng() % (n % 2 ? 4 : shapes.size())]);
    float probe[10];
    const bool reads =
        read_reals(slice.data(), slice.data() + slice.size(), probe, 10) == read_status::ok;
    plain += reads;
    taken += read_and_compare(reader, slice, 10, static_cast<char>("9 .-"[n % 4]));
    if (::testing::Test::HasFailure()) return;
  }
  // Every slice cut to ten whole plain values is taken.
  EXPECT_GT(plain, 50000);
  EXPECT_EQ(taken, plain) << "a plain layout was left to the general reading";
}

std::string vectors_name(const ::testing::TestParamInfo<slice_reader::vectors>& vectors) {
  return vectors.param == slice_reader::vectors::sse2 ? "SSE2" : "AVX2";
}

INSTANTIATE_TEST_SUITE_P(Vectors, SliceReader,
                         ::testing::Values(slice_reader::vectors::sse2,
                                           slice_reader::vectors::avx2),
                         vectors_name);

}  // namespace
