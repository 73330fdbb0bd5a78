#pragma once
// The few CFITSIO routines hueprep uses -- the parsing of a header card and
// of a column's form -- loaded when a FITS file is first read. Linked, the
// library would load its network stack (libcurl, GnuTLS, Kerberos) into
// every run, some 15 ms each, FITS or not.
#include <fitsio.h>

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

}  // namespace hueprep::fits
