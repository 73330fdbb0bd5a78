// The fast reading of decimals as doubles against its plain twin,
// std::from_chars: every token the fast path takes gives from_chars's
// value, bit for bit.
#include "hueprep/numbers/plain_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace plain_double_test {
namespace {

using hueprep::numbers::read_plain_double;

// from_chars's reading of the whole token (a leading '+' taken off, which
// it does not read); false when it does not take it all.
bool twin(const std::string& token, double& value) {
  const char* first = token.data();
  if (!token.empty() && token[0] == '+') ++first;
  const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size();
}

TEST(PlainDouble, Cases) {
  const struct {
    const char* token;
    bool fast;  // taken by the fast path
  } cases[] = {
      {"0", true},
      {"-0", true},
      {"+5", true},
      {"7798.30127", true},
      {"1.02e-05", true},
      {"3.66437566e-28", false},  // 10^-36
      {"1e22", true},
      {"1e23", false},
      {"1E+3", true},
      {".5", true},
      {"5.", true},
      {"0.000000001234", true},
      {"9007199254740992", true},  // 2^53
      {"9007199254740993", false},
      {"1234567890123456789012", false},
      {"0e999", true},
      {"1e", false},
      {"1e+", false},
      {"", false},
      {".", false},
      {"-", false},
      {"1.2.3", false},
      {" 1", false},
      {"1 ", false},
      {"nan", false},
      {"inf", false},
      {"0x10", false},
      {"1e1000", false},
      {"12a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string token = c.token;
    double fast = -1, plain = -2;
    const bool took = read_plain_double(token.data(), token.data() + token.size(), fast);
    EXPECT_EQ(took, c.fast);
    if (took) {
      ASSERT_TRUE(twin(token, plain));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain));
    }
  }
}

TEST(PlainDouble, RandomTokensAgreeWithFromChars) {
  std::mt19937_64 rng(20261214);
  int taken = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string token;
    if (rng() % 4 == 0) token += rng() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(rng() % 19);
    const int point = static_cast<int>(rng() % static_cast<unsigned>(digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) token += '.';
      token += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) token += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
    double fast, plain;
    if (!read_plain_double(token.data(), token.data() + token.size(), fast)) continue;
    ++taken;
    ASSERT_TRUE(twin(token, plain)) << token;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain)) << token;
  }
  // Most tokens of this kind take the fast path.
  EXPECT_GT(taken, 100000);
}

}  // namespace
}  // namespace plain_double_test
