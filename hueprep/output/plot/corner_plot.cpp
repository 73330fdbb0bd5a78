#include "hueprep/output/plot/corner_plot.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "hueprep/base/write_all.h"
#include "hueprep/output/plot/cairo_library.h"
#include "hueprep/output/plot/density_contours.h"
#include "hueprep/output/plot/plot_ranges.h"
#include "hueprep/output/plot/png_file.h"
#include "hueprep/select/colours.h"

namespace hueprep::plot {
namespace {

// The page, in points, of every format: a PNG is drawn at two pixels to
// the point (1600 x 1600 pixels).
constexpr double side = 800;
constexpr double raster_scale = 2;
constexpr int raster_side = static_cast<int>(side * raster_scale);
constexpr double left = 70, top = 55, bottom = 65, gap = 7;
constexpr double panel = (side - top - bottom - 3 * gap) / 4;
constexpr double panels_bottom = top + 4 * panel + 3 * gap;
constexpr int bins = 64;
constexpr const char* names[4] = {"u\xe2\x88\x92g", "g\xe2\x88\x92r", "g\xe2\x88\x92i",
                                  "g\xe2\x88\x92z"};
// The density's contours, at corner.py's levels: the regions that hold
// 39.3 % and 86.5 % of the objects (a 2-D normal's 1 and 2 sigma).
constexpr double contour_fractions[2] = {0.393, 0.865};

using range = colour_range;

// The bin of `x` in `r`, or -1 outside it (a value that is not finite too).
int bin_of(double x, const range& r) {
  const double b = (x - r.lo) / r.width() * bins;
  return b >= 0 && b < bins ? static_cast<int>(b) : -1;
}

struct histograms {
  std::vector<std::uint32_t> one[4];     // [bin]
  std::vector<std::uint32_t> two[4][4];  // [y][x], y > x: [bin_y * bins + bin_x]
  std::int64_t outside = 0;              // objects with a colour outside its range (or not finite)
  std::uint32_t most = 0;                // the largest count of a 2-D bin, for the one colour scale
};

// One pass over the tables, in the survey's true colours.
histograms bin(const plot_data& d, const range (&ranges)[4], const double (&offset)[4]) {
  histograms h;
  for (int i = 0; i < 4; ++i) {
    h.one[i].assign(bins, 0);
    for (int j = 0; j < i; ++j) h.two[i][j].assign(bins * bins, 0);
  }
  for (std::int64_t k = 0; k < d.rows; ++k) {
    int b[4];
    bool out = false;
    for (int j = 0; j < 4; ++j) {
      b[j] = bin_of(true_colour(*d.tables, k, j, d.avg, offset), ranges[j]);
      out |= b[j] < 0;
    }
    h.outside += out ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
      if (b[i] < 0) continue;
      ++h.one[i][static_cast<std::size_t>(b[i])];
      for (int j = 0; j < i; ++j)
        if (b[j] >= 0) ++h.two[i][j][static_cast<std::size_t>(b[i] * bins + b[j])];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j)
      h.most = std::max(h.most, *std::max_element(h.two[i][j].begin(), h.two[i][j].end()));
  return h;
}

// A colour of a perceptually even scale (viridis' anchors), t in [0, 1].
void scale_colour(double t, double (&rgb)[3]) {
  static constexpr double anchors[][3] = {{0.267, 0.005, 0.329},
                                          {0.229, 0.322, 0.546},
                                          {0.128, 0.567, 0.551},
                                          {0.369, 0.789, 0.383},
                                          {0.993, 0.906, 0.144}};
  t = std::clamp(t, 0.0, 1.0) * 4;
  const int k = std::min(static_cast<int>(t), 3);
  const double f = t - k;
  for (int c = 0; c < 3; ++c) rgb[c] = anchors[k][c] + f * (anchors[k + 1][c] - anchors[k][c]);
}

// Where on the density's scale a count of `n` objects in a bin lies, of
// `most`: log(n + 1), the one scale of every panel and of the key.
double scale_position(double n, double most) { return std::log(n + 1) / std::log(most + 1); }

// Where panel (row, column) lies, and the mapping of its data to it.
struct frame {
  double x, y;  // top left corner
  range rx, ry;
  double px(double v) const { return x + (v - rx.lo) / rx.width() * panel; }
  double py(double v) const { return y + panel - (v - ry.lo) / ry.width() * panel; }
};

frame frame_of(int row, int column, const range (&ranges)[4], const range& y_range) {
  return {left + column * (panel + gap), top + row * (panel + gap), ranges[column], y_range};
}

// Ticks at round numbers (1, 2 or 5 times a power of ten apart), three to
// six across a range, none so near its ends that its label would run into
// the next panel's.
std::vector<double> ticks(const range& r) {
  const double margin = 0.08 * r.width();
  const double lo = r.lo + margin, hi = r.hi - margin;
  const double power = std::pow(10.0, std::floor(std::log10(r.width())));
  std::vector<double> t;
  // From a step of the range's power of ten down, the first that gives three.
  for (const double step :
       {5 * power, 2 * power, power, power / 2, power / 5, power / 10, power / 20, power / 50}) {
    t.clear();
    for (double v = std::ceil(lo / step) * step; v <= hi && t.size() < 12; v += step)
      t.push_back(std::fabs(v) < step * 1e-9 ? 0 : v);
    if (t.size() >= 3) break;
  }
  return t;
}

void text_at(const cairo_routines& cairo, cairo_t* cr, const std::string& text, double x, double y,
             double size, double align, double angle = 0) {
  cairo.save(cr);
  cairo.set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo.text_extents(cr, text.c_str(), &e);
  cairo.translate(cr, x, y);
  cairo.rotate(cr, angle);
  cairo.move_to(cr, -align * e.x_advance, 0);
  cairo.show_text(cr, text.c_str());
  cairo.restore(cr);
}

std::string number(double v, int digits = 6) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

// The labels of ticks `t`: six significant digits, or as many more as
// tell neighbours apart (a colour of hardly any spread about a value far
// from zero).
std::vector<std::string> tick_labels(const std::vector<double>& t) {
  std::vector<std::string> labels;
  for (int digits = 6; digits <= 17; ++digits) {
    labels.clear();
    for (const double v : t) labels.push_back(number(v, digits));
    if (std::adjacent_find(labels.begin(), labels.end()) == labels.end()) break;
  }
  return labels;
}

// The widest a tick's label may be: a y label between its axis and the
// row's name, an x label at a panel's end short of the next panel's.
constexpr double label_room = 33;
constexpr double label_size = 10;

// The font size at which the widest of `labels` takes at most `room`
// points: the labels' own size, smaller for long ones (many digits, or a
// large exponent).
double size_to_fit(const cairo_routines& cairo, cairo_t* cr, const std::vector<std::string>& labels,
                   double room) {
  cairo.save(cr);
  cairo.set_font_size(cr, label_size);
  double widest = 0;
  for (const std::string& label : labels) {
    cairo_text_extents_t e;
    cairo.text_extents(cr, label.c_str(), &e);
    widest = std::max(widest, e.x_advance);
  }
  cairo.restore(cr);
  return widest > room ? label_size * room / widest : label_size;
}

void axes(const cairo_routines& cairo, cairo_t* cr, const frame& f, bool x_labels, bool y_labels) {
  cairo.set_source_rgb(cr, 0, 0, 0);
  cairo.set_line_width(cr, 0.75);
  cairo.rectangle(cr, f.x, f.y, panel, panel);
  cairo.stroke(cr);
  const std::vector<double> x_ticks = ticks(f.rx);
  const std::vector<std::string> x_text = tick_labels(x_ticks);
  // Neighbouring labels a few points apart.
  const double spacing = x_ticks.size() > 1 ? f.px(x_ticks[1]) - f.px(x_ticks[0]) : panel;
  const double x_size = size_to_fit(cairo, cr, x_text, std::min(label_room, spacing - 4));
  for (std::size_t k = 0; k < x_ticks.size(); ++k) {
    cairo.move_to(cr, f.px(x_ticks[k]), f.y + panel);
    cairo.line_to(cr, f.px(x_ticks[k]), f.y + panel - 4);
    if (x_labels) text_at(cairo, cr, x_text[k], f.px(x_ticks[k]), f.y + panel + 14, x_size, 0.5);
  }
  if (y_labels) {
    const std::vector<double> y_ticks = ticks(f.ry);
    const std::vector<std::string> y_text = tick_labels(y_ticks);
    const double y_size = size_to_fit(cairo, cr, y_text, label_room);
    for (std::size_t k = 0; k < y_ticks.size(); ++k) {
      cairo.move_to(cr, f.x, f.py(y_ticks[k]));
      cairo.line_to(cr, f.x + 4, f.py(y_ticks[k]));
      text_at(cairo, cr, y_text[k], f.x - 5, f.py(y_ticks[k]) + 3.5, y_size, 1);
    }
  }
  cairo.stroke(cr);
}

// The histogram as a picture of bins x bins cells, painted over the panel
// without smoothing: one picture, not a rectangle per cell.
void density(const cairo_routines& cairo, cairo_t* cr, const frame& f,
             const std::vector<std::uint32_t>& h, std::uint32_t most) {
  if (most == 0) return;
  cairo_surface_t* cells = cairo.image_surface_create(CAIRO_FORMAT_ARGB32, bins, bins);
  const int stride = cairo.image_surface_get_stride(cells);
  cairo.surface_flush(cells);
  unsigned char* pixels = cairo.image_surface_get_data(cells);
  // A picture that could not be made has no pixels; painting it puts the
  // drawing in its error state.
  for (int by = 0; pixels != nullptr && by < bins; ++by) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + (bins - 1 - by) * stride);
    for (int bx = 0; bx < bins; ++bx) {
      const std::uint32_t n = h[static_cast<std::size_t>(by * bins + bx)];
      double rgb[3];
      scale_colour(scale_position(n, most), rgb);
      // Premultiplied ARGB, native byte order; an empty cell is clear.
      row[bx] = n == 0 ? 0
                       : 0xff000000u | static_cast<std::uint32_t>(rgb[0] * 255 + 0.5) << 16 |
                             static_cast<std::uint32_t>(rgb[1] * 255 + 0.5) << 8 |
                             static_cast<std::uint32_t>(rgb[2] * 255 + 0.5);
    }
  }
  cairo.surface_mark_dirty(cells);
  cairo.save(cr);
  cairo.translate(cr, f.x, f.y);
  cairo.scale(cr, panel / bins, panel / bins);
  cairo.set_source_surface(cr, cells, 0, 0);
  cairo.pattern_set_filter(cairo.get_source(cr), CAIRO_FILTER_NEAREST);
  cairo.rectangle(cr, 0, 0, bins, bins);
  cairo.fill(cr);
  cairo.restore(cr);
  cairo.surface_destroy(cells);
}

