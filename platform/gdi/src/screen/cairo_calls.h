// The cairo calls of the screen side, through a table that is filled when a
// screen, window or memory DC first draws. A program that only prints
// never loads cairo, nor the X11 libraries it brings with it: they cost a
// short print job about as much as its page. Every cairo call of this
// folder goes through the table (the names below stand for its entries), so
// a call missing from the list fails the build at the link instead of
// loading cairo at the start again.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

// X-macro over every cairo function of the screen side: each X(name) is expanded once to declare a
// CairoCalls entry and once in the loader to look it up by its own name.
#define PXL_CAIRO_CALLS(X)                                                                                          \
  X(cairo_append_path) X(cairo_clip) X(cairo_close_path) X(cairo_copy_path) X(cairo_create) X(cairo_curve_to)      \
  X(cairo_destroy) X(cairo_fill) X(cairo_fill_extents) X(cairo_font_options_create) X(cairo_font_options_destroy) \
  X(cairo_font_options_set_antialias) X(cairo_font_options_set_hint_metrics) X(cairo_font_options_set_hint_style) \
  X(cairo_ft_font_face_create_for_ft_face) X(cairo_ft_font_face_set_synthesize) X(cairo_ft_scaled_font_lock_face) \
  X(cairo_ft_scaled_font_unlock_face) X(cairo_get_dash) X(cairo_get_dash_count) X(cairo_get_fill_rule)           \
  X(cairo_get_line_cap) X(cairo_get_line_join) X(cairo_get_line_width) X(cairo_get_matrix)                        \
  X(cairo_get_miter_limit) X(cairo_glyph_path) X(cairo_image_surface_create)                                      \
  X(cairo_image_surface_create_for_data) X(cairo_image_surface_get_data) X(cairo_image_surface_get_stride)        \
  X(cairo_line_to) X(cairo_matrix_init) X(cairo_matrix_init_identity) X(cairo_matrix_init_translate)             \
  X(cairo_move_to) X(cairo_new_path) X(cairo_paint) X(cairo_path_destroy) X(cairo_pattern_create_for_surface)     \
  X(cairo_pattern_create_rgb) X(cairo_pattern_destroy) X(cairo_pattern_set_extend) X(cairo_pattern_set_filter)    \
  X(cairo_pattern_set_matrix) X(cairo_rectangle) X(cairo_restore) X(cairo_rotate) X(cairo_save)                   \
  X(cairo_scaled_font_create) X(cairo_scaled_font_destroy) X(cairo_scaled_font_glyph_extents)                     \
  X(cairo_scaled_font_reference) X(cairo_set_antialias) X(cairo_set_dash) X(cairo_set_fill_rule)                  \
  X(cairo_set_line_cap) X(cairo_set_line_join) X(cairo_set_line_width) X(cairo_set_miter_limit)                   \
  X(cairo_set_scaled_font) X(cairo_set_source) X(cairo_show_glyphs) X(cairo_stroke) X(cairo_stroke_extents)      \
  X(cairo_surface_destroy) X(cairo_surface_flush) X(cairo_surface_mark_dirty) X(cairo_transform)                  \
  X(cairo_translate) X(cairo_user_to_device)

namespace gdi::detail {

// One function pointer for each listed call, filled by dlsym at the first Cairo() call; the loader
// aborts if any entry is missing, so no entry is null once Cairo() returns.
struct CairoCalls {
// decltype of the declared cairo function gives each pointer the exact signature from the cairo
// headers, so a wrong call fails to compile.
#define PXL_CAIRO_ENTRY(name) decltype(&::name) name;
  PXL_CAIRO_CALLS(PXL_CAIRO_ENTRY)
#undef PXL_CAIRO_ENTRY
};

// The table, cairo loaded at the first call. A system without cairo ends
// the program there, as it once ended it at its start.
const CairoCalls& Cairo();

}  // namespace gdi::detail

