#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hueprep/text/free_format.h"
#include "hueprep/text/layout_reader.h"
#include "value_slices.h"

namespace {

using namespace hueprep::text;

// Reads `slice` with the reader and checks any values it gives against
// read_reals; returns whether the reader took the slice. A new layout is
// planned only when met twice running, so a slice the reader leaves is
// given to it once more.
bool read_and_compare(layout_reader& reader, const std::string& slice, int count, char filler) {
  const framed f(slice, filler);
  float fast[layout_reader::max_values];
  if (!reader.read(f.first(), slice.size(), fast) && !reader.read(f.first(), slice.size(), fast))
    return false;
  expect_read_reals_values(slice, fast, count);
  return true;
}

TEST(LayoutReader, TakesPlainLayoutsAndLeavesTheRest) {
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
      {"1 2 x", 2, false},  // anything but blanks, digits, points and minus signs
      {"", 1, false},
      {std::string(64, '7').replace(7, 1, " "), 1, true},  // a full window
  };
  for (const auto& c : cases) {
    for (const char filler : {' ', '9', '.', '-', 'x'}) {
      layout_reader reader(c.count);
      const std::string& slice = c.slice;
      EXPECT_EQ(read_and_compare(reader, slice, c.count, filler), c.taken)
          << '"' << slice << "\" filler " << filler;
    }
  }
}

// Slices that share the blanks and points of a layout just read, and so
// meet its plan, but differ from it in one byte or in where the slice ends.
TEST(LayoutReader, RemembersLayoutsWithoutBeingFooled) {
  for (const std::string base : {" 21.67 .149 20.26 .016 19.61 .015 19.28 .016 19.09 .04412",
                                 "-1.5 -.25 -3 4 -0 5. -6.0 -7777777 8 -9.9 -1"}) {
    layout_reader reader(10);
    for (std::size_t i = 0; i < base.size(); ++i) {
      if (base[i] == ' ' || base[i] == '.') continue;
      for (const char c : {'-', ':', '/', ',', '0', '9'}) {
        std::string other = base;
        other[i] = c;
        EXPECT_TRUE(read_and_compare(reader, base, 10, ' '));
        read_and_compare(reader, other, 10, ' ');
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  // The same bytes, the slice ending inside the last value.
  layout_reader four(4);
  EXPECT_TRUE(read_and_compare(four, "1 2 3 45", 4, ' '));
  EXPECT_TRUE(read_and_compare(four, "1 2 3 4", 4, '5'));
}

// A new layout is planned the second time running that its set meets it,
// and read from then on.
TEST(LayoutReader, PlansALayoutMetTwiceRunning) {
  layout_reader reader(2);
  float v[2];
  const framed a("1.5 2.25", ' '), b("12.5 2.2", ' ');
  EXPECT_FALSE(reader.read(a.first(), 8, v));  // met first: left to the slice reader
  ASSERT_TRUE(reader.read(a.first(), 8, v));   // met again: planned
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], 2.25f);
  EXPECT_FALSE(reader.read(b.first(), 8, v));
  ASSERT_TRUE(reader.read(b.first(), 8, v));
  EXPECT_EQ(v[0], 12.5f);
  ASSERT_TRUE(reader.read(a.first(), 8, v));  // both remembered
  EXPECT_EQ(v[1], 2.25f);
}

// Many layouts in random order, more than the reader remembers at once, with
// fresh digits each time: plans are reused, replaced and never stale.
TEST(LayoutReader, AgreesWithReadRealsAcrossManyLayouts) {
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
    if (s.size() > layout_reader::window) s.resize(layout_reader::window);
    shapes.push_back(s);
  }
  auto fill = [&](std::string s) {
    for (char& c : s)
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + rng() % 10);
    return s;
  };
  layout_reader reader(10);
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

}  // namespace
