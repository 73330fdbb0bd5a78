#include "hueprep/output/parquet_table.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hueprep/base/utf8.h"
#include "hueprep/base/write_all.h"
#include "hueprep/formats/parquet/duckdb_library.h"
#include "hueprep/select/colours.h"

namespace hueprep {

// Only the outcome is kept here: write_parquet_table() asks for the routines again itself.
bool load_parquet_writing(const char*& why) { return parquet::duckdb(why) != nullptr; }

#if HUEPREP_DUCKDB
namespace {

using parquet::duckdb_routines;

// A database of its own, in memory, on one thread, so that the file's bytes
// never depend on the machine; closed with everything it holds.
class database {
 public:
  // Keeps a reference to the routines, which must outlive this object because the destructor calls
  // through them.
  explicit database(const duckdb_routines& db) : db_(db) {}
  database(const database&) = delete;
  database& operator=(const database&) = delete;
  // The connection goes before the database it belongs to. The null checks let this run after an
  // open() that failed at any step.
  ~database() {
    if (connection_ != nullptr) db_.disconnect(&connection_);
    if (database_ != nullptr) db_.close(&database_);
  }

  // On failure, each handle that was not obtained is left null, so the destructor releases just
  // what exists.
  bool open(std::string& why) {
    duckdb_config config;
    if (db_.create_config(&config) != DuckDBSuccess) {
      why = "DuckDB cannot make its configuration";
      return false;
    }
    const char* settings[][2] = {{"threads", "1"},
                                 {"autoinstall_known_extensions", "false"},
                                 {"autoload_known_extensions", "false"}};
    bool set = true;
    // The first setting refused stops the rest, and open_ext is then not called: error stays null
    // and the message blames the settings.
    for (const auto& s : settings) set = set && db_.set_config(config, s[0], s[1]) == DuckDBSuccess;
    char* error = nullptr;
    const bool opened = set && db_.open_ext(nullptr, &database_, config, &error) == DuckDBSuccess;
    // The configuration is released whether or not the database opened.
    db_.destroy_config(&config);
    if (!opened) {
      why = std::string("DuckDB cannot start: ") + (error != nullptr ? error : "its settings");
      // A failed open may have touched the handle; null keeps the destructor from closing it.
      database_ = nullptr;
    }
    if (error != nullptr) db_.free(error);
    if (!opened) return false;
    if (db_.connect(database_, &connection_) != DuckDBSuccess) {
      connection_ = nullptr;
      why = "DuckDB cannot connect to its database";
      return false;
    }
    return true;
  }

  // Needs a successful open(). The error text belongs to the result, so it is copied into `why`
  // before the result is destroyed, which is due after a failed query too.
  bool run(const std::string& sql, std::string& why) {
    duckdb_result result;
    const bool ok = db_.query(connection_, sql.c_str(), &result) == DuckDBSuccess;
    if (!ok) {
      const char* error = db_.result_error(&result);
      why = std::string("DuckDB cannot write the table: ") + (error != nullptr ? error : "");
    }
    db_.destroy_result(&result);
    return ok;
  }

  duckdb_connection connection() const { return connection_; }

 private:
  const duckdb_routines& db_;
  duckdb_database database_ = nullptr;
  duckdb_connection connection_ = nullptr;
};

// The routines, loaded before any query runs: what DuckDB's callbacks
// reach them by.
const duckdb_routines& routines() {
  // The pointer is not tested: write_parquet_table() returns before opening a database when the
  // routines are missing, so no callback runs without them.
  const char* unloaded = nullptr;
  return *parquet::duckdb(unloaded);
}

// The type chosen here fixes the width of the cells that fill() writes through its casts: 8 bytes
// for BIGINT and DOUBLE, 4 for FLOAT. A column's kind and value must therefore agree.
duckdb_type duckdb_type_of(column_kind kind) {
  switch (kind) {
    case column_kind::text:
      return DUCKDB_TYPE_VARCHAR;
    case column_kind::integer:
      return DUCKDB_TYPE_BIGINT;
    case column_kind::single:
      return DUCKDB_TYPE_FLOAT;
    case column_kind::real:
      break;
  }
  return DUCKDB_TYPE_DOUBLE;
}

// The table's rows as a table function of the database, which hands them
// to the query a chunk at a time, straight from the selection: no copy of
// the table is made in DuckDB's own.
struct selection_rows {
  // Neither pointer is owned.
  const selection_table* table;
  const std::vector<output_column>* columns;
  double offset[4];

