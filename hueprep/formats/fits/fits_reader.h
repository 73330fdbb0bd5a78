#pragma once
// FITS binary tables, one row per object, streamed: the headers block by
// block, and of each row only the bytes of the ten columns, so that memory
// stays bounded whatever the file's size or its rows' width, compressed or
// on a pipe. Numeric columns of the types B, I, J, K, E and D, scalar or
// arrays (5E), with TSCALn and TZEROn applied and TNULLn honoured.
#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/formats/fits/fits_stream.h"
#include "hueprep/formats/record_sink.h"

namespace hueprep::fits {

// Reads the binary table of extension request.hdu (from 1), or, when it is
// 0, of the first that holds the columns, into `sink`; the --ids file, when
// asked for, gets each selected row's number and its identifier. E columns are taken bit
// for bit; D and integer columns, and scaled ones, are rounded once to
// single. A NaN, or an integer equal to the column's TNULLn, is a missing
// value: its row is counted and not selected.
//
// Of the table, only the rows that start at an offset in [begin, end) are
// read, numbered from 1 at the first; `in` starts at the file's offset 0,
// where the headers are, and goes to the part's first row seeking when its
// source can. The result tells where the part's rows start and end in the
// file, and how many there are.
table_result read_fits(fits_stream& in, const table_request& request, record_sink& sink,
                       std::uint64_t begin = 0, std::uint64_t end = no_end);

// FITS as a catalogue format: known by its first card, read by read_fits.
extern const catalogue_reader fits_catalogue;

}  // namespace hueprep::fits
