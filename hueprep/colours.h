#pragma once

namespace hueprep {

// Forms the four offset-corrected colour indices of one catalogue object and
// their errors from its ten numbers (u, err u, g, err g, r, err r, i, err i,
// z, err z), and tells whether the object is selected: all five magnitudes
// below 99 and no colour error above `max_error` (a NaN error passes).
bool form_colours(const float record[10], float max_error, float colour[4], float error[4]);

}  // namespace hueprep
