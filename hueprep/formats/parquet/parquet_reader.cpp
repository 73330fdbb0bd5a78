#include "hueprep/formats/parquet/parquet_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/parquet/duckdb_library.h"
#include "hueprep/formats/parquet/parquet_signature.h"
#include "hueprep/formats/table_values.h"
#include "hueprep/source/foreign_formats.h"

namespace hueprep::parquet {

#if HUEPREP_DUCKDB
namespace {

// DuckDB's memory for each thread that reads at once, beside hueprep's own:
// a chunk of each of the ten columns, and the decoded pages of a row group
// or two.
constexpr unsigned megabytes_a_thread = 64;

// How many of a list column's first rows tell its length.
constexpr int rows_for_list_length = 10000;

// The types a value is read from.
bool numeric(duckdb_type type) {
  switch (type) {
    case DUCKDB_TYPE_TINYINT:
    case DUCKDB_TYPE_SMALLINT:
    case DUCKDB_TYPE_INTEGER:
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_UTINYINT:
    case DUCKDB_TYPE_USMALLINT:
    case DUCKDB_TYPE_UINTEGER:
    case DUCKDB_TYPE_UBIGINT:
    case DUCKDB_TYPE_FLOAT:
    case DUCKDB_TYPE_DOUBLE:
    case DUCKDB_TYPE_DECIMAL:
      return true;
    default:
      return false;
  }
}

// The types an identifier is read from as it is; any other is cast to text.
bool identifier_type(duckdb_type type) {
  return type == DUCKDB_TYPE_VARCHAR || (numeric(type) && type != DUCKDB_TYPE_FLOAT &&
                                         type != DUCKDB_TYPE_DOUBLE && type != DUCKDB_TYPE_DECIMAL);
}

// A name as SQL quotes it.
std::string quoted(const std::string& name) {
  std::string q = "\"";
  for (const char c : name) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + '"';
}

// The first line of DuckDB's message, the descriptor's path in it (quoted
// in ' or ", or not, and after the word "file" or not) named as what it
// is: "Failed to read file \"/proc/self/fd/5\"" is "Failed to read the
// file".
std::string reason_of(const char* error, const std::string& path) {
  std::string_view text = error != nullptr ? error : "unknown error";
  text = text.substr(0, text.find('\n'));
  std::string said = "DuckDB cannot read the Parquet file: ";
  while (!text.empty()) {
    const std::size_t at = text.find(path);
    if (at == std::string_view::npos) {
      said += text;
      break;
    }
    const char quote = at > 0 ? text[at - 1] : '\0';
    const bool quoted_path =
        (quote == '\'' || quote == '"') && text.substr(at + path.size()).starts_with(quote);
    std::size_t before = quoted_path ? at - 1 : at;
    if (text.substr(0, before).ends_with("file ")) before -= 5;
    said += text.substr(0, before);
    said += "the file";
    text.remove_prefix(at + path.size() + (quoted_path ? 1 : 0));
  }
  // Control bytes of a broken file that DuckDB quotes are kept off the terminal.
  for (char& c : said)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return said;
}

// The run's one database, in memory, made when the first Parquet file is
// read: opening one costs some 20 ms, which a HATS catalogue of thousands
// of partitions would pay for each. Each reading has a connection of its
// own. The database is closed as the program exits, before the library's
// own statics go, so that none of its threads outlives them.
struct shared_database {
  const duckdb_routines* db = nullptr;
  duckdb_database database = nullptr;
  std::string failure;

  static void close_at_exit() {
    shared_database& shared = instance();
    if (shared.database != nullptr) shared.db->close(&shared.database);
  }

  static shared_database& instance() {
    static shared_database shared;
    return shared;
  }

  // The database, opened with `threads` of DuckDB's by the first caller,
  // and memory for `queries` at once; nullptr, with `why`, when it cannot be.
  static duckdb_database open(const duckdb_routines& db, unsigned threads, unsigned queries,
                              std::string& why) {
    static std::once_flag once;
    shared_database& shared = instance();
    std::call_once(once, [&] { shared.start(db, threads, queries); });
    why = shared.failure;
    return shared.database;
  }

