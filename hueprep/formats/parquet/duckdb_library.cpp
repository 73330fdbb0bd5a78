/*
 * Loads DuckDB's library at run time and hands out one shared table of its routines, or the reason
 * there is none. An empty failure text is the sign of success, so whatever stops load has to write
 * one.
 */
#include "hueprep/formats/parquet/duckdb_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace hueprep::parquet {

#if HUEPREP_DUCKDB
namespace {

duckdb_routines routines;
char failure[1024];  // empty once the library is loaded

template <class T>
bool find(void* library, const char* name, T& routine) {
  routine = reinterpret_cast<T>(::dlsym(library, name));
  if (routine == nullptr)
    std::snprintf(failure, sizeof failure,
                  "DuckDB's library lacks %s, which hueprep uses to read Parquet files; install "
                  "the release it was built with: %s",
                  name, HUEPREP_DUCKDB_SETUP);
  return routine != nullptr;
}

void load() {
  // The build tree's own copy first, then wherever the loader finds one.
  void* library = ::dlopen(HUEPREP_DUCKDB_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  // The handle is never closed, as the routines point into the library.
  if (library == nullptr) library = ::dlopen("libduckdb.so", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    std::snprintf(failure, sizeof failure,
                  "cannot load DuckDB's library (%s), which reads Parquet files; install it "
                  "with: %s",
                  HUEPREP_DUCKDB_LIBRARY, HUEPREP_DUCKDB_SETUP);
    return;
  }
// The first routine not found ends the loading, so the message names that one.
#define HUEPREP_FIND_DUCKDB(name) \
  if (!find(library, "duckdb_" #name, routines.name)) return;
  HUEPREP_DUCKDB_ROUTINES(HUEPREP_FIND_DUCKDB)
#undef HUEPREP_FIND_DUCKDB
}

}  // namespace

const duckdb_routines* duckdb(const char*& why) {
  // Threads that arrive during the load wait for it, and its outcome, good or bad, stands for the
  // rest of the run.
  static std::once_flag once;
  std::call_once(once, load);
  why = failure[0] != '\0' ? failure : nullptr;
  return why == nullptr ? &routines : nullptr;
}
#else
const duckdb_routines* duckdb(const char*& why) {
  why =
      "this hueprep was built without DuckDB, which reads Parquet files; install it "
      "with: " HUEPREP_DUCKDB_SETUP ", and build hueprep again";
  return nullptr;
}
#endif

}  // namespace hueprep::parquet