// The density's contours at corner.py's levels, on the histogram in
// coarser bins the fewer the objects (16 a side below 20,000, as corner.py's
// 20; 32 below a million; else the 64 of the picture), smoothed.
void contours(const cairo_routines& cairo, cairo_t* cr, const frame& f,
              const std::vector<std::uint32_t>& h, std::int64_t rows) {
  const int merged = rows < 20'000 ? 4 : rows < 1'000'000 ? 2 : 1;
  const int n = bins / merged;
  std::vector<double> coarse(static_cast<std::size_t>(n * n), 0.0);
  for (int y = 0; y < bins; ++y)
    for (int x = 0; x < bins; ++x)
      coarse[static_cast<std::size_t>(y / merged * n + x / merged)] +=
          h[static_cast<std::size_t>(y * bins + x)];
  const std::vector<double> grid = smoothed(coarse, n);
  std::vector<segment> lines;
  for (const double fraction : contour_fractions) {
    const double level = level_holding(grid, fraction);
    if (level > 0) contour_segments(grid, n, level, lines);
  }
  const double cell = panel / n;
  for (const segment& s : lines) {
    cairo.move_to(cr, f.x + s.x0 * cell, f.y + panel - s.y0 * cell);
    cairo.line_to(cr, f.x + s.x1 * cell, f.y + panel - s.y1 * cell);
  }
  cairo.set_source_rgb(cr, 0, 0, 0);
  cairo.set_line_width(cr, 0.8);
  cairo.stroke(cr);
}