  static void bind(duckdb_bind_info info);
  static void init(duckdb_init_info info);
  static void fill(duckdb_function_info info, duckdb_data_chunk output);
};

// Declares the columns in the order of `columns`; fill() finds each vector by that same index, so
// the two must keep one order.
void selection_rows::bind(duckdb_bind_info info) {
  const duckdb_routines& db = routines();
  const auto& rows = *static_cast<const selection_rows*>(db.bind_get_extra_info(info));
  for (const output_column& c : *rows.columns) {
    duckdb_logical_type type = db.create_logical_type(duckdb_type_of(c.kind));
    db.bind_add_result_column(info, c.name.c_str(), type);
    db.destroy_logical_type(&type);
  }
}

// Each scan of the rows starts at the first: where the next chunk begins
// is the scan's own.
void selection_rows::init(duckdb_init_info info) {
  const duckdb_routines& db = routines();
  auto* next = new (std::nothrow) std::int64_t(0);
  // No exception may cross DuckDB's C interface, so a failed allocation is reported as the scan's
  // error.
  if (next == nullptr) return db.init_set_error(info, std::strerror(ENOMEM));
  // DuckDB owns the counter from here and frees it with the given function when the scan ends.
  db.init_set_init_data(info, next, [](void* p) { delete static_cast<std::int64_t*>(p); });
}

void selection_rows::fill(duckdb_function_info info, duckdb_data_chunk output) {
  const duckdb_routines& db = routines();
  const auto& rows = *static_cast<const selection_rows*>(db.function_get_extra_info(info));
  std::int64_t& next = *static_cast<std::int64_t*>(db.function_get_init_data(info));
  const selection_table& table = *rows.table;
  const auto capacity = static_cast<std::int64_t>(db.vector_size());
  // With a vector size of 2048 and 5000 rows, successive calls give 2048, 2048 and 904 rows, then
  // 0.
  const std::int64_t from = next, count = std::min(capacity, table.rows - from);
  for (std::size_t c = 0; c < rows.columns->size(); ++c) {
    const output_column& column = (*rows.columns)[c];
    const duckdb_vector vector = db.data_chunk_get_vector(output, c);
    // Used for the fixed-width columns only; strings go in through the assign call, which copies
    // their bytes into the vector.
    void* data = db.vector_get_data(vector);
    for (std::int64_t r = 0; r < count; ++r) {
      const std::int64_t k = from + r;
      const auto at = static_cast<std::size_t>(r);
      switch (column.value) {
        case column_value::catalogue: {
          const std::string& name = (*table.catalogues)[table.places->catalogue(k)];
          db.vector_assign_string_element_len(vector, at, name.data(), name.size());
          break;
        }
        case column_value::number:
          static_cast<std::int64_t*>(data)[at] = table.places->number(k);
          break;
        case column_value::id: {
          // The identifier is a view, so its length is passed rather than relying on a closing
          // null.
          const std::string_view id = table.places->id(k);
          db.vector_assign_string_element_len(vector, at, id.data(), id.size());
          break;
        }
        case column_value::colour:
          static_cast<double*>(data)[at] =
              true_colour(*table.tables, k, column.index, table.avg, rows.offset);
          break;
        case column_value::error:
          static_cast<float*>(data)[at] = table_error(table, k, column.index);
          break;
        case column_value::projection:
          static_cast<double*>(data)[at] = table_projection(table, k, column.index);
          break;
      }
    }
  }
  // A chunk of size 0 tells DuckDB that the scan is over, which is also how an empty table ends at
  // once.
  db.data_chunk_set_size(output, static_cast<idx_t>(count));
  // Advanced without a lock, as the database runs on one thread.
  next = from + count;
}

// Registers `rows` as the table function selection_rows() of `base`.
bool register_rows(const duckdb_routines& db, database& base, selection_rows& rows,
                   std::string& why) {
  duckdb_table_function function = db.create_table_function();
  db.table_function_set_name(function, "selection_rows");
  // The null destructor leaves `rows` with the caller, which must keep it alive while a query can
  // scan it.
  db.table_function_set_extra_info(function, &rows, nullptr);
  db.table_function_set_bind(function, &selection_rows::bind);
  db.table_function_set_init(function, &selection_rows::init);
  db.table_function_set_function(function, &selection_rows::fill);
  const bool registered = db.register_table_function(base.connection(), function) == DuckDBSuccess;
  // The database keeps its own copy of a registered function, so this handle is released in both
  // cases.
  db.destroy_table_function(&function);
  if (!registered) why = "DuckDB cannot take the table's rows";
  return registered;
}

// Whether DuckDB may write the table through the descriptor's name, which
// it opens anew, from the start and truncated: the temporary file, new and
// empty; a pipe, a FIFO or a character device. Not a standard stream
// written in place onto a regular file (output redirected to it), which
// holds what the run printed before the table and takes what it prints
// after, at the stream's own offset; nor a socket, which no name opens.
bool written_by_name(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return true;  // the writing will tell why
  if (S_ISSOCK(info.st_mode)) return false;
  return !S_ISREG(info.st_mode) || (fd != STDOUT_FILENO && fd != STDERR_FILENO);
}

// A file in memory, when asked for, closed with it.
struct memory_file {
  int fd = -1;
  explicit memory_file(bool made) {
    if (made) fd = ::memfd_create("hueprep-table", MFD_CLOEXEC);
  }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;
  ~memory_file() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies the whole of `from` to `to`, at `to`'s offset.
bool copy_all(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

bool write_parquet_table(int fd, const selection_table& table, std::string& why) {
  const char* unloaded = nullptr;
  const duckdb_routines* db = parquet::duckdb(unloaded);
  if (db == nullptr) {
    why = unloaded;
    return false;
  }
  // Parquet's strings are UTF-8, and DuckDB takes a string's bytes as
  // they are given: what is not UTF-8 would make a file no reader reads.
  // A catalogue's name is checked where a row holds it.
  std::vector<char> name_is_utf8;
  for (const std::string& name : *table.catalogues) name_is_utf8.push_back(valid_utf8(name));
  const auto refuse = [&](const char* what, std::int64_t k) {
    why = std::string("cannot write the table: the ") + what + " of the object at " +
          (table.places->all_lines() ? "line " : "row ") + std::to_string(table.places->number(k)) +
          " of " + (*table.catalogues)[table.places->catalogue(k)] +
          " is not UTF-8, as Parquet's text must be";
    return false;
  };
  for (std::int64_t k = 0; k < table.rows; ++k) {
    if (name_is_utf8[table.places->catalogue(k)] == 0) return refuse("catalogue name", k);
    if (!valid_utf8(table.places->id(k))) return refuse("identifier", k);
  }
  database base(*db);
  if (!base.open(why)) return false;
  const std::vector<output_column> columns = table_columns(table);
  std::string metadata;
  for (const output_column& c : columns)
    if (c.unit != nullptr)
      metadata += (metadata.empty() ? "'unit:" : ", 'unit:") + c.name + "': '" + c.unit + "'";
  selection_rows rows{&table, &columns, {}};
  for (int j = 0; j < 4; ++j) rows.offset[j] = colour_offset(j);
  if (!register_rows(*db, base, rows, why)) return false;
  // Written through the descriptor's own name: the file is the temporary
  // one beside the table's final name, renamed with the run's other files.
  // What DuckDB may not open so is written to a file in memory, then
  // copied.
  const bool in_memory = !written_by_name(fd);
  const memory_file memory(in_memory);
  if (in_memory && memory.fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  const int target = in_memory ? memory.fd : fd;
  const std::string path = "/proc/self/fd/" + std::to_string(target);
  if (base.run("COPY (SELECT * FROM selection_rows()) TO '" + path +
                   "' (FORMAT parquet, USE_TMP_FILE false, KV_METADATA {" + metadata + "})",
               why)) {
    if (!in_memory || copy_all(memory.fd, fd)) return true;
    why = std::strerror(errno);
    return false;
  }
  // DuckDB's reason names that path, whose number is no business of the
  // user's and differs from one run to another: the reason is told of the
  // table's own name, without it.
  const std::string quoted = " \"" + path + "\"";
  for (std::size_t at = why.find(quoted); at != std::string::npos; at = why.find(quoted))
    why.erase(at, quoted.size());
  return false;
}
#else
bool write_parquet_table(int, const selection_table&, std::string& why) {
  const char* unloaded = nullptr;
  parquet::duckdb(unloaded);
  why = unloaded;
  return false;
}
#endif

}  // namespace hueprep
