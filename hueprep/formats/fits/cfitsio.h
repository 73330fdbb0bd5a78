#pragma once
// The few CFITSIO routines hueprep uses -- the parsing of a header card and
// of a column's form, and the writing of a binary table -- loaded when a
// FITS file is first read or written. Linked, the
// library would load its network stack (libcurl, GnuTLS, Kerberos) into
// every run, some 15 ms each, FITS or not.
#include <fitsio.h>

#include <cstddef>

namespace hueprep::fits {

struct cfitsio_routines {
  int (*get_keyname)(char* card, char* name, int* length, int* status);
  int (*parse_value)(char* card, char* value, char* comment, int* status);
  int (*binary_tform)(char* tform, int* datacode, LONGLONG* repeat, long* width, int* status);
  void (*get_errstatus)(int status, char* text);
  void (*clear_errmsg)();
};

// The routines, or nullptr, with the reason in `why`, when the library
// cannot be loaded.
const cfitsio_routines* cfitsio(const char*& why);

// The routines that write a binary table into a FITS file made in memory
// (the table of the selection), from the same library, loaded when a table
// is first asked for.
struct cfitsio_writers {
  int (*create_memfile)(fitsfile** file, void** buffer, std::size_t* size, std::size_t delta,
                        void* (*grow)(void* p, std::size_t size), int* status);
  int (*create_table)(fitsfile* file, int type, LONGLONG rows, int fields, char** names,
                      char** forms, char** units, const char* extname, int* status);
  int (*write_bytes)(fitsfile* file, LONGLONG row, LONGLONG first_byte, LONGLONG count,
                     unsigned char* values, int* status);
  int (*hdu_address)(fitsfile* file, LONGLONG* header_start, LONGLONG* data_start,
                     LONGLONG* data_end, int* status);
  int (*close_file)(fitsfile* file, int* status);
  void (*get_errstatus)(int status, char* text);
};

// The writing routines, or nullptr, with the reason in `why`, when the
// library cannot be loaded.
const cfitsio_writers* cfitsio_writing(const char*& why);

}  // namespace hueprep::fits
