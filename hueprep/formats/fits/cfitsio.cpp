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
  routine = reinterpret_cast<T>(::dlsym(library, name));
  return routine != nullptr;
}

}  // namespace

const cfitsio_routines* cfitsio(const char*& why) {
  static cfitsio_routines routines;
  static const char* failure = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = ::dlopen(HUEPREP_CFITSIO_SONAME, RTLD_LAZY | RTLD_LOCAL);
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
  why = failure;
  return failure == nullptr ? &routines : nullptr;
}

}  // namespace hueprep::fits