// The ellipses of 1 and 2 sigma of the covariance of colours x and y, and
// the first principal axis through the mean (`mean`, in true colours).
void ellipses(const cairo_routines& cairo, cairo_t* cr, const frame& f, const plot_data& d,
              const double (&mean)[4], int x, int y) {
  const double sxx = d.cov[x][x], syy = d.cov[y][y], sxy = d.cov[x][y];
  const double mx = mean[x], my = mean[y];
  if (!std::isfinite(sxx + syy + sxy + mx + my)) return;
  // The 2 x 2 covariance's eigen-decomposition.
  const double half_trace = (sxx + syy) / 2, diff = (sxx - syy) / 2;
  const double root = std::sqrt(diff * diff + sxy * sxy);
  const double l1 = half_trace + root, l2 = std::max(half_trace - root, 0.0);
  const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  // An ellipse far wider than the panel, or flat to nothing, would make a
  // transformation cairo cannot invert: it is not drawn.
  const double widest = std::max(f.rx.width(), f.ry.width());
  if (std::sqrt(l1) > 1e6 * widest || std::sqrt(l2) < 1e-9 * widest) return;
  cairo.set_line_width(cr, 1.25);
  for (const double k : {1.0, 2.0}) {
    cairo.save(cr);
    cairo.translate(cr, f.px(mx), f.py(my));
    cairo.scale(cr, panel / f.rx.width(), -panel / f.ry.width());
    cairo.rotate(cr, angle);
    cairo.scale(cr, k * std::sqrt(l1), k * std::sqrt(l2));
    cairo.new_path(cr);
    cairo.arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo.restore(cr);
    cairo.set_source_rgb(cr, 0.85, 0.1, 0.1);
    cairo.stroke(cr);
  }
  const double lx = d.pc->loading[0][x], ly = d.pc->loading[0][y];
  if (std::isfinite(lx + ly) && (lx != 0 || ly != 0)) {
    const double t = 10 * (f.rx.width() + f.ry.width()) / std::hypot(lx, ly);
    cairo.move_to(cr, f.px(mx - t * lx), f.py(my - t * ly));
    cairo.line_to(cr, f.px(mx + t * lx), f.py(my + t * ly));
    cairo.set_source_rgb(cr, 1, 0.55, 0);
    cairo.set_line_width(cr, 1);
    cairo.stroke(cr);
  }
}

