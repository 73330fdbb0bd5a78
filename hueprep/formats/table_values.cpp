/*
 * Settles once per table how its values convert, then parses each text field into the slot of the
 * raw row that this plan picks.
 */
#include "hueprep/formats/table_values.h"

namespace hueprep {

value_plan plan_values(const chosen_columns& chosen, const table_request& request) {
  value_plan plan;
  plan.values = chosen.held.values;
  plan.errors = chosen.held.errors;
  plan.scale = plan.values == column_values::nanojansky ? numbers::flux_scale::nanojansky
               : request.nanomaggies_as == magnitude_system::pogson
                   ? numbers::flux_scale::nanomaggies_pogson
                   : numbers::flux_scale::nanomaggies_asinh;
  plan.deredden = request.deredden;
  return plan;
}

value_status read_raw_field(const value_plan& plan, int place, std::string_view text,
                            raw_values& raw, bool singles) {
  // Place 12, for example, is extinction[2], whatever the ten columns hold.
  if (place >= 10) return read_field_value(text, raw.extinction[place - 10]);
  if (plan.values == column_values::magnitudes) return read_field_value(text, raw.magnitude[place]);
  if (!singles) return read_field_double(text, raw.flux[place]);
  // Parsed as a single, then widened: a double parse would keep digits that a float column does
  // not hold.
  float single = 0;
  const value_status status = read_field_value(text, single);
  raw.flux[place] = single;
  return status;
}

}  // namespace hueprep
