/*
 * Reports a reading's progress on a stream at a limited rate. The constructor decides once whether
 * the stream is a terminal, and from then on a due refresh either rewrites a single line in place
 * or appends a plain one. The SIGWINCH handler just raises a flag, which the next due refresh
 * turns into a new width, and the destructor puts the previous handler back before clearing the
 * line.
 */
#include "hueprep/progress/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "hueprep/progress/progress_line.h"

namespace hueprep {
namespace {

constexpr auto first_after = std::chrono::seconds(1);
constexpr auto terminal_interval = std::chrono::milliseconds(250);
constexpr auto log_interval = std::chrono::seconds(5);

// Set when the terminal's window changes size.
volatile std::sig_atomic_t resized = 0;
extern "C" void note_resize(int) { resized = 1; }

}  // namespace

progress::progress(const std::int64_t& lines, const std::int64_t& selected,
                   std::int64_t total_bytes, std::FILE* out, const char* unit)
    : lines_(lines),
      selected_(selected),
      total_bytes_(total_bytes),
      out_(out),
      unit_(unit),
      start_(clock::now()),
      next_(start_ + first_after) {
  if (out_ == nullptr) return;
  terminal_ = ::isatty(::fileno(out_)) == 1;
  if (!terminal_) return;
  read_width();
  struct sigaction on_resize {};
  on_resize.sa_handler = note_resize;
  sigemptyset(&on_resize.sa_mask);
  // With SA_RESTART a blocking read interrupted by a resize resumes instead of failing with EINTR.
  on_resize.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &on_resize, &previous_winch_);
}

progress::~progress() {
  if (out_ == nullptr || !terminal_) return;
  ::sigaction(SIGWINCH, &previous_winch_, nullptr);
  // Erase the line so the report starts on a clean terminal line.
  erase();
}

// Leaves next_ alone, so the line comes back when the next refresh is due, not at once.
void progress::erase() {
  if (out_ == nullptr || !terminal_ || !shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
}

void progress::read_width() {
  // Cleared before the size is asked for: a resize arriving in between raises the flag again,
  // where clearing it afterwards would lose that change.
  resized = 0;
  winsize size{};
  // On failure, or a reported width of zero, the last known width stays, at first 80.
  if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width_ = size.ws_col;
}

void progress::refresh(std::uint64_t file_bytes, std::uint64_t text_bytes) {
  const clock::time_point now = clock::now();
  if (now < next_) return;
  // Counted from now and not from the missed due time, so a long pause is followed by one report,
  // not a burst.
  next_ = now + (terminal_ ? terminal_interval : log_interval);
  shown_ = true;

  progress_figures figures;
  figures.file_bytes = file_bytes;
  figures.text_bytes = text_bytes;
  figures.total_bytes = total_bytes_;
  figures.lines = lines_;
  figures.selected = selected_;
  figures.seconds = std::chrono::duration<double>(now - start_).count();
  figures.unit = unit_;
  figures.catalogues = catalogues_;
  figures.catalogues_done = catalogues_done_;
  if (!terminal_) {
    const std::string line = progress_text(figures, 200) + "\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    return;
  }
  if (resized != 0) read_width();
  // A line that reaches the last column may wrap on some terminals: one
  // column is left free.
  const std::string line = "\r\033[K" + progress_text(figures, width_ > 1 ? width_ - 1 : 1);
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

}  // namespace hueprep
