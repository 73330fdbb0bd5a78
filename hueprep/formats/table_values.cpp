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

}  // namespace hueprep
