/*
 * Checks number fields and number reading from both sides: values written into fixed-width text,
 * and text read back into floats. Small helpers turn the written buffer and its returned length
 * into a string, so that a table row is one comparison. Tables of literal cases fix the edges;
 * seeded random loops then compare the same functions with snprintf and strtof. The stream and
 * line tests put their text into a temporary file and read it from the start.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "hueprep/cli/answers.h"
#include "hueprep/cli/length.h"
#include "hueprep/numbers/free_format.h"
#include "hueprep/output/edit_descriptors.h"

namespace text_test {
namespace {

using namespace hueprep;
using namespace hueprep::numbers;
using namespace hueprep::cli;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// Gives a blank-filled text of exactly `size` characters; a longer `s` would be cut. The temporary
// it returns lives to the end of the calling expression, so its data() may be passed straight on.
std::string padded(const std::string& s, std::size_t size) {
  std::string t = s;
  t.resize(size, ' ');
  return t;
}

TEST(Length, CountsUpToTheLastNonBlank) {
  EXPECT_EQ(length(padded("", 255).data(), 255), 0);
  EXPECT_EQ(length(padded("abc", 255).data(), 255), 3);
  EXPECT_EQ(length(padded("  a", 255).data(), 255), 3);
  EXPECT_EQ(length("", 0), 0);
  // Only U+0020 is a blank: a tab or a NUL ends the scan.
  EXPECT_EQ(length("ab\t  ", 5), 3);
  // The explicit 5 keeps the NUL and the blanks behind it; without it the string would stop at
  // "ab" and the case would test something else.
  EXPECT_EQ(length(std::string("ab\0  ", 5).data(), 5), 3);
}

// The put functions return how many characters they wrote, and no terminator is relied on. `out`
// must hold the whole field, so `w` may not exceed 32 here.
std::string int_field(std::int64_t v, int w) {
  char out[32];
  return std::string(out, put_int(out, v, w));
}
template <class T>
std::string fixed_field(T v, int w, int d) {
  char out[64];
  return std::string(out, put_fixed(out, v, w, d));
}

// The data file's lean F10.4 entry point.
std::string f10_4_field(float v) {
  // This entry point takes no width or decimals: ten characters are the field, and the parameter
  // narrows the value to float first.
  char out[16];
  return std::string(out, put_f10_4(out, v));
}

// The sign counts towards the width: -999999 fills seven places, -1000000 needs eight and becomes
// asterisks. The smallest 64-bit value has no positive counterpart, so it shows that the digits
// are not taken from a plain negation.
TEST(Fields, IntegerFields) {
  struct Case {
    std::int64_t value;
    int width;
    const char* text;
  } cases[] = {
      {0, 7, "      0"},
      {1234567, 7, "1234567"},
      {12345678, 7, "*******"},
      {-999999, 7, "-999999"},
      {-1000000, 7, "*******"},
      {3, 1, "3"},
      {10, 1, "*"},
      {-1, 1, "*"},
      {std::numeric_limits<std::int64_t>::min(), 20, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(int_field(c.value, c.width), c.text) << c.value;
}

// A value is rounded first and measured afterwards: 99999.99996 becomes 100000.0000, eleven
// characters, so the field of ten is starred. Infinity is spelled out where it fits, else
// shortened: -inf in eight places is "-Inf", as "-Infinity" needs nine. A NaN shows no sign.
TEST(Fields, FixedFields) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {1.25, 10, 4, "    1.2500"},
      {-2.5, 10, 4, "   -2.5000"},
      {0.5, 10, 4, "    0.5000"},
      {12345.5, 10, 4, "12345.5000"},
      {-12345.5, 10, 4, "**********"},
      {99999.99996, 10, 4, "**********"},  // rounds up to six digits
      {99999.99995, 10, 4, "99999.9999"},  // binary value lies below the tie
      {9999.99995, 10, 4, " 9999.9999"},   // the widest of eight digits
      {-9999.99995, 10, 4, "-9999.9999"},
      {-1000.0, 10, 4, "-1000.0000"},
      {10000.0, 10, 4, "10000.0000"},
      {-10000.0, 10, 4, "**********"},
      {-12.0625, 10, 4, "  -12.0625"},
      {-123.5, 10, 4, " -123.5000"},
      {0.0, 10, 4, "    0.0000"},
      {-0.00001, 10, 4, "   -0.0000"},
      {-0.0, 10, 4, "   -0.0000"},
      {0.03125, 10, 4, "    0.0312"},  // exact tie: to even
      {0.03375, 10, 4, "    0.0338"},  // binary value lies above the tie
      {2.0, 22, 16, "    2.0000000000000000"},
      {-0.0, 22, 16, "   -0.0000000000000000"},
      {99999.5, 22, 16, "99999.5000000000000000"},
      {-99999.5, 22, 16, "**********************"},
      {0x1p-17, 22, 16, "    0.0000076293945312"},  // ...453125: tie to even
      {nan_value, 10, 4, "       NaN"},
      {-nan_value, 22, 16, "                   NaN"},
      {inf, 10, 4, "  Infinity"},
      {-inf, 10, 4, " -Infinity"},
      {-inf, 22, 16, "             -Infinity"},
      {inf, 5, 1, "  Inf"},
      {-inf, 8, 1, "    -Inf"},
      {nan_value, 2, 1, "**"},
      {1e300, 22, 16, "**********************"},
      {2.5, 5, 0, "   2."},  // no decimals: the point stays
      {-0.4, 5, 0, "  -0."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed_field(c.value, c.width, c.decimals), c.text) << c.value;
    const float f = static_cast<float>(c.value);
    // The float overload is held to the same text only where narrowing keeps the value: 12345.5
    // passes, 0.03375 does not, since its float is another number and may round otherwise. A NaN
    // never equals itself and needs its own test.
    if (static_cast<double>(f) == c.value || std::isnan(c.value)) {
      EXPECT_EQ(fixed_field(f, c.width, c.decimals), c.text) << "float " << c.value;
      // The lean entry point can only be asked for rows of its one fixed format.
      if (c.width == 10 && c.decimals == 4) {
        EXPECT_EQ(f10_4_field(f), c.text) << "F10.4 " << c.value;
      }
    }
  }
}

// The fields agree with printf's exact conversion wherever it fits the width.
std::string printf_field(double v, int w, int d) {
  // The largest double has 309 digits before the point; with sign, point and 16 decimals that is
  // 327 characters, so 512 hold the widest text the tests ask for.
  char text[512];
  // The width is only a minimum to printf, so a result longer than `w` means that the value did
  // not fit, and the asterisks are made here.
  const int n = std::snprintf(text, sizeof text, "%*.*f", w, d, v);
  return n > w ? std::string(static_cast<std::size_t>(w), '*')
               : std::string(text, static_cast<std::size_t>(n));
}

TEST(Fields, AgreeWithPrintfOnRandomValues) {
  // The fixed seed gives the same values on every run, so a mismatch can be repeated.
  std::mt19937 rng(7);
  for (int n = 0; n < 200000; ++n) {
    // Random bit patterns over all magnitudes, and values near field edges.
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    // Odd rounds scale a whole number from -1000000 to 999999 by 2^0 down to 2^-39. This meets
    // ties, as 5/32 = 0.15625 giving 0.1562, and field edges, as 100000 that is one character too
    // wide.
    if (n % 2)
      f = std::ldexp(static_cast<float>(rng() % 2000000) - 1e6f, -static_cast<int>(rng() % 40));
    // Random bits may be an infinity or a NaN, which printf spells differently; the table above
    // covers those.
    if (!std::isfinite(f)) continue;
    ASSERT_EQ(fixed_field(f, 10, 4), printf_field(f, 10, 4)) << std::hexfloat << f;
    ASSERT_EQ(f10_4_field(f), printf_field(f, 10, 4)) << std::hexfloat << f;
    // The first draw is widened to 64 bits before the shift, so that the two draws fill both
    // halves of the double.
    const double d = std::bit_cast<double>((std::uint64_t{rng()} << 32) | rng());
    if (std::isfinite(d)) {
      ASSERT_EQ(fixed_field(d, 22, 16), printf_field(d, 22, 16)) << d;
    }
    // Dividing by three in double gives digits beyond single precision, close to the magnitude of
    // `f`.
    const double near = static_cast<double>(f) / 3.0;
    ASSERT_EQ(fixed_field(near, 22, 16), printf_field(near, 22, 16)) << near;
    // The lean F10.4 of a double against the general one, over the
    // components' range and at ties: k/32 times 10^4 is a half for odd k.
    const double projection = n % 3 ? near : (static_cast<double>(rng() % 200001) - 1e5) / 32;
    char lean[16], general[16];
    ASSERT_EQ(std::string(lean, put_f10_4(lean, projection)),
              std::string(general, put_fixed(general, projection, 10, 4)))
        << std::hexfloat << projection;
  }
}

// Ties go to the even last digit: 1/32 is 312.5 units of the fourth decimal and becomes 312, while
// 3/32 is 937.5 and becomes 938. The neighbouring doubles of 1/32 show that one bit above the tie
// is enough to round up.
TEST(Fields, F10_4OfDoublesAtTiesAndEdges) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0 / 32, "    0.0312"},  // 312.5: the tie to even
      {3.0 / 32, "    0.0938"},  // 937.5
      {-1.0 / 32, "   -0.0312"},
      {std::nextafter(1.0 / 32, 1.0), "    0.0313"},  // just above the tie
      {std::nextafter(1.0 / 32, 0.0), "    0.0312"},
      {0.00005, "    0.0001"},   // the double is above 5e-5
      {-0.00001, "   -0.0000"},  // a negative value keeps its sign
      {-0.0, "   -0.0000"},
      {99999.99994, "99999.9999"},
      {99999.99996, "**********"},  // rounds to 100000.0000: too wide
      {-9999.99994, "-9999.9999"},
      {-9999.99996, "**********"},
      {std::nan(""), "       NaN"},
      {HUGE_VAL, "  Infinity"},
  };
  for (const Case& c : cases) {
    char out[16];
    // The double is passed directly. Through f10_4_field it would be narrowed to float, and the
    // value just above 1/32 would fall back onto the tie and print 0.0312.
    EXPECT_EQ(std::string(out, put_f10_4(out, c.value)), c.text) << std::hexfloat << c.value;
  }
}

// Free-format reading of `count` values from a slice.
read_status read_text(const std::string& s, float* values, int count) {
  return read_reals(s.data(), s.data() + s.size(), values, count);
}

// Equality of bits keeps -0 apart from 0, which == would not; two NaNs match whatever their bits
// are.
bool same_float(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// Exponents may be written with E or D in either case. Too large a value is no error but an
// infinity, and too small a one a zero that keeps its sign. The very long exponents would overflow
// an int, so summing their digits must not wrap round.
TEST(FreeFormat, AcceptedValues) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"0.2", 0.2f},
      {"  19.372  ", 19.372f},
      {"-0.05", -0.05f},
      {"20", 20.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"+3", 3.0f},
      {"1.2E1", 12.0f},
      {"1.2e1", 12.0f},
      {"1.2D-1", 0.12f},
      {"1.2d+1", 12.0f},
      {"007.50", 7.5f},
      {"\t0.25\r", 0.25f},
      {"0.1 abc", 0.1f},
      {"0.1,xyz", 0.1f},
      {"3.4028235E38", 3.4028235e38f},
      {"3.4028236e38", inf},
      {"1e39", inf},
      {"-1E39", -inf},
      {"1.4E-45", 0x1p-149f},
      {"1e-46", 0.0f},
      {"-1e-46", -0.0f},
      {"-0", -0.0f},
      {"1e-40", 1e-40f},
      {"16777217", 16777216.0f},  // tie: to even
      {"16777219", 16777220.0f},
      {"0.000000000000000000000000000001", 1e-30f},
      {"NaN", nan_value},
      {"-nan", nan_value},
      {"Inf", inf},
      {"-INFINITY", -inf},
      {"+infinity", inf},
      {"1e999999999999999999999", inf},
      {"1e-999999999999999999999", 0.0f},
  };
  for (const auto& c : cases) {
    // No row expects 12345, so a reader that reports ok without storing a value is caught.
    float v = 12345.0f;
    ASSERT_EQ(read_text(c.text, &v, 1), read_status::ok) << c.text;
    EXPECT_TRUE(same_float(v, c.value)) << c.text << " gave " << v;
  }
}

// Text that runs out before `count` values gives end, even after a trailing comma as in "1,2,".
// Malformed text gives error, and so does an empty place between commas. Characters glued to a
// number spoil it, as in "1/", whereas "0.1 abc" is accepted above because a separator comes
// first.
TEST(FreeFormat, RejectedAndMissingValues) {
  struct Case {
    const char* text;
    int count;
    read_status status;
  } cases[] = {
      {"abc", 1, read_status::error},
      {"1.0+5", 1, read_status::error},
      {"3*1.0", 1, read_status::error},
      {",1", 1, read_status::error},
      {" , 1", 1, read_status::error},
      {"1,,2", 2, read_status::error},
      {"1, ,2", 2, read_status::error},
      {"/", 1, read_status::error},
      {"1/", 1, read_status::error},
      {"1.0e", 1, read_status::error},
      {"1.0e+", 1, read_status::error},
      {".", 1, read_status::error},
      {"-", 1, read_status::error},
      {"+.e5", 1, read_status::error},
      {"1..2", 1, read_status::error},
      {"0x1p3", 1, read_status::error},
      {"nan(1)", 1, read_status::error},
      {"infinit", 1, read_status::error},
      {"infinityy", 1, read_status::error},
      {"1 2 x", 3, read_status::error},
      {"", 1, read_status::end},
      {"   \t ", 1, read_status::end},
      {"1 2", 3, read_status::end},
      {"1,2,", 3, read_status::end},
  };
  for (const auto& c : cases) {
    // Three places cover the largest count in the table; only the status is compared, so they need
    // no initial values.
    float v[3];
    EXPECT_EQ(read_text(c.text, v, c.count), c.status) << '"' << c.text << '"';
  }
}

TEST(FreeFormat, SeparatorsAndExtraValues) {
  float v[3];
  // A comma with blanks round it separates once, not twice: "1 , 2" holds two values and no empty
  // one.
  ASSERT_EQ(read_text("1 , 2,3 4", v, 3), read_status::ok);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(v[2], 3.0f);
  // Nine values where ten are wanted is the end condition.
  float ten[10];
  EXPECT_EQ(read_text("1 2 3 4 5 6 7 8 9", ten, 10), read_status::end);
  // Reading stops at the tenth value, so neither the eleventh nor the junk behind it changes the
  // status.
  EXPECT_EQ(read_text("1 2 3 4 5 6 7 8 9 10 11 junk", ten, 10), read_status::ok);
  EXPECT_EQ(ten[9], 10.0f);
}

// glibc's strtof rounds correctly for any length of input.
TEST(FreeFormat, RoundsLikeCorrectRoundingOnRandomDecimals) {
  std::mt19937_64 rng(11);
  for (int n = 0; n < 200000; ++n) {
    std::string s = (rng() % 2) ? "-" : "";
    // Mostly up to 25 digits; every tenth round allows up to 150, far more than a 64-bit integer
    // holds.
    const int digits = 1 + static_cast<int>(rng() % (n % 10 == 0 ? 150 : 25));
    // The point may stand before the first digit; if it equals `digits`, the loop never reaches it
    // and the number has none.
    const int point = static_cast<int>(rng() % static_cast<unsigned>(digits + 1));
    for (int i = 0; i < digits; ++i) {
      if (i == point) s += '.';
      s += static_cast<char>('0' + rng() % 10);
    }
    // Exponents from -60 to 39 reach zeros, subnormal values and infinities as well as ordinary
    // ones.
    s += 'e' + std::to_string(static_cast<int>(rng() % 100) - 60);
    float v;
    ASSERT_EQ(read_text(s, &v, 1), read_status::ok) << s;
    ASSERT_TRUE(same_float(v, std::strtof(s.c_str(), nullptr))) << s;
  }
}

// Plain decimals of up to eight digits take a shortcut of their own; the
// test's nine-digit ones check where it ends.
TEST(FreeFormat, RoundsPlainDecimalsLikeCorrectRounding) {
  std::mt19937_64 rng(17);
  for (int n = 0; n < 1000000; ++n) {
    const int digits = 1 + static_cast<int>(rng() % 9);
    // A small draw may have fewer digits than asked for, so the point is placed by d.size(), not
    // by `digits`.
    const std::string d =
        std::to_string(rng() % 100000000000ull).substr(0, static_cast<std::size_t>(digits));
    const std::size_t point = rng() % (d.size() + 1);
    // Sign, nine digits, point and terminator take 12 of the 16 characters.
    char text[16];
    std::snprintf(text, sizeof text, "%s%.*s.%s", rng() % 2 ? "-" : "", static_cast<int>(point),
                  d.c_str(), d.c_str() + point);
    const std::string s = text;
    float v;
    ASSERT_EQ(read_text(s, &v, 1), read_status::ok) << s;
    ASSERT_TRUE(same_float(v, std::strtof(s.c_str(), nullptr))) << s;
  }
}

TEST(FreeFormat, LongDecimalsDecideTiesByTheirLastDigit) {
  // 2^24 + 1 is halfway between two singles: any nonzero digit far behind
  // decides the rounding upwards.
  const std::string zeros(10000, '0');
  float v;
  ASSERT_EQ(read_text("16777217." + zeros, &v, 1), read_status::ok);
  EXPECT_EQ(v, 16777216.0f);
  ASSERT_EQ(read_text("16777217." + zeros + "1", &v, 1), read_status::ok);
  EXPECT_EQ(v, 16777218.0f);
  // The 1 stands at decimal place 10001, so the value is 10^(10010 - 10001) = 10^9. Exponent and
  // place must be combined before the size is judged; either alone would give infinity or zero.
  ASSERT_EQ(read_text("0." + zeros + "1e10010", &v, 1), read_status::ok);
  EXPECT_EQ(v, 1e9f);
  ASSERT_EQ(read_text("1" + zeros, &v, 1), read_status::ok);
  EXPECT_EQ(v, inf);
}

// Owns a temporary file filled with the given text, so that functions taking a FILE* can be
// tested. The readers borrow `file` and must not close it.
struct memory_stream {
  std::FILE* file;
  explicit memory_stream(const std::string& s) : file(std::tmpfile()) {
    std::fwrite(s.data(), 1, s.size(), file);
    // Going from writing to reading on one stream needs a repositioning call; this one also
    // returns to the first character.
    std::rewind(file);
  }
  ~memory_stream() { std::fclose(file); }
};

TEST(FreeFormat, StreamSkipsBlankLinesAndIgnoresTheRestOfTheLine) {
  struct Case {
    const char* text;
    read_status status;
    float value;
  } cases[] = {
      {"\n\n  0.2  \nrest", read_status::ok, 0.2f},
      {" \t\r\n0.1 abc\n", read_status::ok, 0.1f},
      {"0.05", read_status::ok, 0.05f},  // no line end
      {"abc\n", read_status::error, 0},
      {",0.2\n", read_status::error, 0},
      {"", read_status::end, 0},
      {"  \n\n", read_status::end, 0},
  };
  for (const auto& c : cases) {
    memory_stream in(c.text);
    float v = -1;
    ASSERT_EQ(read_reals(in.file, &v, 1), c.status) << c.text;
    // The value in a failing row is only a filler and is not compared.
    if (c.status == read_status::ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Lines, AnswersCutAndTrimmed) {
  // All reads share this stream, so each must consume its whole line. If the 45 characters beyond
  // the limit of 255 were left over, the second read would return them instead of "short".
  memory_stream in(std::string(300, 'x') + "\n" + "short  \n" + "  lead\n" + "last");
  std::string answer;
  ASSERT_EQ(read_answer(in.file, 255, answer), read_status::ok);
  EXPECT_EQ(answer, std::string(255, 'x'));
  ASSERT_EQ(read_answer(in.file, 255, answer), read_status::ok);
  EXPECT_EQ(answer, "short");
  ASSERT_EQ(read_answer(in.file, 255, answer), read_status::ok);
  EXPECT_EQ(answer, "  lead");
  ASSERT_EQ(read_answer(in.file, 255, answer), read_status::ok);
  EXPECT_EQ(answer, "last");
  EXPECT_EQ(read_answer(in.file, 255, answer), read_status::end);
}

// A CR is part of a CR LF line end, and only there.
TEST(Lines, CrLfEndsALine) {
  // The limit and the line end meet at 255 characters. After 254 x the CR is within the limit and
  // must still be dropped; after 255 it lies beyond. In the row with "yz" the cut leaves a CR
  // last, which stays because no line feed followed it.
  struct Case {
    std::string input, text;
  } cases[] = {
      {"name\r\n", "name"},
      {"name  \r\n", "name"},
      {"na\rme\n", "na\rme"},
      {"name\r", "name\r"},  // no line feed: the CR is text
      {"\r\n", ""},
      {std::string(254, 'x') + "\r\n", std::string(254, 'x')},
      {std::string(255, 'x') + "\r\n", std::string(255, 'x')},
      {std::string(254, 'x') + "\ryz\r\n", std::string(254, 'x') + "\r"},
      {"tab\t  \n", "tab\t"},  // only U+0020 is padding
  };
  for (const auto& c : cases) {
    memory_stream in(c.input);
    std::string answer;
    ASSERT_EQ(read_answer(in.file, 255, answer), read_status::ok);
    EXPECT_EQ(answer, c.text) << c.input;
  }
}

}  // namespace
}  // namespace text_test
