#pragma once
// The cairo and FreeType routines the plot uses, loaded by their sonames
// when a plot is asked for. Linked, cairo would load some 30 libraries
// (pixman, libpng, fontconfig, expat, X11's ...) into every run, plot or
// not: 3 ms more to start.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

namespace hueprep::plot {

// cairo's routines, named without their cairo_ prefix.
#define HUEPREP_CAIRO_ROUTINES(X)    \
  X(arc)                             \
  X(clip)                            \
  X(create)                          \
  X(destroy)                         \
  X(fill)                            \
  X(font_face_destroy)               \
  X(font_face_set_user_data)         \
  X(font_options_create)             \
  X(font_options_destroy)            \
  X(font_options_set_hint_style)     \
  X(ft_font_face_create_for_ft_face) \
  X(get_source)                      \
  X(image_surface_create)            \
  X(image_surface_get_data)          \
  X(image_surface_get_stride)        \
  X(line_to)                         \
  X(move_to)                         \
  X(new_path)                        \
  X(paint)                           \
  X(pattern_set_filter)              \
  X(pdf_surface_create_for_stream)   \
  X(pdf_surface_set_metadata)        \
  X(rectangle)                       \
  X(restore)                         \
  X(rotate)                          \
  X(save)                            \
  X(scale)                           \
  X(set_font_face)                   \
  X(set_font_options)                \
  X(set_font_size)                   \
  X(set_line_width)                  \
  X(set_source_rgb)                  \
  X(set_source_surface)              \
  X(show_text)                       \
  X(status)                          \
  X(status_to_string)                \
  X(stroke)                          \
  X(surface_destroy)                 \
  X(surface_finish)                  \
  X(surface_flush)                   \
  X(surface_mark_dirty)              \
  X(surface_status)                  \
  X(svg_surface_create_for_stream)   \
  X(text_extents)                    \
  X(toy_font_face_create)            \
  X(translate)

// FreeType's, named without their FT_ prefix.
#define HUEPREP_FREETYPE_ROUTINES(X) \
  X(Init_FreeType)                   \
  X(New_Face)                        \
  X(Done_FreeType)

struct cairo_routines {
#define HUEPREP_CAIRO_ROUTINE(name) decltype(&::cairo_##name) name;
  HUEPREP_CAIRO_ROUTINES(HUEPREP_CAIRO_ROUTINE)
#undef HUEPREP_CAIRO_ROUTINE
};

struct freetype_routines {
#define HUEPREP_FREETYPE_ROUTINE(name) decltype(&::FT_##name) name;
  HUEPREP_FREETYPE_ROUTINES(HUEPREP_FREETYPE_ROUTINE)
#undef HUEPREP_FREETYPE_ROUTINE
};

struct plot_libraries {
  cairo_routines cairo;
  freetype_routines freetype;
};

// The routines, loaded on the first call; nullptr, with the reason in
// `why`, when a library cannot be loaded or lacks one of them.
const plot_libraries* plot_libraries_loaded(const char*& why);

}  // namespace hueprep::plot