 private:
  void start(const duckdb_routines& routines, unsigned threads, unsigned queries) {
    db = &routines;
    duckdb_config config;
    if (db->create_config(&config) != DuckDBSuccess) {
      failure = "DuckDB cannot make its configuration";
      return;
    }
    const std::string thread_count = std::to_string(std::max(threads, 1U));
    // The threads of one query, or the queries of the parts read at once
    // (whichever reading opens the database first), each take their share:
    // with too little memory for them all, one fails at random.
    const std::string memory_limit =
        std::to_string(std::uint64_t{megabytes_a_thread} * std::max({threads, queries, 1U})) + "MB";
    // Nothing is fetched or loaded from elsewhere, and nothing is spilled
    // to a temporary directory: the reading streams.
    const char* settings[][2] = {{"threads", thread_count.c_str()},
                                 {"memory_limit", memory_limit.c_str()},
                                 {"autoinstall_known_extensions", "false"},
                                 {"autoload_known_extensions", "false"},
                                 {"temp_directory", ""}};
    bool set = true;
    for (const auto& s : settings) set = set && db->set_config(config, s[0], s[1]) == DuckDBSuccess;
    char* error = nullptr;
    if (!set || db->open_ext(nullptr, &database, config, &error) != DuckDBSuccess) {
      failure = std::string("DuckDB cannot start: ") + (error != nullptr ? error : "its settings");
      database = nullptr;
    } else {
      std::atexit(&close_at_exit);
    }
    if (error != nullptr) db->free(error);
    db->destroy_config(&config);
  }
};

// A connection to the run's database, for one reading.
class session {
 public:
  explicit session(const duckdb_routines& db) : db_(db) {}
  session(const session&) = delete;
  session& operator=(const session&) = delete;
  ~session() {
    if (connection_ != nullptr) db_.disconnect(&connection_);
  }

  bool open(unsigned threads, unsigned queries, std::string& why) {
    const duckdb_database database = shared_database::open(db_, threads, queries, why);
    if (database == nullptr) return false;
    if (db_.connect(database, &connection_) != DuckDBSuccess) {
      connection_ = nullptr;
      why = "DuckDB cannot connect to its database";
      return false;
    }
    return true;
  }

  duckdb_connection connection() const { return connection_; }

