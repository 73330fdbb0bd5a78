/*
 * Turns a header's 80-byte cards into an ordered list of keywords and values, kept as written and
 * converted only when asked for. The typed lookups give nothing when an entry is absent or
 * malformed, which leaves the default to the caller. The data size is built on those lookups, and
 * tells a caller how far to skip to reach the next header.
 */
#include "hueprep/formats/fits/header.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hueprep/formats/fits/cfitsio.h"

namespace hueprep::fits {
namespace {

// More keywords than any table needs (999 columns take a few thousand): a
// bound on the memory a header can take.
constexpr std::size_t most_cards = 100'000;

}  // namespace

bool header::read(fits_stream& in, std::string& why) {
  cards_.clear();
  const char* unloaded = nullptr;
  const cfitsio_routines* fitsio = cfitsio(unloaded);
  if (fitsio == nullptr) {
    why = unloaded;
    return false;
  }
  // Grows by 36 cards a block (2880 / 80), and serves to tell whether END is the header's very
  // first card.
  for (std::size_t cards = 0;; cards += block_size / card_size) {
    const char* block = in.take(block_size);
    if (block == nullptr) {
      why = in.failed() ? in.failure() : "the FITS file ends inside a header";
      return false;
    }
    for (std::size_t k = 0; k < block_size; k += card_size) {
      char card[card_size + 1];
      std::memcpy(card, block + k, card_size);
      card[card_size] = '\0';
      if (std::memcmp(card, "END     ", 8) == 0) {
        if (cards == 0 && k == 0) {
          why = "a FITS header without keywords";
          return false;
        }
        // The whole block of the END card is consumed by now, so the stream stands at the first
        // byte of the data.
        return true;
      }
      char name[FLEN_KEYWORD], value[FLEN_VALUE], comment[FLEN_COMMENT];
      int length = 0, status = 0;
      fitsio->get_keyname(card, name, &length, &status);
      if (status == 0 && length > 0) fitsio->parse_value(card, value, comment, &status);
      if (status != 0) {
        char text[FLEN_STATUS];
        fitsio->get_errstatus(status, text);
        fitsio->clear_errmsg();
        why = std::string("a FITS header card that cannot be read (") + text + ")";
        return false;
      }
      // With a blank keyword parse_value is not called and value stays unset, so length must be
      // tested first.
      if (length > 0 && value[0] != '\0') cards_.emplace_back(name, value);
    }
    if (cards_.size() > most_cards) {
      why = "a FITS header of more than 100000 keywords";
      return false;
    }
  }
}

const std::string* header::value(std::string_view keyword) const {
  // The first card wins when a keyword is repeated.
  for (const auto& [name, value] : cards_)
    if (name == keyword) return &value;
  return nullptr;
}

std::optional<long long> header::integer(std::string_view keyword) const {
  const std::string* v = value(keyword);
  if (v == nullptr) return std::nullopt;
  errno = 0;
  char* end;
  const long long n = std::strtoll(v->c_str(), &end, 10);
  // The whole value must be a number that fits: "12.0" gives nothing rather than 12, and so does
  // an overflow.
  if (errno != 0 || end == v->c_str() || *end != '\0') return std::nullopt;
  return n;
}

std::optional<double> header::real(std::string_view keyword) const {
  const std::string* v = value(keyword);
  if (v == nullptr) return std::nullopt;
  std::string number = *v;
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';  // Fortran's exponent letter
  char* end;
  const double x = std::strtod(number.c_str(), &end);
  // "1.5D3" has become "1.5E3" by here and gives 1500; trailing characters refuse the value.
  if (end == number.c_str() || *end != '\0') return std::nullopt;
  return x;
}

std::optional<std::string> header::text(std::string_view keyword) const {
  const std::string* v = value(keyword);
  if (v == nullptr || v->size() < 2 || v->front() != '\'' || v->back() != '\'') return std::nullopt;
  std::string s;
  // Runs between the outer quotes: 'O''Neil' gives O'Neil, the second of the paired quotes being
  // stepped over.
  for (std::size_t k = 1; k + 1 < v->size(); ++k) {
    s += (*v)[k];
    if ((*v)[k] == '\'') ++k;  // a doubled quote stands for one
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();  // trailing blanks are not significant
  return s;
}

std::optional<std::uint64_t> header::data_size() const {
  const auto bitpix = integer("BITPIX"), naxis = integer("NAXIS");
  if (!bitpix || !naxis || *naxis < 0 || *naxis > 999) return std::nullopt;
  if (*naxis == 0) return 0;
  // Sizes beyond 2^62 bytes are no file's: a header that claims one is not read.
  std::uint64_t size = 1;
  auto times = [&size](std::uint64_t factor) {
    return !__builtin_mul_overflow(size, factor, &size) && size < (std::uint64_t{1} << 62);
  };
  // A primary array of random groups (GROUPS = T, NAXIS1 = 0) holds GCOUNT
  // groups, each PCOUNT parameters and an array of NAXIS2 x ... x NAXISm
  // values: its NAXIS1 is no factor.
  const std::string* groups = value("GROUPS");
  const bool random_groups = groups != nullptr && *groups == "T" && integer("NAXIS1") == 0;
  for (long n = random_groups ? 2 : 1; n <= *naxis; ++n) {
    const auto axis = integer(indexed("NAXIS", n));
    if (!axis || *axis < 0 || !times(static_cast<std::uint64_t>(*axis))) return std::nullopt;
  }
  const auto pcount = integer("PCOUNT").value_or(0), gcount = integer("GCOUNT").value_or(1);
  // BITPIX is negative for floating-point values, so -32 gives 4 bytes, as 32 does.
  const long long bytes = *bitpix < 0 ? -*bitpix / 8 : *bitpix / 8;
  if (pcount < 0 || gcount < 0 || pcount >= (1LL << 62)) return std::nullopt;
  // Cannot overflow, as both terms are below 2^62. PCOUNT is added before the multiplications
  // because it counts values in each group.
  size += static_cast<std::uint64_t>(pcount);
  if (!times(static_cast<std::uint64_t>(gcount)) || !times(static_cast<std::uint64_t>(bytes)))
    return std::nullopt;
  // Rounds up to whole blocks: 3000 bytes take 5760, and 0 stays 0.
  return (size + block_size - 1) / block_size * block_size;
}

}  // namespace hueprep::fits
