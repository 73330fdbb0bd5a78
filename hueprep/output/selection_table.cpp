#include "hueprep/output/selection_table.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "hueprep/base/threads.h"
#include "hueprep/base/write_all.h"
#include "hueprep/output/fits_table.h"
#include "hueprep/output/parquet_table.h"
#include "hueprep/select/colours.h"

namespace hueprep {
namespace {

constexpr const char* colour_names[4] = {"u_g", "g_r", "g_i", "g_z"};

// Rows made at a time by one thread, into memory of its own.
constexpr std::int64_t chunk_rows = 4096;

// The turns of the chunks of rows: chunk k is written once chunks 0 to
// k - 1 are, unless one of them failed.
class chunk_turns {
 public:
  // Waits for chunk k's turn: false when a chunk before it failed.
  bool wait(std::int64_t k) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return failed_ || written_ == k; });
    return !failed_;
  }
  // Chunk k is written (`ok`), or failed for `error`.
  void done(std::int64_t k, bool ok, int error) {
    const std::lock_guard lock(mutex_);
    if (!ok) {
      failed_ = true;
      error_ = error;
    }
    written_ = k + 1;
    turn_.notify_all();
  }
  // Whether every chunk was written; if not, errno is the failure's.
  bool succeeded() {
    const std::lock_guard lock(mutex_);
    if (failed_) errno = error_;
    return !failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::int64_t written_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// Text made in memory: the header, a catalogue's name as a field, a chunk
// of rows.
class text_out {
 public:
  void put(std::string_view s) { text_.append(s); }
  void put(char c) { text_.push_back(c); }
  template <class T>
  void number(T value) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
  }
  // A field as RFC 4180 has it: quoted, its quotes doubled, when it holds a
  // delimiter, a quote, a line end or a blank (which some readers strip),
  // or starts with '#' (which would make a row's first field a comment).
  void field(std::string_view s) {
    if (!needs_quotes(s)) return put(s);
    put('"');
    for (const char c : s) {
      if (c == '"') put('"');
      put(c);
    }
    put('"');
  }
  static bool needs_quotes(std::string_view s) {
    if (s.starts_with('#')) return true;
    for (const char c : s)
      if (c == ',' || c == '"' || c == '\r' || c == '\n' || c == ' ' || c == '\t') return true;
    return false;
  }
  bool write_to(int fd) const { return write_all(fd, text_.data(), text_.size()); }
  void clear() { text_.clear(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

const char* ecsv_type(column_kind kind) {
  switch (kind) {
    case column_kind::text:
      return "string";
    case column_kind::integer:
      return "int64";
    case column_kind::single:
      return "float32";
    case column_kind::real:
      break;
  }
  return "float64";
}

}  // namespace

bool table_format_of(std::string_view path, table_format& format) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string extension;
  for (const char c : path.substr(dot + 1)) extension += static_cast<char>(c | 0x20);
  if (extension == "csv")
    format = table_format::csv;
  else if (extension == "ecsv")
    format = table_format::ecsv;
  else if (extension == "fits" || extension == "fit")
    format = table_format::fits;
  else if (extension == "parquet")
    format = table_format::parquet;
  else
    return false;
  return true;
}

const char* table_extensions() { return ".csv, .ecsv, .fits, .fit or .parquet"; }

std::vector<output_column> table_columns(const selection_table& table) {
  std::vector<output_column> columns;
  const bool lines = table.places->all_lines();
  columns.push_back({column_value::catalogue, 0, "catalogue", nullptr, column_kind::text});
  columns.push_back(
      {column_value::number, 0, lines ? "line" : "row", nullptr, column_kind::integer});
  if (table.places->any_id())
    columns.push_back({column_value::id, 0, "id", nullptr, column_kind::text});
  for (int j = 0; j < 4; ++j)
    columns.push_back({column_value::colour, j, colour_names[j], "mag", column_kind::real});
  for (int j = 0; j < 4; ++j)
    columns.push_back({column_value::error, j, std::string(colour_names[j]) + "_err", "mag",
                       column_kind::single});
  if (table.pc != nullptr)
    for (int c = 0; c < 4; ++c)
      columns.push_back(
          {column_value::projection, c, "pc" + std::to_string(c + 1), "mag", column_kind::real});
  return columns;
}

namespace {

// Rows [from, to) of the table, one line each; `fields`: each catalogue's
// name as a field.
void put_rows(text_out& out, const selection_table& table, const std::vector<std::string>& fields,
              std::int64_t from, std::int64_t to) {
  const bool with_id = table.places->any_id();
  double offset[4];
  for (int j = 0; j < 4; ++j) offset[j] = colour_offset(j);
  for (std::int64_t k = from; k < to; ++k) {
    out.put(fields[table.places->catalogue(k)]);
    out.put(',');
    out.number(table.places->number(k));
    if (with_id) {
      out.put(',');
      out.field(table.places->id(k));
    }
    for (int j = 0; j < 4; ++j) {
      out.put(',');
      out.number(true_colour(*table.tables, k, j, table.avg, offset));
    }
    for (int j = 0; j < 4; ++j) {
      out.put(',');
      out.number(table_error(table, k, j));
    }
    if (table.pc != nullptr) {
      for (int c = 0; c < 4; ++c) {
        out.put(',');
        out.number(table_projection(table, k, c));
      }
    }
    out.put('\n');
  }
}

}  // namespace

bool write_text_table(int fd, const selection_table& table, bool ecsv) {
  const std::vector<output_column> columns = table_columns(table);
  text_out out;
  if (ecsv) {
    out.put("# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n");
    for (const output_column& column : columns) {
      out.put("# - {name: ");
      out.put(column.name);
      if (column.unit != nullptr) {
        out.put(", unit: ");
        out.put(column.unit);
      }
      out.put(", datatype: ");
      out.put(ecsv_type(column.kind));
      out.put("}\n");
    }
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c != 0) out.put(',');
    out.put(columns[c].name);
  }
  out.put('\n');
  if (!out.write_to(fd)) return false;
  // The rows are made a chunk at a time, on two threads in turn: each
  // thread makes its chunk into its own memory, then writes it once the
  // chunk before it is written. The same bytes as one thread's, in the
  // memory of two chunks.
  const std::int64_t chunks = (table.rows + chunk_rows - 1) / chunk_rows;
  // The catalogues' names, as fields once, not at every row.
  std::vector<std::string> fields;
  for (const std::string& name : *table.catalogues) {
    text_out field;
    field.field(name);
    fields.push_back(field.text());
  }
  chunk_turns turns;
  const auto make_chunks = [&](std::int64_t first, std::int64_t step) {
    text_out chunk;
    for (std::int64_t k = first; k < chunks; k += step) {
      // Only memory can fail the making of a chunk (its text grows). A
      // chunk not made still takes its turn, failed: the other thread
      // must not wait for a chunk that will never come.
      bool made = false;
      try {
        chunk.clear();
        put_rows(chunk, table, fields, k * chunk_rows, std::min(table.rows, (k + 1) * chunk_rows));
        made = true;
      } catch (...) {
      }
      if (!turns.wait(k)) return;
      const bool written = made && chunk.write_to(fd);
      turns.done(k, written, made ? errno : ENOMEM);
    }
  };
  auto odd_chunks = [&] { make_chunks(1, 2); };
  side_thread beside;
  if (table.two_threads && chunks > 1 && beside.start(odd_chunks)) {
    make_chunks(0, 2);
    beside.wait();
  } else {
    make_chunks(0, 1);
  }
  return turns.succeeded();
}

bool prepare_table(std::string_view name, const char*& why) {
  table_format format = table_format::csv;
  table_format_of(name, format);
  if (format == table_format::fits) return load_fits_writing(why);
  if (format == table_format::parquet) return load_parquet_writing(why);
  return true;
}

bool write_table(int fd, const selection_table& table, std::string_view name, std::string& why) {
  table_format format = table_format::csv;
  table_format_of(name, format);
  bool written = false;
  switch (format) {
    case table_format::csv:
    case table_format::ecsv:
      written = write_text_table(fd, table, format == table_format::ecsv);
      break;
    case table_format::fits:
      return write_fits_table(fd, table, why);
    case table_format::parquet:
      return write_parquet_table(fd, table, why);
  }
  if (!written) why = std::strerror(errno);
  return written;
}

}  // namespace hueprep
