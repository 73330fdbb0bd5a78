// The fast reading of decimals as doubles against its plain twin,
// std::from_chars: every token the fast path takes gives from_chars's
// value, bit for bit.
#include "hueprep/numbers/plain_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "hueprep/formats/field_value.h"
#include "hueprep/numbers/short_double.h"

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

// Calls check(token, n) for every token of 1 to `longest` bytes of
// `alphabet`, n counting them.
template <class Check>
void every_token(const std::string& alphabet, int longest, Check check) {
  const int letters = static_cast<int>(alphabet.size());
  int n = 0;
  for (int size = 1, count = letters; size <= longest; ++size, count *= letters) {
    for (int code = 0; code < count; ++code) {
      std::string token;
      for (int k = 0, m = code; k < size; ++k, m /= letters)
        token += alphabet[static_cast<std::size_t>(m % letters)];
      check(token, n++);
    }
  }
}

// A token of the plain form, of any size, is a number: from_chars reads it
// whole (out of range at worst), and so does the reading of a table's
// field, which converts it later only when it is asked for. Tokens of up
// to six bytes of digits, points, exponents and signs, and long ones.
TEST(PlainDouble, ThePlainFormIsANumber) {
  const char alphabet[] = "09.e-+E";
  int of_the_form = 0;
  const auto check = [&](const std::string& token) {
    const bool form =
        hueprep::numbers::plain_double_form(token.data(), token.data() + token.size());
    double value;
    const char* first = token.data() + (!token.empty() && token[0] == '+');
    const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
    const bool whole = end == token.data() + token.size() &&
                       (error == std::errc() || error == std::errc::result_out_of_range);
    if (form) {
      ++of_the_form;
      ASSERT_TRUE(whole) << token;
      ASSERT_EQ(hueprep::read_field_double(token, value), hueprep::value_status::ok) << token;
    }
    // What the fast reading takes is of the form.
    if (read_plain_double(token.data(), token.data() + token.size(), value)) {
      ASSERT_TRUE(form) << token;
    }
  };
  every_token(alphabet, 6, [&](const std::string& token, int) { check(token); });
  for (const char* token : {"1234567890123456789012345.5e-300", "-9e999", "1e-999",
                            "3.66437566e-28", "1e1000", "1.5e", "1e+-5", "nan", " 1"})
    check(token);
  EXPECT_GT(of_the_form, 1000);
}

// A flux's field reads in double the forms a magnitude's reads in single,
// a Fortran exponent among them, and is missing or bad where that is.
TEST(FieldDouble, ReadsTheFormsOfAMagnitudeField) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  using hueprep::value_status;
  const struct {
    const char* text;
    value_status status;
    double value;
  } cases[] = {
      {"1.5D3", value_status::ok, 1500},
      {"1.5d-3", value_status::ok, 0.0015},
      {"+2D1", value_status::ok, 20},
      {" 3D0 ", value_status::ok, 3},
      {"-.5E+1", value_status::ok, -5},
      {"-inf", value_status::ok, -inf},
      {"Infinity", value_status::ok, inf},
      {"1e999", value_status::ok, inf},
      {"1e-999", value_status::ok, 0},
      {"", value_status::missing, 0},
      {"NULL", value_status::missing, 0},
      {"nan", value_status::missing, 0},
      {"1.5D", value_status::bad, 0},
      {"D5", value_status::bad, 0},
      {"1.5De3", value_status::bad, 0},
      {"12d", value_status::bad, 0},
      {"1,5", value_status::bad, 0},
      {"1 5", value_status::bad, 0},
      // NaN with what C's strtod takes after it, as astropy reads it.
      {"nan(1)", value_status::missing, 0},
      {"-NaN(snan_2)", value_status::missing, 0},
      {"nan(a b)", value_status::bad, 0},
      {"nanx", value_status::bad, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -1;
    float single;
    EXPECT_EQ(hueprep::read_field_double(c.text, value), c.status);
    EXPECT_EQ(hueprep::read_field_value(c.text, single), c.status);
    if (c.status == value_status::ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The short reading of a token against the plain one: where it takes a
// token, the same double, bit for bit; and it takes every token of its form
// (a leading minus, digits and a point, no exponent, at most 15 digits in
// 16 bytes). Each token ends a buffer whose bytes before it are of the
// classes it tells, so that a byte outside the field that is taken for one
// of its own shows.
bool short_form(const std::string& token) {
  int digits = 0;
  for (const char c : token) digits += c >= '0' && c <= '9';
  double ignored;
  return token.size() <= 16 && digits <= 15 && token.find_first_of("eE+") == std::string::npos &&
         read_plain_double(token.data(), token.data() + token.size(), ignored);
}

void check_short(const std::string& token, const char* before) {
  char buffer[48];
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, before, 32);
  std::memcpy(buffer + 32 - token.size(), token.data(), token.size());
  double fast = -1, plain = -2;
  const bool took = hueprep::numbers::read_short_double(buffer + 32, token.size(), fast);
  ASSERT_EQ(took, short_form(token)) << token;
  if (!took) return;
  ASSERT_TRUE(read_plain_double(token.data(), token.data() + token.size(), plain)) << token;
  ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain)) << token;
}

TEST(ShortDouble, AgreesWithThePlainReading) {
  const char* befores[] = {"00000000000000000000000000000000", "-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.",
                           "99999999999999999999999999999999", ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"};
  const char* cases[] = {"0",
                         "-0",
                         "7798.30127",
                         "421.110107",
                         "-0.0421",
                         ".5",
                         "5.",
                         "-.5",
                         "-",
                         ".",
                         "-.",
                         "123456789012345",
                         "1234567890123456",
                         "12345678.9012345",
                         "1234567.89012345",
                         "0.00000000000001",
                         "00000000000000001",
                         "1.2.3",
                         "1-2",
                         "--1",
                         "1e5",
                         "+1",
                         " 1",
                         "1 ",
                         "12a",
                         "",
                         "999999999999999",
                         "-99999999999999.9"};
  for (const char* before : befores)
    for (const char* token : cases) check_short(token, before);
  // Every token of up to five bytes of digits, points and minus signs.
  every_token("019.-", 5,
              [&](const std::string& token, int n) { check_short(token, befores[n % 4]); });
  // Random fluxes of up to 17 digits, the point anywhere.
  std::mt19937_64 rng(20270103);
  for (int n = 0; n < 200000; ++n) {
    std::string token = rng() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(rng() % 17);
    const int point = static_cast<int>(rng() % static_cast<unsigned>(digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) token += '.';
      token += static_cast<char>('0' + rng() % 10);
    }
    check_short(token, befores[rng() % 4]);
  }
}

}  // namespace
}  // namespace plain_double_test
