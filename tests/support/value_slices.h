#pragma once
// What the tests of the fast value-slice readers share: a slice framed by
// filler bytes in the window the readers may look at, the check of their
// values against read_reals, and what a plain decimal is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "hueprep/numbers/free_format.h"

// A slice inside the readable window of the fast readers (8 bytes before it,
// 64 from its start), with filler bytes around it that must not change the
// values.
struct framed {
  char bytes[8 + 64];
  framed(const std::string& slice, char filler) {
    std::memset(bytes, filler, sizeof bytes);
    std::memcpy(bytes + 8, slice.data(), slice.size());
  }
  const char* first() const { return bytes + 8; }
};

inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Checks values a fast reader gave for `slice` against read_reals.
inline void expect_read_reals_values(const std::string& slice, const float* fast, int count) {
  float slow[16];
  EXPECT_EQ(hueprep::numbers::read_reals(slice.data(), slice.data() + slice.size(), slow, count),
            hueprep::numbers::read_status::ok)
      << slice;
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(same_bits(fast[i], slow[i])) << '"' << slice << "\" value " << i;
}

// Whether a token is what the fast readers take: an optional leading minus,
// one to seven digits, at most one point.
inline bool plain_decimal_token(std::string_view t) {
  std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  int digits = 0, points = 0;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9')
      ++digits;
    else if (t[i] == '.')
      ++points;
    else
      return false;
  }
  return digits >= 1 && digits <= 7 && points <= 1;
}