// These redirects come after cairo.h and cairo-ft.h are included, so the headers' own declarations
// are not rewritten. The cairo_append_path inside the expansion is not expanded again, because the
// preprocessor never re-expands a macro within its own expansion.
#define cairo_append_path(...) ::gdi::detail::Cairo().cairo_append_path(__VA_ARGS__)
// Arguments go through __VA_ARGS__ unchanged, so they are checked against the pointer's type just
// as against the real function.
#define cairo_clip(...) ::gdi::detail::Cairo().cairo_clip(__VA_ARGS__)
#define cairo_close_path(...) ::gdi::detail::Cairo().cairo_close_path(__VA_ARGS__)
#define cairo_copy_path(...) ::gdi::detail::Cairo().cairo_copy_path(__VA_ARGS__)
// A macro here whose name is missing from PXL_CAIRO_CALLS fails to compile, since CairoCalls then
// has no such member; the list and these macros have to name the same calls.
#define cairo_create(...) ::gdi::detail::Cairo().cairo_create(__VA_ARGS__)
#define cairo_curve_to(...) ::gdi::detail::Cairo().cairo_curve_to(__VA_ARGS__)
// Only a name followed by parentheses is redirected: taking the address of cairo_destroy, or
// naming it without a call, names the real cairo symbol.
#define cairo_destroy(...) ::gdi::detail::Cairo().cairo_destroy(__VA_ARGS__)
#define cairo_fill(...) ::gdi::detail::Cairo().cairo_fill(__VA_ARGS__)
#define cairo_fill_extents(...) ::gdi::detail::Cairo().cairo_fill_extents(__VA_ARGS__)
#define cairo_font_options_create(...) ::gdi::detail::Cairo().cairo_font_options_create(__VA_ARGS__)
#define cairo_font_options_destroy(...) ::gdi::detail::Cairo().cairo_font_options_destroy(__VA_ARGS__)
#define cairo_font_options_set_antialias(...) ::gdi::detail::Cairo().cairo_font_options_set_antialias(__VA_ARGS__)
// Split over two lines only for length; the expansion has the same form as the others.
#define cairo_font_options_set_hint_metrics(...) \
  ::gdi::detail::Cairo().cairo_font_options_set_hint_metrics(__VA_ARGS__)
#define cairo_font_options_set_hint_style(...) ::gdi::detail::Cairo().cairo_font_options_set_hint_style(__VA_ARGS__)
// The cairo_ft calls are declared in cairo-ft.h, which is why it is included with cairo.h above.
#define cairo_ft_font_face_create_for_ft_face(...) \
  ::gdi::detail::Cairo().cairo_ft_font_face_create_for_ft_face(__VA_ARGS__)
#define cairo_ft_font_face_set_synthesize(...) ::gdi::detail::Cairo().cairo_ft_font_face_set_synthesize(__VA_ARGS__)
// The lock and unlock of a scaled font's face both go through the table, so they reach the same
// loaded library.
#define cairo_ft_scaled_font_lock_face(...) ::gdi::detail::Cairo().cairo_ft_scaled_font_lock_face(__VA_ARGS__)
#define cairo_ft_scaled_font_unlock_face(...) ::gdi::detail::Cairo().cairo_ft_scaled_font_unlock_face(__VA_ARGS__)
#define cairo_get_dash(...) ::gdi::detail::Cairo().cairo_get_dash(__VA_ARGS__)
#define cairo_get_dash_count(...) ::gdi::detail::Cairo().cairo_get_dash_count(__VA_ARGS__)
#define cairo_get_fill_rule(...) ::gdi::detail::Cairo().cairo_get_fill_rule(__VA_ARGS__)
#define cairo_get_line_cap(...) ::gdi::detail::Cairo().cairo_get_line_cap(__VA_ARGS__)
#define cairo_get_line_join(...) ::gdi::detail::Cairo().cairo_get_line_join(__VA_ARGS__)
#define cairo_get_line_width(...) ::gdi::detail::Cairo().cairo_get_line_width(__VA_ARGS__)
#define cairo_get_matrix(...) ::gdi::detail::Cairo().cairo_get_matrix(__VA_ARGS__)
#define cairo_get_miter_limit(...) ::gdi::detail::Cairo().cairo_get_miter_limit(__VA_ARGS__)
#define cairo_glyph_path(...) ::gdi::detail::Cairo().cairo_glyph_path(__VA_ARGS__)
// Each redirected call first calls Cairo(), whose function-local static is set up once by the
// language's rules; whichever thread draws first does the load.
#define cairo_image_surface_create(...) ::gdi::detail::Cairo().cairo_image_surface_create(__VA_ARGS__)
// PixelTarget::Cairo makes its surface with this call over pixels it owns, so cairo writes
// straight into them.
#define cairo_image_surface_create_for_data(...) \
  ::gdi::detail::Cairo().cairo_image_surface_create_for_data(__VA_ARGS__)
