#pragma once
// A corner plot of the selected objects' four colour indices, drawn through
// cairo into PNG, SVG or PDF by the same code: below the diagonal, the 2-D
// density of each pair of colours as a histogram on a log colour scale,
// with the covariance ellipses that hold 39.3 % and 86.5 % of a 2-D normal
// (1 and 2 sigma) and the first principal axis through the mean; on the
// diagonal, each colour's histogram with the normal of the same mean and
// variance. The tables are binned once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/select/tables.h"

namespace hueprep::plot {

enum class plot_format { png, svg, pdf };

// The format a plot's file name asks for, by its extension (.png, .svg,
// .pdf, in any case); false for any other.
bool plot_format_of(std::string_view path, plot_format& format);

struct plot_data {
  const colour_tables* tables;
  std::int64_t rows;       // the selected objects, their colours centred
  const double* avg;       // the four averages, added back
  const double (*cov)[4];  // the covariance matrix
  const principal_components* pc;
  std::string title;  // the catalogue's name, the count and the maximum error
  // Draw the density's contours (a run always does; the benchmark weighs
  // their cost without them).
  bool contours = true;
};

// Loads the libraries the plot is drawn with (cairo, FreeType; see
// cairo_library.h): false, with the reason in `why`, when they cannot be
// loaded. A run asked for a plot loads them before it reads the catalogue,
// to fail at once without them; drawing without them fails for the same
// reason.
bool load_plot_libraries(const char*& why);

// What a plot is drawn on, made ahead: the labels' font loaded, for a PNG
// the raster's 10 MB taken and cleared, and the memory the drawing needs
// kept for it. Made on a second thread while the catalogue is read, it is
// ready when the plot is drawn.
class plot_canvas {
 public:
  explicit plot_canvas(plot_format format);
  plot_canvas(const plot_canvas&) = delete;
  plot_canvas& operator=(const plot_canvas&) = delete;
  ~plot_canvas();

  plot_format format() const { return format_; }

 private:
  friend bool draw_corner_plot(int, plot_canvas&, const plot_data&, std::string&);
  plot_format format_;
  void* font_ = nullptr;    // the labels' cairo font face
  void* raster_ = nullptr;  // the PNG's cairo image surface, once made
  void* room_ = nullptr;    // the address space kept for the drawing
  std::size_t room_size_ = 0;
};

// Draws the plot on `canvas` into `fd`. False, with the reason in `why`,
// when drawing or writing fails.
bool draw_corner_plot(int fd, plot_canvas& canvas, const plot_data& data, std::string& why);

}  // namespace hueprep::plot
