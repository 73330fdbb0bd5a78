#pragma once
// How the values of a table's row become the record the sink takes: the
// archives' markers of no measurement, fluxes turned into magnitudes, and
// the Galactic extinction taken off. The survey's fixed-column text has
// none of these: its reader takes its values as they are.
#include <cmath>
#include <string_view>

#include "hueprep/formats/columns.h"
#include "hueprep/formats/errors_first.h"
#include "hueprep/formats/field_value.h"
#include "hueprep/numbers/flux_magnitudes.h"

namespace hueprep {

// CasJobs writes -9999 for a value not measured, Pan-STARRS -999.
inline bool no_measurement_marker(double value) { return value == -9999.0 || value == -999.0; }

// Whether value k of a table's record, a magnitude (even k) or its error
// (odd k), is a measurement: a magnitude that is finite and no marker, an
// error that is not negative (the markers are negative). An object with a
// value that is none is counted, not selected, as one with a masked value.
inline bool measured(int k, float value) {
  if (k % 2 == 0) return std::isfinite(value) && !no_measurement_marker(value);
  return !(value < 0);
}

// How a table's raw values become the record's, decided once for a table.
struct value_plan {
  column_values values = column_values::magnitudes;
  flux_errors errors = flux_errors::sigma;
  numbers::flux_scale scale = numbers::flux_scale::nanomaggies_asinh;
  bool deredden = false;
  // The values are the record's as they are read: magnitudes, no extinction.
  bool as_read() const { return values == column_values::magnitudes && !deredden; }
};

value_plan plan_values(const chosen_columns& chosen, const table_request& request);

// A row's raw values, as its reader decodes them: the ten columns' as
// doubles when they hold fluxes, as singles when they hold magnitudes; the
// extinction of each band when it is taken off.
struct raw_values {
  double flux[10];
  float magnitude[10];
  float extinction[5];
};

// Where raw value `place` goes: 0 to 9 the ten columns, 10 + b band b's
// extinction.
constexpr int extinction_place(int band) { return 10 + band; }

// How many raw values a row's reading takes: the ten, and the five
// extinctions when they are taken off.
inline int raw_places(const value_plan& plan) { return plan.deredden ? 15 : 10; }

// Reads `text`, a text table's field of raw value `place`, into `raw`: a
// flux in double, as read_field_double reads it, any other value as
// read_field_value reads it. A flux of a column of `singles` (a VOTable
// float FIELD, an ECSV float32 column) is the single its text gives, as the
// table holds it.
value_status read_raw_field(const value_plan& plan, int place, std::string_view text,
                            raw_values& raw, bool singles = false);

// A magnitude of a flux, or its error, rounded once to single; false when
// there is none (markers, a flux with no magnitude, an error that is NaN or
// negative, an inverse variance not above 0).
inline bool flux_value(const value_plan& plan, int k, const double flux[10], float& value) {
  const int band = k / 2;
  const double f = flux[k & ~1];
  if (no_measurement_marker(f)) return false;
  double result;
  if (k % 2 == 0) {
    result = numbers::flux_magnitude(plan.scale, band, f);
  } else {
    const double e = flux[k];
    if (no_measurement_marker(e)) return false;
    result = plan.errors == flux_errors::inverse_variance
                 ? numbers::flux_magnitude_error_from_inverse_variance(plan.scale, band, f, e)
                 : numbers::flux_magnitude_error(plan.scale, band, f, e);
  }
  if (std::isnan(result)) return false;
  value = static_cast<float>(result);
  return measured(k, value);
}

// Value k of the record; false when it is missing. `decode(place)` puts
// raw value `place` into `raw` (false when it is missing): a reader may
// decode each only as it is asked for, so that the values of an object
// turned away on its errors are never decoded. A magnitude's extinction is
// taken off in single precision, once.
template <class Decode>
bool record_value(const value_plan& plan, int k, raw_values& raw, float record[10],
                  Decode&& decode) {
  if (plan.values == column_values::magnitudes) {
    if (!decode(k)) return false;
    record[k] = raw.magnitude[k];
    if (!measured(k, record[k])) return false;
  } else {
    // An error needs its flux; a magnitude, its flux alone.
    if ((k % 2 != 0 && !decode(k - 1)) || !decode(k)) return false;
    if (!flux_value(plan, k, raw.flux, record[k])) return false;
  }
  // A magnitude of 99 or more is no detection, and stays one.
  if (!plan.deredden || k % 2 != 0 || !(record[k] < 99.0f)) return true;
  const int band = k / 2;
  if (!decode(extinction_place(band))) return false;
  const float extinction = raw.extinction[band];
  if (!std::isfinite(extinction) || no_measurement_marker(extinction)) return false;
  record[k] = record[k] - extinction;
  return true;
}

// Whether an object of fluxes is surely turned away on its u-g colour
// error, told from its raw u and g values (places 0 to 3) by estimates of
// the two errors squared, with no root taken: `beyond` is the sink's
// u_g_surely_beyond(). An estimate is within 2^-48 of the square of the
// error in double; rounding that to a normal single moves its square by
// less than 2^-22, so a margin of 2^-20 leaves no doubt: where this holds,
// the exact reading turns the object away too, or finds a value of it
// missing, and either way the object is counted and not selected. Only
// for a limit whose square is 2^-200 or more: below it the errors that
// decide are subnormal singles, which rounding may take to zero.
inline bool fluxes_turned_away_on_u_g(const value_plan& plan, const double flux[10],
                                      double beyond) {
  if (!(beyond >= 0x1p-200)) return false;
  const bool ivar = plan.errors == flux_errors::inverse_variance;
  const double u = numbers::flux_magnitude_error_squared(plan.scale, 0, flux[0], flux[1], ivar);
  const double g = numbers::flux_magnitude_error_squared(plan.scale, 1, flux[2], flux[3], ivar);
  return u + g > beyond * (1 + 0x1p-20);  // false for a NaN
}

// Reads an object of a table whose values are converted, errors first, and
// gives it to `sink`; `decode(place)` as for record_value. An object of
// fluxes has its u and g values decoded first, and most are turned away on
// those (fluxes_turned_away_on_u_g) before any error is computed exactly.
template <class Decode>
void read_converted_errors_first(const value_plan& plan, raw_values& raw, record_sink& sink,
                                 float record[10], Decode&& decode) {
  if (plan.values == column_values::magnitudes) {
    read_errors_first(sink, record,
                      [&](int k) { return record_value(plan, k, raw, record, decode); });
    return;
  }
  if (!(decode(0) && decode(1) && decode(2) && decode(3)) ||
      fluxes_turned_away_on_u_g(plan, raw.flux, sink.u_g_surely_beyond())) {
    sink.count_only();
    return;
  }
  const auto decode_rest = [&](int place) { return place < 4 || decode(place); };
  read_errors_first(sink, record,
                    [&](int k) { return record_value(plan, k, raw, record, decode_rest); });
}

// Gives `sink` an object whose raw values are all read and none missing:
// its record's values converted errors first, so that an object its errors
// turn away has no magnitude computed.
inline void read_raw_values(const value_plan& plan, raw_values& raw, record_sink& sink,
                            float record[10]) {
  read_converted_errors_first(plan, raw, sink, record, [](int) { return true; });
}

}  // namespace hueprep