#define cairo_image_surface_get_data(...) ::gdi::detail::Cairo().cairo_image_surface_get_data(__VA_ARGS__)
#define cairo_image_surface_get_stride(...) ::gdi::detail::Cairo().cairo_image_surface_get_stride(__VA_ARGS__)
#define cairo_line_to(...) ::gdi::detail::Cairo().cairo_line_to(__VA_ARGS__)
#define cairo_matrix_init(...) ::gdi::detail::Cairo().cairo_matrix_init(__VA_ARGS__)
#define cairo_matrix_init_identity(...) ::gdi::detail::Cairo().cairo_matrix_init_identity(__VA_ARGS__)
#define cairo_matrix_init_translate(...) ::gdi::detail::Cairo().cairo_matrix_init_translate(__VA_ARGS__)
#define cairo_move_to(...) ::gdi::detail::Cairo().cairo_move_to(__VA_ARGS__)
#define cairo_new_path(...) ::gdi::detail::Cairo().cairo_new_path(__VA_ARGS__)
#define cairo_paint(...) ::gdi::detail::Cairo().cairo_paint(__VA_ARGS__)
#define cairo_path_destroy(...) ::gdi::detail::Cairo().cairo_path_destroy(__VA_ARGS__)
#define cairo_pattern_create_for_surface(...) ::gdi::detail::Cairo().cairo_pattern_create_for_surface(__VA_ARGS__)
#define cairo_pattern_create_rgb(...) ::gdi::detail::Cairo().cairo_pattern_create_rgb(__VA_ARGS__)
#define cairo_pattern_destroy(...) ::gdi::detail::Cairo().cairo_pattern_destroy(__VA_ARGS__)
#define cairo_pattern_set_extend(...) ::gdi::detail::Cairo().cairo_pattern_set_extend(__VA_ARGS__)
#define cairo_pattern_set_filter(...) ::gdi::detail::Cairo().cairo_pattern_set_filter(__VA_ARGS__)
#define cairo_pattern_set_matrix(...) ::gdi::detail::Cairo().cairo_pattern_set_matrix(__VA_ARGS__)
#define cairo_rectangle(...) ::gdi::detail::Cairo().cairo_rectangle(__VA_ARGS__)
#define cairo_restore(...) ::gdi::detail::Cairo().cairo_restore(__VA_ARGS__)
#define cairo_rotate(...) ::gdi::detail::Cairo().cairo_rotate(__VA_ARGS__)
#define cairo_save(...) ::gdi::detail::Cairo().cairo_save(__VA_ARGS__)
#define cairo_scaled_font_create(...) ::gdi::detail::Cairo().cairo_scaled_font_create(__VA_ARGS__)
#define cairo_scaled_font_destroy(...) ::gdi::detail::Cairo().cairo_scaled_font_destroy(__VA_ARGS__)
#define cairo_scaled_font_glyph_extents(...) ::gdi::detail::Cairo().cairo_scaled_font_glyph_extents(__VA_ARGS__)
#define cairo_scaled_font_reference(...) ::gdi::detail::Cairo().cairo_scaled_font_reference(__VA_ARGS__)
#define cairo_set_antialias(...) ::gdi::detail::Cairo().cairo_set_antialias(__VA_ARGS__)
#define cairo_set_dash(...) ::gdi::detail::Cairo().cairo_set_dash(__VA_ARGS__)
#define cairo_set_fill_rule(...) ::gdi::detail::Cairo().cairo_set_fill_rule(__VA_ARGS__)
#define cairo_set_line_cap(...) ::gdi::detail::Cairo().cairo_set_line_cap(__VA_ARGS__)
#define cairo_set_line_join(...) ::gdi::detail::Cairo().cairo_set_line_join(__VA_ARGS__)
#define cairo_set_line_width(...) ::gdi::detail::Cairo().cairo_set_line_width(__VA_ARGS__)
#define cairo_set_miter_limit(...) ::gdi::detail::Cairo().cairo_set_miter_limit(__VA_ARGS__)
#define cairo_set_scaled_font(...) ::gdi::detail::Cairo().cairo_set_scaled_font(__VA_ARGS__)
#define cairo_set_source(...) ::gdi::detail::Cairo().cairo_set_source(__VA_ARGS__)
#define cairo_show_glyphs(...) ::gdi::detail::Cairo().cairo_show_glyphs(__VA_ARGS__)
#define cairo_stroke(...) ::gdi::detail::Cairo().cairo_stroke(__VA_ARGS__)
#define cairo_stroke_extents(...) ::gdi::detail::Cairo().cairo_stroke_extents(__VA_ARGS__)
// A surface made through the table is destroyed through the table too; the library is kept loaded
// for the life of the process.
#define cairo_surface_destroy(...) ::gdi::detail::Cairo().cairo_surface_destroy(__VA_ARGS__)
#define cairo_surface_flush(...) ::gdi::detail::Cairo().cairo_surface_flush(__VA_ARGS__)
#define cairo_surface_mark_dirty(...) ::gdi::detail::Cairo().cairo_surface_mark_dirty(__VA_ARGS__)
#define cairo_transform(...) ::gdi::detail::Cairo().cairo_transform(__VA_ARGS__)
#define cairo_translate(...) ::gdi::detail::Cairo().cairo_translate(__VA_ARGS__)
// Adding a cairo call means a new X entry in PXL_CAIRO_CALLS and a new redirect here.
#define cairo_user_to_device(...) ::gdi::detail::Cairo().cairo_user_to_device(__VA_ARGS__)
