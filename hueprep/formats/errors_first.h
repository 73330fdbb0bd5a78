#pragma once
// The order in which every reader converts an object's ten values: the
// errors first, as the sink asks for them, and the magnitudes only of the
// few objects the errors do not turn away.
#include "hueprep/formats/record_sink.h"

namespace hueprep {

// Whether the object whose values `read(k)` puts into record[k] (false when
// value k is missing) has all ten and is not turned away on its errors.
// Values after a missing one or a turning-away answer are not read.
template <class Read>
bool passes_errors_first(const record_sink& sink, float record[10], Read read) {
  if (!(read(1) && read(3)) || sink.turned_away_on_u_g(record)) return false;
  if (!(read(5) && read(7) && read(9)) || sink.turned_away_on_errors(record)) return false;
  return read(0) && read(2) && read(4) && read(6) && read(8);
}

// Reads an object errors first and gives it to `sink`: added when it
// passes, counted only when not.
template <class Read>
void read_errors_first(record_sink& sink, float record[10], Read read) {
  if (passes_errors_first(sink, record, read))
    sink.add(record);
  else
    sink.count_only();
}

}  // namespace hueprep
