/*
 * Keeps one status line on a terminal stream, redrawn in place while input is read. The
 * constructor sets when the first draw is due, refresh returns at once until a draw is due, and
 * the destructor erases what was drawn. A run that ends within the first second therefore shows
 * nothing.
 */
#include "hueprep/progress.h"

#include <algorithm>
#include <cstdio>

namespace hueprep {
namespace {

constexpr auto first_after = std::chrono::seconds(1);
constexpr auto interval = std::chrono::milliseconds(250);

// "12.3 MB", "1.29 GB": decimal units, as file sizes are usually quoted.
void format_bytes(char* out, std::size_t size, double bytes) {
  if (bytes >= 1e9)
    std::snprintf(out, size, "%.2f GB", bytes / 1e9);
  else
    std::snprintf(out, size, "%.1f MB", bytes / 1e6);
}

}  // namespace

progress::progress(const std::int64_t& lines, const std::int64_t& selected,
                   std::int64_t total_bytes, std::FILE* terminal)
    : lines_(lines),
      selected_(selected),
      total_bytes_(total_bytes),
      terminal_(terminal),
      start_(clock::now()),
      next_(start_ + first_after) {}

progress::~progress() {
  // Erase the line so the report starts on a clean terminal line.
  if (shown_) {
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
  }
}

void progress::refresh(std::uint64_t file_bytes, std::uint64_t text_bytes) {
  const clock::time_point now = clock::now();
  if (now < next_) return;
  // Counted from this draw, not from the time it was due, so a late call is not followed by a
  // burst of draws.
  next_ = now + interval;
  shown_ = true;

  // At least 1 here, since no draw is due before first_after has passed, so the rate never divides
  // by zero.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char done[32], rate[32], line[200];
  format_bytes(done, sizeof done, static_cast<double>(file_bytes));
  format_bytes(rate, sizeof rate, static_cast<double>(text_bytes) / seconds);
  std::size_t n = 0;
  // Appends to the line; a part that does not fit is cut.
  auto append = [&](auto... parts) {
    // snprintf returns the length the whole part needed, even when cut; the clamp to 199 keeps `n`
    // on the terminator and the remaining size at least 1.
    const int added = std::snprintf(line + n, sizeof line - n, parts...);
    if (added > 0) n = std::min(sizeof line - 1, n + static_cast<std::size_t>(added));
  };
  append("\r\033[Khueprep: ");
  // Without a positive total there is no percentage, nor a division by zero.
  if (total_bytes_ > 0) {
    char total[32];
    format_bytes(total, sizeof total, static_cast<double>(total_bytes_));
    append("%3.0f%% %s of %s, ",
           100.0 * static_cast<double>(file_bytes) / static_cast<double>(total_bytes_), done,
           total);
  } else {
    append("%s, ", done);
  }
  if (text_bytes != file_bytes) {
    char text[32];
    format_bytes(text, sizeof text, static_cast<double>(text_bytes));
    append("%s of text, ", text);
  }
  append("%lld lines, %lld selected, %s/s", static_cast<long long>(lines_),
         static_cast<long long>(selected_), rate);
  std::fputs(line, terminal_);
  std::fflush(terminal_);
}

}  // namespace hueprep
