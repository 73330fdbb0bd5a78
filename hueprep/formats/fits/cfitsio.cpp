/*
 * Looks up CFITSIO routines at run time and hands them out as two tables of function pointers, one
 * for reading and one for writing. Each table is filled on its first request from a library handle
 * both share, and the outcome, good or bad, is kept for later calls. A caller gets a table only
 * when every routine in it was found.
 */
#include "hueprep/formats/fits/cfitsio.h"

#include <dlfcn.h>

#include <mutex>

#ifndef HUEPREP_CFITSIO_SONAME
#define HUEPREP_CFITSIO_SONAME "libcfitsio.so"
#endif

namespace hueprep::fits {
namespace {

template <class T>
bool find(void* library, const char* name, T& routine) {
  // The cast is unchecked: T must match the routine's real signature.
  routine = reinterpret_cast<T>(::dlsym(library, name));
  return routine != nullptr;
}

// The library, loaded once for reading and writing alike.
void* library() {
  // Never closed, so the pointers taken from it stay valid.
  static void* const loaded = ::dlopen(HUEPREP_CFITSIO_SONAME, RTLD_LAZY | RTLD_LOCAL);
  return loaded;
}

}  // namespace

const cfitsio_routines* cfitsio(const char*& why) {
  static cfitsio_routines routines;
  static const char* failure = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    // Qualified because the local variable already hides the function of that name here.
    void* library = fits::library();
    if (library == nullptr) {
      failure = "cannot load CFITSIO (" HUEPREP_CFITSIO_SONAME ") to read FITS headers";
      return;
    }
    // The long names of fitsio.h are macros for these.
    if (!find(library, "ffgknm", routines.get_keyname) ||
        !find(library, "ffpsvc", routines.parse_value) ||
        !find(library, "ffbnfmll", routines.binary_tform) ||
        !find(library, "ffgerr", routines.get_errstatus) ||
        !find(library, "ffcmsg", routines.clear_errmsg))
      failure = "the CFITSIO library lacks a routine hueprep uses";
  });
  // Set on success too, to nullptr, which clears an older reason.
  why = failure;
  return failure == nullptr ? &routines : nullptr;
}

const cfitsio_writers* cfitsio_writing(const char*& why) {
  static cfitsio_writers routines;
  static const char* failure = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = fits::library();
    if (library == nullptr) {
      failure = "cannot load CFITSIO (" HUEPREP_CFITSIO_SONAME ") to write a FITS table";
      return;
    }
    // Stops at the first name not found.
    if (!find(library, "ffimem", routines.create_memfile) ||
        !find(library, "ffcrtb", routines.create_table) ||
        !find(library, "ffptbb", routines.write_bytes) ||
        !find(library, "ffghadll", routines.hdu_address) ||
        !find(library, "ffclos", routines.close_file) ||
        !find(library, "ffgerr", routines.get_errstatus))
      failure = "the CFITSIO library lacks a routine hueprep uses";
  });
  why = failure;
  return failure == nullptr ? &routines : nullptr;
}

}  // namespace hueprep::fits
