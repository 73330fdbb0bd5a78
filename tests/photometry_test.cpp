// Magnitudes of fluxes against their definitions' known values, and the
// markers of no measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "hueprep/formats/table_values.h"
#include "hueprep/numbers/flux_magnitudes.h"
#include "hueprep/select/colours.h"

namespace photometry_test {
namespace {

using namespace hueprep;
using numbers::flux_scale;

// In the tables below NaN means that no result is expected. NaN equals nothing, itself included,
// so the loops ask isnan before they compare numbers.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(FluxMagnitudes, KnownValues) {
  const struct {
    flux_scale scale;
    int band;
    double flux, magnitude;
  } cases[] = {
      {flux_scale::nanomaggies_pogson, 2, 1.0, 22.5},
      {flux_scale::nanomaggies_pogson, 2, 100.0, 17.5},
      {flux_scale::nanomaggies_pogson, 0, 1e-300, 772.5},
      {flux_scale::nanojansky, 1, 1.0, 31.4},
      {flux_scale::nanojansky, 1, 1e4, 21.4},
      // Zero flux on SDSS's asinh scale: -(2.5 / ln 10) ln b.
      {flux_scale::nanomaggies_asinh, 0, 0.0, -2.5 / std::log(10.0) * std::log(1.4e-10)},
      {flux_scale::nanomaggies_asinh, 4, 0.0, -2.5 / std::log(10.0) * std::log(7.4e-10)},
      // No magnitude: a Pogson flux not above 0, any flux not finite.
      {flux_scale::nanomaggies_pogson, 2, 0.0, nan},
      {flux_scale::nanojansky, 2, -3.0, nan},
      {flux_scale::nanomaggies_asinh, 2, nan, nan},
      {flux_scale::nanomaggies_asinh, 2, inf, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flux);
    const double m = numbers::flux_magnitude(c.scale, c.band, c.flux);
    if (std::isnan(c.magnitude))
      EXPECT_TRUE(std::isnan(m)) << m;
    else
      EXPECT_NEAR(m, c.magnitude, 1e-12 * std::fabs(c.magnitude));
  }
  // Bright objects: the asinh magnitude is Pogson's; faint ones below zero
  // flux still have one.
  for (const double f : {1e3, 1e5, 1e308}) {
    EXPECT_NEAR(numbers::flux_magnitude(flux_scale::nanomaggies_asinh, 2, f),
                numbers::flux_magnitude(flux_scale::nanomaggies_pogson, 2, f), 1e-6);
  }
  for (const double f : {-5.0, -1e308})
    EXPECT_TRUE(std::isfinite(numbers::flux_magnitude(flux_scale::nanomaggies_asinh, 1, f))) << f;
}

TEST(FluxMagnitudes, Errors) {
  // The factor between a relative flux error and a magnitude error, about 1.0857. A flux of 20
  // with sigma 2 gives 0.1 k on the Pogson scales.
  const double k = 2.5 / std::log(10.0);
  const struct {
    flux_scale scale;
    double flux, sigma, error;
  } cases[] = {
      {flux_scale::nanojansky, 100.0, 1.0, k * 0.01},
      {flux_scale::nanomaggies_pogson, 20.0, 2.0, k * 0.1},
      // At zero flux the asinh error is finite: k sigma / 2b (maggies).
      {flux_scale::nanomaggies_asinh, 0.0, 1.0, k * 1e-9 / (2 * 1.2e-10)},
      {flux_scale::nanomaggies_pogson, 0.0, 1.0, nan},
      {flux_scale::nanojansky, 100.0, -1.0, nan},
      {flux_scale::nanojansky, 100.0, nan, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    const double e = numbers::flux_magnitude_error(c.scale, 2, c.flux, c.sigma);
    // A flux without a magnitude has no error either, and a negative or NaN sigma spoils even a
    // good flux.
    if (std::isnan(c.error))
      EXPECT_TRUE(std::isnan(e)) << e;
    else
      EXPECT_NEAR(e, c.error, 1e-12 * c.error);
  }
  // From an inverse variance: as from the error it gives.
  for (const flux_scale scale :
       {flux_scale::nanomaggies_asinh, flux_scale::nanomaggies_pogson, flux_scale::nanojansky}) {
    // The fluxes -3 and 0 have an error on the asinh scale but none on the Pogson scales, so both
    // branches below are reached.
    for (const double flux : {-3.0, 0.0, 0.5, 20.0, 1e6}) {
      for (const double ivar : {0.04, 1.0, 250.0}) {
        // The longer way round, through sigma = 1 / sqrt(ivar), is the yardstick: 0.04 becomes 5.
        // The two ways may round differently, so they need only agree within 4e-16 relative, about
        // two units of a double's last place.
        const double from_sigma = numbers::flux_magnitude_error(
            scale, 1, flux, numbers::sigma_from_inverse_variance(ivar));
        const double from_ivar =
            numbers::flux_magnitude_error_from_inverse_variance(scale, 1, flux, ivar);
        if (std::isnan(from_sigma))
          EXPECT_TRUE(std::isnan(from_ivar));
        else
          EXPECT_NEAR(from_ivar, from_sigma, 4e-16 * from_sigma);
      }
      // An inverse variance of zero, below zero or NaN carries no error, whatever the flux and the
      // scale.
      for (const double ivar : {0.0, -1.0, nan})
        EXPECT_TRUE(
            std::isnan(numbers::flux_magnitude_error_from_inverse_variance(scale, 1, flux, ivar)));
    }
  }
  // Exact equality holds here because 1 / sqrt(4) has no rounding in binary.
  EXPECT_EQ(numbers::sigma_from_inverse_variance(4.0), 0.5);
  for (const double ivar : {0.0, -1.0, nan})
    EXPECT_TRUE(std::isnan(numbers::sigma_from_inverse_variance(ivar)));
}

// The rule depends on k. For k of 0 and 2 the infinities and the values -999 and -9999 are
// refused, while -998 is kept. For k of 1, 3 and 5 a value below zero is refused, but -0.0 passes,
// as it compares equal to zero.
TEST(TableValues, MarkersAreNoMeasurements) {
  const struct {
    int k;
    float value;
    bool measured;
  } cases[] = {
      {0, 20.5f, true},
      {0, 99.99f, true},  // a non-detection is a value
      {0, -9999.0f, false},
      {0, -999.0f, false},
      {0, -std::numeric_limits<float>::infinity(), false},
      {2, std::numeric_limits<float>::infinity(), false},
      {2, -998.0f, true},
      {1, 0.0f, true},
      {1, -0.0f, true},
      {1, -0.001f, false},
      {3, -9999.0f, false},
      {5, -999.0f, false},
      {7, std::numeric_limits<float>::infinity(), true},  // turned away by the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(measured(c.k, c.value), c.measured);
  }
}

// The quick turning away of objects of fluxes on estimates of their u and
// g errors, against the exact reading: wherever it turns an object away,
// the exact reading turns it away too or finds a value missing; wherever
// the exact errors are beyond the limit by more than the estimates' margin,
// it turns the object away. Fluxes and errors drawn over the whole range
// of doubles and about the limit itself, with the values that have no
// magnitude among them; limits of 0 and below the normal singles too,
// where the errors that decide round to subnormal singles or to 0.
TEST(TableValues, FluxesTurnedAwayOnEstimatesAreTurnedAwayExactly) {
  std::mt19937_64 random(20270103);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const double specials[] = {0.0, -0.0, -1.0, -9999.0, -999.0, nan, inf, -inf, 1e-310, 1e300};
  const auto any_value = [&]() {
    if (random() % 8 == 0) return specials[random() % std::size(specials)];
    const double magnitude = std::pow(10.0, uniform(-200, 200));
    return random() % 4 == 0 ? -magnitude : magnitude;
  };
  long fired = 0, sure = 0;
  for (const float max_error : {0.06f, 1e-3f, 0.5f, 30.0f, 0.0f, 1e-40f, 1e-44f}) {
    const error_limit limit(max_error);
    for (const auto scale :
         {flux_scale::nanomaggies_asinh, flux_scale::nanomaggies_pogson, flux_scale::nanojansky}) {
      for (const auto errors : {flux_errors::sigma, flux_errors::inverse_variance}) {
        value_plan plan;
        plan.values = scale == flux_scale::nanojansky ? column_values::nanojansky
                                                      : column_values::nanomaggies;
        plan.errors = errors;
        plan.scale = scale;
        for (int n = 0; n < 20000; ++n) {
          double flux[10] = {};
          for (int k = 0; k < 4; ++k) flux[k] = any_value();
          if (n % 2 == 0) {
            // Errors about the limit: sigma_m = sqrt(s) / sqrt(2) for each
            // band, s the sum of squares the limit stands at, moved a little.
            for (int b = 0; b < 2; ++b) {
              flux[2 * b] = std::pow(10.0, uniform(-3, 6));
              const double wanted =
                  std::sqrt(static_cast<double>(limit.squared) / 2) * (1 + uniform(-1e-5, 1e-5));
              const double one = numbers::flux_magnitude_error(scale, b, flux[2 * b], 1.0);
              const double sigma = wanted / one;
              flux[2 * b + 1] = errors == flux_errors::sigma ? sigma : 1 / (sigma * sigma);
            }
          }
          float record[10] = {};
          const bool decided =
              flux_value(plan, 1, flux, record[1]) && flux_value(plan, 3, flux, record[3]);
          const bool exact = !decided || u_error_beyond(record, limit);
          const bool quick = fluxes_turned_away_on_u_g(plan, flux, limit.surely_beyond);
          SCOPED_TRACE(testing::Message()
                       << "max " << max_error << ", scale " << static_cast<int>(scale)
                       << ", errors " << static_cast<int>(errors) << ": " << flux[0] << " "
                       << flux[1] << " " << flux[2] << " " << flux[3]);
          if (quick) {
            EXPECT_TRUE(exact);
            ++fired;
          }
          // Well beyond, the values far from overflow and underflow, and the
          // limit not so small that the errors deciding are subnormal: told.
          const double u = record[1], g = record[3];
          const auto moderate = [](double x) {
            return std::fabs(x) > 0x1p-100 && std::fabs(x) < 0x1p100;
          };
          if (decided && limit.surely_beyond >= 0x1p-200 && moderate(flux[0]) &&
              moderate(flux[1]) && moderate(flux[2]) && moderate(flux[3]) &&
              u * u + g * g > limit.surely_beyond * (1 + 0x1p-17)) {
            EXPECT_TRUE(quick);
            ++sure;
          }
        }
      }
    }
  }
  // Both sides were tried many times over.
  EXPECT_GT(fired, 20000);
  EXPECT_GT(sure, 20000);
}

}  // namespace
}  // namespace photometry_test