 private:
  const duckdb_routines& db_;
  duckdb_connection connection_ = nullptr;
};

// A materialised result, destroyed with its holder.
struct query_result {
  explicit query_result(const duckdb_routines& db) : db_(db) {}
  query_result(const query_result&) = delete;
  query_result& operator=(const query_result&) = delete;
  ~query_result() { db_.destroy_result(&result); }
  const duckdb_routines& db_;
  duckdb_result result{};
};

// A column of the file: its name and type, and, of a list, its elements'.
struct file_column {
  table_column named;
  duckdb_type type = DUCKDB_TYPE_INVALID;     // the column's own
  duckdb_type element = DUCKDB_TYPE_INVALID;  // a list's or an array's elements'
};

// One of the columns of the reading's result: where a chunk holds it.
struct result_column {
  duckdb_type type = DUCKDB_TYPE_INVALID;
  const void* data = nullptr;
  const std::uint64_t* validity = nullptr;
};

bool valid(const result_column& c, idx_t row) {
  return c.validity == nullptr || ((c.validity[row / 64] >> (row % 64)) & 1) != 0;
}

// Value `row` of a numeric column: false when it is missing.
bool decode(const result_column& c, idx_t row, float& value) {
  if (!valid(c, row)) return false;
  long double x;
  switch (c.type) {
    case DUCKDB_TYPE_FLOAT:
      value = static_cast<const float*>(c.data)[row];  // bit for bit
      return !std::isnan(value);
    case DUCKDB_TYPE_DOUBLE: {
      const double d = static_cast<const double*>(c.data)[row];
      if (std::isnan(d)) return false;
      value = static_cast<float>(d);  // the one rounding to single
      return true;
    }
    case DUCKDB_TYPE_TINYINT:
      x = static_cast<const std::int8_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_SMALLINT:
      x = static_cast<const std::int16_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_INTEGER:
      x = static_cast<const std::int32_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_BIGINT:
      x = static_cast<long double>(static_cast<const std::int64_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_UTINYINT:
      x = static_cast<const std::uint8_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_USMALLINT:
      x = static_cast<const std::uint16_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_UINTEGER:
      x = static_cast<const std::uint32_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_UBIGINT:
      x = static_cast<long double>(static_cast<const std::uint64_t*>(c.data)[row]);
      break;
    default:
      return false;
  }
  value = static_cast<float>(x);  // exact in the 64-bit significand, then one rounding
  return true;
}

// Value `row` of a numeric column in double, as a flux is read: FLOAT and
// DOUBLE values as they are, integers rounded once; false when it is
// missing.
bool decode_double(const result_column& c, idx_t row, double& value) {
  if (!valid(c, row)) return false;
  switch (c.type) {
    case DUCKDB_TYPE_FLOAT:
      value = static_cast<const float*>(c.data)[row];  // exact
      break;
    case DUCKDB_TYPE_DOUBLE:
      value = static_cast<const double*>(c.data)[row];
      break;
    case DUCKDB_TYPE_TINYINT:
      value = static_cast<const std::int8_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_SMALLINT:
      value = static_cast<const std::int16_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_INTEGER:
      value = static_cast<const std::int32_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_BIGINT:
      value = static_cast<double>(static_cast<const std::int64_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_UTINYINT:
      value = static_cast<const std::uint8_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_USMALLINT:
      value = static_cast<const std::uint16_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_UINTEGER:
      value = static_cast<const std::uint32_t*>(c.data)[row];
      break;
    case DUCKDB_TYPE_UBIGINT:
      value = static_cast<double>(static_cast<const std::uint64_t*>(c.data)[row]);
      break;
    default:
      return false;
  }
  return !std::isnan(value);
}

// The identifier of `row`: its text, or an integer's decimal digits,
// written into `buffer`; empty when it is NULL.
std::string_view identifier(const duckdb_routines& db, const result_column& c, idx_t row,
                            char (&buffer)[32]) {
  if (!valid(c, row)) return {};
  int n = 0;
  switch (c.type) {
    case DUCKDB_TYPE_VARCHAR: {
      auto* text = const_cast<duckdb_string_t*>(static_cast<const duckdb_string_t*>(c.data) + row);
      return {db.string_t_data(text), db.string_t_length(*text)};
    }
    case DUCKDB_TYPE_TINYINT:
      n = std::snprintf(buffer, sizeof buffer, "%d", static_cast<const std::int8_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_SMALLINT:
      n = std::snprintf(buffer, sizeof buffer, "%d", static_cast<const std::int16_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_INTEGER:
      n = std::snprintf(buffer, sizeof buffer, "%d", static_cast<const std::int32_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_BIGINT:
      n = std::snprintf(buffer, sizeof buffer, "%lld",
                        static_cast<long long>(static_cast<const std::int64_t*>(c.data)[row]));
      break;
    case DUCKDB_TYPE_UTINYINT:
      n = std::snprintf(buffer, sizeof buffer, "%u", static_cast<const std::uint8_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_USMALLINT:
      n = std::snprintf(buffer, sizeof buffer, "%u",
                        static_cast<const std::uint16_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_UINTEGER:
      n = std::snprintf(buffer, sizeof buffer, "%u",
                        static_cast<const std::uint32_t*>(c.data)[row]);
      break;
    case DUCKDB_TYPE_UBIGINT:
      n = std::snprintf(
          buffer, sizeof buffer, "%llu",
          static_cast<unsigned long long>(static_cast<const std::uint64_t*>(c.data)[row]));
      break;
    default:
      return {};
  }
  return {buffer, static_cast<std::size_t>(std::clamp(n, 0, 31))};
}

class parquet_walker {
 public:
  parquet_walker(const duckdb_routines& db, int fd, const table_request& request, record_sink& sink,
                 std::uint64_t begin, std::uint64_t end, fill_callback on_fill, void* context)
      : db_(db),
        fd_(fd),
        path_("/proc/self/fd/" + std::to_string(fd)),
        source_("read_parquet('" + path_ + "')"),
        request_(request),
        sink_(sink),
        on_fill_(on_fill),
        context_(context),
        begin_(begin),
        end_(end) {}

  table_result read(unsigned threads, unsigned queries) {
    // DuckDB opens the file again by the descriptor's name: the very file
    // open here, whatever became of its name since.
    std::string why;
    session s(db_);
    if (!s.open(threads, queries, why)) return failed(why);
    std::vector<file_column> columns;
    if (!schema(s.connection(), columns, why)) return failed(why);
    std::vector<table_column> named;
    for (const file_column& c : columns) named.push_back(c.named);
    chosen_columns chosen;
    switch (choose_table_columns(named, request_, chosen)) {
      case column_choice::chosen:
        break;
      case column_choice::absent:
      case column_choice::ambiguous:
        return failed(chosen.message);
      case column_choice::none_known:
      case column_choice::several_known:
        return {table_result::columns_unknown, chosen.message};
    }
    if (chosen_by_a_convention(request_) && request_.chosen_by_convention)
      request_.chosen_by_convention(chosen_list(chosen));
    int id = -1;
    if (sink_.wants_ids()) {
      id = choose_id_column(named, request_.id_column, why);
      if (id == -2) return failed(why);
      if (id >= 0) sink_.identifier_found();
    }
    if (request_.header_only) return {};
    return read_rows(s.connection(), columns, chosen, id);
  }

 private:
  static table_result failed(std::string why) { return {table_result::failed, std::move(why)}; }

  // The file's columns, by name and type; a list's length is the longest
  // of its first rows' (Parquet lists have none of their own), an array's
  // its type's.
  bool schema(duckdb_connection connection, std::vector<file_column>& columns, std::string& why) {
    query_result described(db_);
    const std::string sql = "SELECT * FROM " + source_ + " LIMIT 0";
    if (db_.query(connection, sql.c_str(), &described.result) != DuckDBSuccess) {
      why = reason_of(db_.result_error(&described.result), path_);
      return false;
    }
    const idx_t count = db_.column_count(&described.result);
    for (idx_t k = 0; k < count; ++k) {
      file_column c;
      const char* name = db_.column_name(&described.result, k);
      c.named.name = name != nullptr ? name : "";
      duckdb_logical_type type = db_.column_logical_type(&described.result, k);
      c.type = db_.get_type_id(type);
      if (c.type == DUCKDB_TYPE_LIST || c.type == DUCKDB_TYPE_ARRAY) {
        duckdb_logical_type element = c.type == DUCKDB_TYPE_LIST ? db_.list_type_child_type(type)
                                                                 : db_.array_type_child_type(type);
        c.element = db_.get_type_id(element);
        db_.destroy_logical_type(&element);
        c.named.numeric = numeric(c.element);
        // A list of numbers holds as many as the longest of its first
        // rows' (none while that is not known); a list of anything else is
        // never chosen, and is named as one column.
        c.named.repeat = c.named.numeric ? 0 : 1;
        if (c.type == DUCKDB_TYPE_ARRAY)
          c.named.repeat = static_cast<long>(db_.array_type_array_size(type));
      } else {
        c.named.numeric = numeric(c.type);
      }
      db_.destroy_logical_type(&type);
      columns.push_back(std::move(c));
    }
    for (file_column& c : columns)
      if (c.type == DUCKDB_TYPE_LIST && c.named.numeric && !list_length(connection, c, why))
        return false;
    return true;
  }

  // The longest list among the first rows of `c` that are not NULL: a
  // first object without a value in the last band (its list one short, or
  // empty) leaves the column's other elements to be named all the same.
  // Only the first rows are looked at, so that each part of the reading
  // pays little for it, and all find the same length.
  bool list_length(duckdb_connection connection, file_column& c, std::string& why) {
    query_result first(db_);
    const std::string sql = "SELECT max(len(" + quoted(c.named.name) + ")) FROM (SELECT " +
                            quoted(c.named.name) + " FROM " + source_ + " WHERE " +
                            quoted(c.named.name) + " IS NOT NULL LIMIT " +
                            std::to_string(rows_for_list_length) + ")";
    if (db_.query(connection, sql.c_str(), &first.result) != DuckDBSuccess) {
      why = reason_of(db_.result_error(&first.result), path_);
      return false;
    }
    if (db_.row_count(&first.result) == 1 && !db_.value_is_null(&first.result, 0, 0))
      c.named.repeat = static_cast<long>(db_.value_int64(&first.result, 0, 0));
    return true;
  }

  // The part's rows: those of the row groups whose first page starts at an
  // offset in [begin_, end_) (every row group in one part, whatever the
  // parts), as a condition on file_row_number; and how many rows they are.
  bool part_rows(duckdb_connection connection, std::string& condition, std::int64_t& rows,
                 std::string& why) {
    query_result groups(db_);
    const std::string sql =
        "SELECT row_group_id, any_value(row_group_num_rows), min(CASE WHEN "
        "dictionary_page_offset > 0 THEN least(dictionary_page_offset, data_page_offset) ELSE "
        "data_page_offset END) FROM parquet_metadata('" +
        path_ + "') GROUP BY row_group_id ORDER BY row_group_id";
    if (db_.query(connection, sql.c_str(), &groups.result) != DuckDBSuccess) {
      why = reason_of(db_.result_error(&groups.result), path_);
      return false;
    }
    std::int64_t from = 0;  // the first row of the group
    std::int64_t range_begin = -1, range_end = -1;
    auto close_range = [&] {
      if (range_begin < 0) return;
      if (!condition.empty()) condition += " OR ";
      condition += "(file_row_number >= " + std::to_string(range_begin) +
                   " AND file_row_number < " + std::to_string(range_end) + ")";
      range_begin = -1;
    };
    rows = 0;
    for (idx_t g = 0; g < db_.row_count(&groups.result); ++g) {
      const std::int64_t count = db_.value_int64(&groups.result, 1, g);
      const std::int64_t start =
          db_.value_is_null(&groups.result, 2, g) ? 0 : db_.value_int64(&groups.result, 2, g);
      const auto offset = static_cast<std::uint64_t>(std::max<std::int64_t>(start, 0));
      if (offset >= begin_ && offset < end_) {
        rows += count;
        if (range_begin >= 0 && range_end != from) close_range();
        if (range_begin < 0) range_begin = from;
        range_end = from + count;
      }
      from += count;
    }
    close_range();
    return true;
  }

  table_result read_rows(duckdb_connection connection, const std::vector<file_column>& columns,
                         const chosen_columns& chosen, int id) {
    // The ten values, the extinction's when it is taken off, and the
    // identifier: a list's element by its index (from 1 in SQL), a DECIMAL
    // value as its text, to be read exactly as a CSV field's, an
    // identifier of another type as DuckDB writes it.
    plan_ = plan_values(chosen, request_);
    std::string sql = "SELECT ";
    const auto select = [&](int position, int element) {
      const file_column& c = columns[static_cast<std::size_t>(position)];
      const bool decimal =
          c.type == DUCKDB_TYPE_DECIMAL || (element >= 0 && c.element == DUCKDB_TYPE_DECIMAL);
      if (decimal) sql += "CAST(";
      sql += quoted(c.named.name);
      if (element >= 0) sql.append("[").append(std::to_string(element + 1)).append("]");
      sql += decimal ? " AS VARCHAR), " : ", ";
    };
    for (int k = 0; k < 10; ++k)
      select(chosen.position[k], chosen.columns[static_cast<std::size_t>(k)].element);
    if (plan_.deredden)
      for (int b = 0; b < 5; ++b)
        select(chosen.extinction_position[b],
               chosen.extinction[static_cast<std::size_t>(b)].element);
    if (id >= 0) {
      const file_column& c = columns[static_cast<std::size_t>(id)];
      const std::string name = quoted(c.named.name);
      // Bytes (BINARY without a type of text, as older writers store
      // text) are their text when it is UTF-8, else DuckDB's escapes of
      // them (\xFF): bytes of no text fail no reading. Only the rows that
      // hold bytes are decoded: where a NULL shares their chunk, DuckDB's
      // try() gives NULL for every row it could not decode, and the
      // coalesce would lose them as missing.
      if (c.type == DUCKDB_TYPE_BLOB)
        sql += "CASE WHEN " + name + " IS NOT NULL THEN coalesce(try(decode(" + name + ")), CAST(" +
               name + " AS VARCHAR)) END";
      else
        sql += identifier_type(c.type) ? name : "CAST(" + name + " AS VARCHAR)";
    } else {
      sql.resize(sql.size() - 2);
    }
    // A part's rows are chosen by the number DuckDB gives each row of the
    // file, which it cannot give beside a column of that name: such a
    // file's rows are read whole, by the part that starts it.
    const bool numbered = std::none_of(columns.begin(), columns.end(), [](const file_column& c) {
      return same_ignoring_case(c.named.name, "file_row_number");
    });
    const bool part = (begin_ != 0 || end_ != no_end) && numbered;
    if (!numbered && begin_ != 0) return {table_result::read, {}, no_end, no_end, 0};
    struct stat info;
    const std::uint64_t size =
        ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    const std::uint64_t last = end_ == no_end || !part ? std::max(size, begin_) : end_;
    std::string condition, why;
    // A whole file's rows are all read, its progress told at the end; a
    // part's are counted first, and its progress told chunk by chunk.
    std::int64_t total = 0;
    if (part) {
      if (!part_rows(connection, condition, total, why)) return failed(why);
      // A part where no row group starts reads nothing.
      if (total == 0) return {table_result::read, {}, begin_, last, 0};
    }
    if (condition.empty())
      sql += " FROM " + source_;
    else
      sql += " FROM read_parquet('" + path_ + "', file_row_number=true) WHERE " + condition;

    duckdb_prepared_statement statement = nullptr;
    duckdb_pending_result pending = nullptr;
    duckdb_result result{};
    bool have_result = false;
    if (db_.prepare(connection, sql.c_str(), &statement) != DuckDBSuccess) {
      why = reason_of(db_.prepare_error(statement), path_);
    } else if (db_.pending_prepared_streaming(statement, &pending) != DuckDBSuccess) {
      why = reason_of(db_.pending_error(pending), path_);
    } else if (db_.execute_pending(pending, &result) != DuckDBSuccess) {
      why = reason_of(db_.result_error(&result), path_);
      have_result = true;
    } else {
      have_result = true;
    }
    table_result read;
    if (why.empty()) read = stream(result, id >= 0, total, last - begin_);
    // Read whole, the file leaves nothing to the parts after this one.
    if (!part && end_ != no_end) read.last = no_end;
    if (have_result) db_.destroy_result(&result);
    if (pending != nullptr) db_.destroy_pending(&pending);
    if (statement != nullptr) db_.destroy_prepare(&statement);
    return why.empty() ? read : failed(why);
  }

  // The chunks of `result`, each row errors first into the sink.
  // `size`: the part's bytes, `total` its rows.
  table_result stream(duckdb_result& result, bool with_id, std::int64_t total, std::uint64_t size) {
    // The raw values by place (table_values.h), then the identifier.
    result_column values[16];
    const int places = raw_places(plan_);
    const int count = with_id ? places + 1 : places;
    for (int k = 0; k < count; ++k) {
      duckdb_logical_type type = db_.column_logical_type(&result, static_cast<idx_t>(k));
      values[k].type = db_.get_type_id(type);
      db_.destroy_logical_type(&type);
    }
    char id_text[32];
    std::int64_t number = 0;
    raw_values raw;
    const bool fluxes = plan_.values != column_values::magnitudes;
    while (duckdb_data_chunk chunk = db_.fetch_chunk(result)) {
      const idx_t rows = db_.data_chunk_get_size(chunk);
      for (int k = 0; k < count; ++k) {
        duckdb_vector vector = db_.data_chunk_get_vector(chunk, static_cast<idx_t>(k));
        values[k].data = db_.vector_get_data(vector);
        values[k].validity = db_.vector_get_validity(vector);
      }
      for (idx_t row = 0; row < rows; ++row) {
        ++number;
        if (with_id)
          sink_.at(number, identifier(db_, values[places], row, id_text));
        else if (sink_.wants_ids())
          sink_.at(number, {});
        // Each value decoded as it is asked for, errors first.
        const auto decode_place = [&](int place) {
          const result_column& c = values[place];
          if (c.type == DUCKDB_TYPE_VARCHAR) {
            if (!valid(c, row)) return false;
            auto* text =
                const_cast<duckdb_string_t*>(static_cast<const duckdb_string_t*>(c.data) + row);
            return read_raw_field(plan_, place,
                                  {db_.string_t_data(text), db_.string_t_length(*text)},
                                  raw) == value_status::ok;
          }
          if (place >= 10) return decode(values[place], row, raw.extinction[place - 10]);
          return fluxes ? decode_double(values[place], row, raw.flux[place])
                        : decode(values[place], row, raw.magnitude[place]);
        };
        float record[10];
        read_errors_first(sink_, record,
                          [&](int k) { return record_value(plan_, k, raw, record, decode_place); });
      }
      db_.destroy_data_chunk(&chunk);
      if (on_fill_ != nullptr && total > 0 && number <= total)
        on_fill_(context_, static_cast<std::uint64_t>(static_cast<long double>(size) *
                                                      static_cast<long double>(number) /
                                                      static_cast<long double>(total)));
    }
    // A chunk that cannot be had ends the stream as its end does.
    if (const char* error = db_.result_error(&result); error != nullptr && error[0] != '\0')
      return failed(reason_of(error, path_));
    if (on_fill_ != nullptr) on_fill_(context_, size);
    return {table_result::read, {}, begin_, begin_ + size, number};
  }

  const duckdb_routines& db_;
  int fd_;
  std::string path_;
  std::string source_;
  const table_request& request_;
  record_sink& sink_;
  fill_callback on_fill_;
  void* context_;
  std::uint64_t begin_, end_;  // the part: the row groups that start in [begin_, end_)
  value_plan plan_;            // how the values read become the record
};

}  // namespace

table_result read_parquet(int fd, unsigned threads, unsigned queries, const table_request& request,
                          record_sink& sink, std::uint64_t begin, std::uint64_t end,
                          fill_callback on_fill, void* context) {
  if (const char* why = cut_short(fd)) return {table_result::failed, why};
  const char* unloaded = nullptr;
  const duckdb_routines* db = duckdb(unloaded);
  if (db == nullptr) return {table_result::failed, unloaded};
  return parquet_walker(*db, fd, request, sink, begin, end, on_fill, context)
      .read(threads, queries);
}
#else
table_result read_parquet(int fd, unsigned, unsigned, const table_request&, record_sink&,
                          std::uint64_t, std::uint64_t, fill_callback, void*) {
  if (const char* why = cut_short(fd)) return {table_result::failed, why};
  const char* unloaded = nullptr;
  duckdb(unloaded);
  return {table_result::failed, unloaded};
}
#endif

namespace {

recognition recognise(const catalogue_head& head, const ten_columns*) {
  return head.bytes.starts_with(magic) ? recognition::yes : recognition::no;
}

table_result read(reader_input& in, const table_request& request, record_sink& sink) {
  if (in.fd < 0) return {table_result::failed, parquet_stream_refusal};
  return read_parquet(in.fd, in.threads, in.parts_at_once, request, sink, in.begin, in.end,
                      in.on_fill, in.context);
}

}  // namespace

const catalogue_reader parquet_catalogue{catalogue_format::parquet,
                                         "parquet",
                                         "a Parquet file",
                                         true,
                                         false,
                                         "row",
                                         "rows",
                                         &recognise,
                                         &read};

}  // namespace hueprep::parquet