void histogram(const cairo_routines& cairo, cairo_t* cr, const frame& f, const plot_data& d,
               double mean, int i, const std::vector<std::uint32_t>& h) {
  const double cell = panel / bins;
  const double width = f.rx.width() / bins;
  // The normal of the same mean and variance, as counts per bin.
  const double sigma = std::sqrt(d.cov[i][i]);
  const bool normal = std::isfinite(sigma) && sigma > 0 && std::isfinite(mean);
  auto expected = [&](double v) {
    return static_cast<double>(d.rows) * width * std::exp(-0.5 * std::pow((v - mean) / sigma, 2)) /
           (sigma * std::sqrt(2 * M_PI));
  };
  double most = static_cast<double>(*std::max_element(h.begin(), h.end()));
  if (normal) most = std::max(most, expected(mean));
  if (!(most > 0) || !std::isfinite(most)) return;
  auto py = [&](double n) { return f.y + panel - n / (most * 1.08) * panel; };
  cairo.set_source_rgb(cr, 0.16, 0.36, 0.62);
  for (int b = 0; b < bins; ++b) {
    const double n = h[static_cast<std::size_t>(b)];
    if (n == 0) continue;
    cairo.rectangle(cr, f.x + b * cell, py(n), cell + 0.25, f.y + panel - py(n));
  }
  cairo.fill(cr);
  if (!normal) return;
  cairo.set_source_rgb(cr, 0.85, 0.1, 0.1);
  cairo.set_line_width(cr, 1.25);
  for (int s = 0; s <= 200; ++s) {
    const double v = f.rx.lo + f.rx.width() * s / 200;
    if (s == 0)
      cairo.move_to(cr, f.px(v), py(expected(v)));
    else
      cairo.line_to(cr, f.px(v), py(expected(v)));
  }
  cairo.stroke(cr);
}

