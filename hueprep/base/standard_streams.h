#pragma once
// The three standard descriptors, held open from the start.

namespace hueprep {

// Gives each of standard input, output and error that was closed when the
// program started (`hueprep ... >&-`) a descriptor that cannot be used
// the way the stream is: /dev/null opened for writing in place of input,
// for reading in place of output and error. Reads and writes then fail as
// they did on the closed descriptor, and no file the run opens -- var.dat
// above all -- takes the number 0, 1 or 2 and receives the report or the
// warnings meant for the stream. Call first, before anything is opened.
void hold_standard_descriptors();

}  // namespace hueprep
