#pragma once
// VOTable, the IVOA's XML tables, streamed through expat: the rows of its
// TABLEDATA, BINARY or BINARY2 serialisation (base64 decoded as it comes),
// of the first TABLE that holds the columns, or of the n-th TABLE. Memory
// stays bounded whatever the file's size: a long base64 stream is handed
// over in pieces and its rows cut as they come.
#include <cstddef>

#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/formats/record_sink.h"
#include "hueprep/source/byte_source.h"

namespace hueprep::votable {

// Reads the rows of TABLE request.hdu (from 1, in the document's order),
// or, when it is 0, of the first that holds the columns, into `sink`, from
// `text` through `buffer` of `capacity` bytes. FIELDs are known by their
// name, or their ID when they have none; float values are taken bit for
// bit, double and integer ones rounded once to single. A value equal to
// its FIELD's VALUES null, NaN, an empty TD or a field BINARY2 flags null
// is missing: its row is counted and not selected. The FITS serialisation
// and a STREAM that names another file are refused with the reason, as is
// XML that is not well formed.
//
// A STREAM's base64 text and TABLEDATA rows of the plain form are read
// straight from the bytes, expat reading the markup around them
// (raw_content.h), and BINARY rows of one width are cut whole; `plain`
// reads every byte through expat and cuts every row field by field, the
// plain way tests compare the other with.
//
// Of BINARY and BINARY2 rows of one width, only those of the part [begin,
// end) of the file are read: from the row that would start first in it,
// were the base64 text without blanks after its first character, to the
// first that would start in the next part, whose offsets the result tells
// (the part before's end telling, when they differ, that there were
// blanks: then the part is read again from there, by the row that truly
// starts there). A part that meets blanks reads on to the end of the
// STREAM, and the file, and ends at no_end. Rows of other tables are read
// whole, by the part that starts at 0; the others hold none.
table_result read_votable(byte_source& text, char* buffer, std::size_t capacity,
                          const table_request& request, record_sink& sink,
                          fill_callback on_fill = nullptr, void* context = nullptr,
                          bool plain = false, std::uint64_t begin = 0, std::uint64_t end = no_end);

// VOTable as a catalogue format: known by its root element, read by
// read_votable.
extern const catalogue_reader votable_catalogue;

}  // namespace hueprep::votable