// The density's colour key: the scale from one object in a bin to the
// most, at the powers of ten between.
void colour_key(const cairo_routines& cairo, cairo_t* cr, double x, double y, double height,
                std::uint32_t most) {
  constexpr double width = 12;
  constexpr int steps = 100;
  for (int s = 0; s < steps; ++s) {
    double rgb[3];
    scale_colour((s + 0.5) / steps, rgb);
    cairo.set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    cairo.rectangle(cr, x, y + height - (s + 1) * height / steps, width, height / steps + 0.2);
    cairo.fill(cr);
  }
  cairo.set_source_rgb(cr, 0, 0, 0);
  cairo.set_line_width(cr, 0.75);
  cairo.rectangle(cr, x, y, width, height);
  cairo.stroke(cr);
  const double top_count = std::max<double>(most, 1);
  std::vector<double> labelled;
  for (double n = 1; n <= top_count; n *= 10) labelled.push_back(n);
  // The most, unless a power of ten lies too near it.
  if (scale_position(top_count, top_count) - scale_position(labelled.back(), top_count) > 0.12)
    labelled.push_back(top_count);
  for (const double n : labelled) {
    const double at = y + height - scale_position(n, top_count) * height;
    cairo.move_to(cr, x + width, at);
    cairo.line_to(cr, x + width + 4, at);
    cairo.stroke(cr);
    text_at(cairo, cr, number(n), x + width + 7, at + 3.5, 10, 0);
  }
  text_at(cairo, cr, "objects per bin (log scale)", x - 6, y + height / 2, 11, 0.5, -M_PI / 2);
}

// The numbers of a count, as the picture writes them: 135,270.
std::string count_text(std::int64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k != 0 && (digits.size() - k) % 3 == 0) text += ',';
    text += digits[k];
  }
  return text;
}

