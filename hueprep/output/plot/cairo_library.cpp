#include "hueprep/output/plot/cairo_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#ifndef HUEPREP_CAIRO_SONAME
#define HUEPREP_CAIRO_SONAME "libcairo.so.2"
#endif
#ifndef HUEPREP_FREETYPE_SONAME
#define HUEPREP_FREETYPE_SONAME "libfreetype.so.6"
#endif

namespace hueprep::plot {
namespace {

plot_libraries routines;
char failure[512];  // empty while the libraries are loaded

// Loads the library `soname`: its handle, or nullptr with the reason in
// `failure`.
void* open_library(const char* what, const char* soname) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = ::dlerror();
    std::snprintf(failure, sizeof failure, "cannot load %s to draw the plot: %s", what,
                  error != nullptr ? error : soname);
  }
  return library;
}

// Finds `name` in `library`: false, with the reason in `failure`, when it
// is not there.
template <class T>
bool find(void* library, const char* soname, const char* name, T& routine) {
  routine = reinterpret_cast<T>(::dlsym(library, name));
  if (routine == nullptr)
    std::snprintf(failure, sizeof failure, "%s lacks %s, which the plot uses", soname, name);
  return routine != nullptr;
}

void load() {
  // cairo first: FreeType comes with it, as one of its own libraries.
  void* cairo = open_library("cairo", HUEPREP_CAIRO_SONAME);
  if (cairo == nullptr) return;
  void* freetype = open_library("FreeType", HUEPREP_FREETYPE_SONAME);
  if (freetype == nullptr) return;
#define HUEPREP_FIND_CAIRO(name) \
  if (!find(cairo, HUEPREP_CAIRO_SONAME, "cairo_" #name, routines.cairo.name)) return;
  HUEPREP_CAIRO_ROUTINES(HUEPREP_FIND_CAIRO)
#undef HUEPREP_FIND_CAIRO
#define HUEPREP_FIND_FREETYPE(name) \
  if (!find(freetype, HUEPREP_FREETYPE_SONAME, "FT_" #name, routines.freetype.name)) return;
  HUEPREP_FREETYPE_ROUTINES(HUEPREP_FIND_FREETYPE)
#undef HUEPREP_FIND_FREETYPE
}

}  // namespace

const plot_libraries* plot_libraries_loaded(const char*& why) {
  static std::once_flag once;
  std::call_once(once, load);
  why = failure;
  return failure[0] == '\0' ? &routines : nullptr;
}

}  // namespace hueprep::plot