void draw(const cairo_routines& cairo, cairo_t* cr, cairo_font_face_t* font, const plot_data& d) {
  cairo.set_font_face(cr, font);
  cairo.set_source_rgb(cr, 0, 0, 0);
  text_at(cairo, cr, d.title, left + 2 * panel + 1.5 * gap, 31, 15, 0.5);
  if (d.rows == 0) {
    // Nothing to bin, and no range to draw it over.
    text_at(cairo, cr, "No object was selected: there is nothing to draw.", side / 2, side / 2, 16,
            0.5);
    return;
  }
  double offset[4], mean[4];
  for (int j = 0; j < 4; ++j) {
    offset[j] = colour_offset(j);
    mean[j] = d.avg[j] + offset[j];
  }
  range ranges[4];
  {
    std::vector<float> scratch(static_cast<std::size_t>(d.rows));
    colour_ranges(*d.tables, d.rows, d.avg, offset, scratch.data(), ranges);
  }
  const histograms h = bin(d, ranges, offset);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j <= i; ++j) {
      const frame f = frame_of(i, j, ranges, i == j ? range{0, 1} : ranges[i]);
      cairo.save(cr);
      cairo.rectangle(cr, f.x, f.y, panel, panel);
      cairo.clip(cr);
      if (i == j) {
        histogram(cairo, cr, f, d, mean[i], i, h.one[i]);
      } else {
        density(cairo, cr, f, h.two[i][j], h.most);
        if (d.contours && d.rows > 1) contours(cairo, cr, f, h.two[i][j], d.rows);
        ellipses(cairo, cr, f, d, mean, j, i);
      }
      cairo.restore(cr);
      axes(cairo, cr, f, i == 3, j == 0 && i != 0);
    }
    // The colour's name below its column and beside its row.
    cairo.set_source_rgb(cr, 0, 0, 0);
    text_at(cairo, cr, std::string(names[i]) + " [mag]", left + i * (panel + gap) + panel / 2,
            panels_bottom + 37, 13, 0.5);
    if (i > 0)
      text_at(cairo, cr, std::string(names[i]) + " [mag]", left - 42,
              top + i * (panel + gap) + panel / 2, 13, 0.5, -M_PI / 2);
  }
  // A key in the empty upper right.
  const double key_x = left + 2 * (panel + gap) + 20, key_y = top + 22;
  const struct {
    double r, g, b;
    const char* text;
  } key[] = {{0.85, 0.1, 0.1, "covariance ellipses, 1\xcf\x83 and 2\xcf\x83 (39.3 %, 86.5 %)"},
             {0, 0, 0, "density contours holding 39.3 % and 86.5 %"},
             {1, 0.55, 0, "first principal axis, through the mean"},
             {0.85, 0.1, 0.1, "normal of the same mean and variance"}};
  for (int k = 0; k < 4; ++k) {
    const double y = key_y + 20 * k;
    cairo.set_source_rgb(cr, key[k].r, key[k].g, key[k].b);
    cairo.set_line_width(cr, 1.5);
    cairo.move_to(cr, key_x, y - 4);
    cairo.line_to(cr, key_x + 20, y - 4);
    cairo.stroke(cr);
    cairo.set_source_rgb(cr, 0, 0, 0);
    text_at(cairo, cr, key[k].text, key_x + 28, y, 11, 0);
  }
  const double notes_y = key_y + 20 * 4 + 6;
  text_at(cairo, cr,
          count_text(h.outside) + " of " + count_text(d.rows) + " objects outside the axes", key_x,
          notes_y, 11, 0);
  text_at(cairo, cr, "(each colour drawn from its 0.1 % to its 99.9 % quantile)", key_x,
          notes_y + 15, 11, 0);
  if (d.rows == 1)
    text_at(cairo, cr, "One object was selected: it has no spread to draw.", key_x, notes_y + 34,
            11, 0);
  colour_key(cairo, cr, key_x + 30, notes_y + 50, top + 2 * panel + gap - (notes_y + 50), h.most);
}

// Where cairo's bytes go: the plot's file, with the first error kept.
struct sink {
  int fd;
  int error = 0;
};

cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  auto* s = static_cast<sink*>(closure);
  if (s->error == 0 && !write_all(s->fd, data, length)) s->error = errno;
  return s->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Text cairo can show: valid UTF-8 only, so any other byte of a name is a '?'.
std::string printable(const std::string& text) {
  std::string s;
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    bool valid = n != 0 && k + n <= text.size() && (c >= 0x20 || n > 1) && c != 0x7f;
    for (std::size_t m = 1; valid && m < n; ++m)
      valid = (static_cast<unsigned char>(text[k + m]) & 0xc0) == 0x80;
    if (valid) {
      s.append(text, k, n);
      k += n;
    } else {
      s += '?';
      ++k;
    }
  }
  return s;
}

// The labels' font: DejaVu Sans, read from its file by FreeType. Looked up
// by name, through fontconfig, it would cost the reading of fontconfig's
// whole configuration: some 80 ms, more than the rest of a small run, and,
// where the memory runs out in the middle of it, a crash in fontconfig.
constexpr const char* font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Called by cairo, when the font goes, with the libraries loaded.
void release_font_library(void* library) {
  const char* why;
  plot_libraries_loaded(why)->freetype.Done_FreeType(static_cast<FT_Library>(library));
}

cairo_font_face_t* label_font(const plot_libraries& libraries) {
  const cairo_routines& cairo = libraries.cairo;
  const freetype_routines& freetype = libraries.freetype;
  // Without the file (DejaVu installed elsewhere, or not at all) the font is
  // looked up by its name, through fontconfig, as cairo's own text does:
  // the labels keep DejaVu Sans, or the sans font the system has instead,
  // at the cost of fontconfig's configuration.
  if (::access(font_file, R_OK) != 0)
    return cairo.toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                      CAIRO_FONT_WEIGHT_NORMAL);
  // The file that cannot be read (short of memory, say) fails the plot.
  FT_Library library;
  if (freetype.Init_FreeType(&library) != 0) return nullptr;
  FT_Face face;
  if (freetype.New_Face(library, font_file, 0, &face) == 0) {
    cairo_font_face_t* font = cairo.ft_font_face_create_for_ft_face(face, 0);
    // The face must outlive cairo's last use of the font, which may come
    // after the canvas has gone: the font releases the face's library
    // itself (and the face with it).
    static const cairo_user_data_key_t library_key{};
    if (cairo.font_face_set_user_data(font, &library_key, library, release_font_library) ==
        CAIRO_STATUS_SUCCESS)
      return font;
    cairo.font_face_destroy(font);
  }
  freetype.Done_FreeType(library);
  return nullptr;
}

// The address space kept for the drawing: the drawing's own needs (about
// 1 MB of cairo's, pixman's and the PNG's buffers) four times over, and a
// thread's stack, which the writing of var.dat may map meanwhile.
std::size_t drawing_room() {
  std::size_t stack = 8 << 20;
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_destroy(&attributes);
  }
  return (4 << 20) + stack;
}

}  // namespace

bool load_plot_libraries(const char*& why) { return plot_libraries_loaded(why) != nullptr; }

plot_canvas::plot_canvas(plot_format format) : format_(format) {
  const char* why;
  const plot_libraries* libraries = plot_libraries_loaded(why);
  if (libraries == nullptr) return;  // the drawing fails, for that reason
  const cairo_routines& cairo = libraries->cairo;
  font_ = label_font(*libraries);
  if (format_ == plot_format::png) {
    cairo_surface_t* raster =
        cairo.image_surface_create(CAIRO_FORMAT_RGB24, raster_side, raster_side);
    cairo_t* cr = cairo.create(raster);
    cairo.set_source_rgb(cr, 1, 1, 1);
    cairo.paint(cr);
    cairo.destroy(cr);
    raster_ = raster;
  }
  // cairo 1.16, short of memory in the middle of a drawing, does not always
  // fail soundly: its scan converter can jump to a jmp_buf not yet set, an
  // assertion can fail, a null pointer be followed -- a crash, where a
  // failure was due. The drawing's memory is therefore kept for it from
  // now on, as address space mapped here and given back when the drawing
  // starts: under a limit on the address space that leaves no room for it,
  // the plot fails then, before any drawing.
  const std::size_t size = drawing_room();
  void* room = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room != MAP_FAILED) {
    room_ = room;
    room_size_ = size;
  }
}

plot_canvas::~plot_canvas() {
  if (room_ != nullptr) ::munmap(room_, room_size_);
  const char* why;
  const plot_libraries* libraries = plot_libraries_loaded(why);
  if (libraries == nullptr) return;
  const cairo_routines& cairo = libraries->cairo;
  if (raster_ != nullptr) cairo.surface_destroy(static_cast<cairo_surface_t*>(raster_));
  cairo.font_face_destroy(static_cast<cairo_font_face_t*>(font_));
}

bool plot_format_of(std::string_view path, plot_format& format) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string extension;
  for (const char c : path.substr(dot + 1)) extension += static_cast<char>(c | 0x20);
  if (extension == "png")
    format = plot_format::png;
  else if (extension == "svg")
    format = plot_format::svg;
  else if (extension == "pdf")
    format = plot_format::pdf;
  else
    return false;
  return true;
}

bool draw_corner_plot(int fd, plot_canvas& canvas, const plot_data& data, std::string& why) {
  const char* not_loaded;
  const plot_libraries* libraries = plot_libraries_loaded(not_loaded);
  if (libraries == nullptr) {
    why = not_loaded;
    return false;
  }
  const cairo_routines& cairo = libraries->cairo;
  if (canvas.font_ == nullptr) {
    why = std::string("cannot draw the plot: cannot load the labels' font ") + font_file;
    return false;
  }
  if (canvas.room_ == nullptr) {
    why = "cannot draw the plot: out of memory";
    return false;
  }
  ::munmap(canvas.room_, canvas.room_size_);
  canvas.room_ = nullptr;
  const plot_format format = canvas.format();
  plot_data d = data;
  d.title = printable(data.title);
  sink out{fd};
  cairo_surface_t* surface = nullptr;
  const bool cleared = canvas.raster_ != nullptr;
  switch (format) {
    case plot_format::png:
      surface = static_cast<cairo_surface_t*>(canvas.raster_);
      canvas.raster_ = nullptr;  // this drawing's, from here on
      if (surface == nullptr)
        surface = cairo.image_surface_create(CAIRO_FORMAT_RGB24, raster_side, raster_side);
      break;
    case plot_format::svg:
      surface = cairo.svg_surface_create_for_stream(write_to, &out, side, side);
      break;
    case plot_format::pdf:
      surface = cairo.pdf_surface_create_for_stream(write_to, &out, side, side);
      // No date of its making (cairo writes the clock's by default): the
      // same selection gives the same bytes, whichever run drew it.
      cairo.pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
      break;
  }
  cairo_t* cr = cairo.create(surface);
  if (format == plot_format::png) cairo.scale(cr, raster_scale, raster_scale);
  // The raster's labels hinted slightly, as fontconfig's configuration has
  // them on Debian; a vector file's glyphs are outlines, never hinted.
  if (format == plot_format::png) {
    cairo_font_options_t* options = cairo.font_options_create();
    cairo.font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo.set_font_options(cr, options);
    cairo.font_options_destroy(options);
  }
  // A white ground, but where the canvas cleared its raster already.
  if (!cleared) {
    cairo.set_source_rgb(cr, 1, 1, 1);
    cairo.paint(cr);
  }
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  try {
    draw(cairo, cr, static_cast<cairo_font_face_t*>(canvas.font_), d);
    status = cairo.status(cr);
  } catch (const std::bad_alloc&) {  // the histograms, the ticks, the labels
    status = CAIRO_STATUS_NO_MEMORY;
  }
  cairo.destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && format == plot_format::png) {
    cairo.surface_flush(surface);
    if (!write_png(fd, cairo.image_surface_get_data(surface), raster_side, raster_side,
                   cairo.image_surface_get_stride(surface), why)) {
      cairo.surface_destroy(surface);
      return false;
    }
  }
  cairo.surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo.surface_status(surface);
  cairo.surface_destroy(surface);
  if (out.error != 0) {
    why = std::strerror(out.error);
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    why = std::string("cannot draw the plot: ") + cairo.status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace hueprep::plot
