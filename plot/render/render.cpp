/*
 * Parses an SVG held in memory, checks its size and paints it through cairo, returning the
 * finished file's bytes in a string. Both entry points take the same path: load, then a surface,
 * then draw on a context, with appendBytes collecting what cairo encodes. The smart pointers
 * release the library objects on return and on a throw alike.
 */
#include "plot/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

namespace lido::plot {

namespace {

// A document 800 pixels wide gives a page 600 points wide.
constexpr double kPointsPerPixel = 72.0 / 96.0;

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Takes a GError's message and frees it.
std::string takeMessage(GError* error) {
    // Copied before the error is freed, since the text belongs to it; a null error or message
    // gives an empty string.
    std::string message = error != nullptr && error->message != nullptr ? error->message : "";
    if (error != nullptr) {
        g_error_free(error);
    }
    return message;
}

struct Document {
    Handle handle;
    double width = 0;
    double height = 0;
};

Document load(std::string_view svg) {
    GError* error = nullptr;
    Document document;
    document.handle.reset(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!document.handle) {
        throw RenderError("the picture cannot be read for drawing: " + takeMessage(error));
    }
    // Has to come before the size is asked for, because lengths in physical units become pixels
    // through this resolution: 1in counts as 96.
    rsvg_handle_set_dpi(document.handle.get(), 96);
    // The range is written as a negation so that a NaN, which fails each comparison, is refused
    // too.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(document.handle.get(), &document.width,
                                                  &document.height) ||
        !(document.width >= 1 && document.height >= 1 && document.width <= 32767 &&
          document.height <= 32767)) {
        throw RenderError("the picture has no usable size in pixels");
    }
    return document;
}

void draw(const Document& document, cairo_t* cr, double width, double height) {
    RsvgRectangle viewport{0, 0, width, height};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(document.handle.get(), cr, &viewport, &error)) {
        throw RenderError("the picture cannot be drawn: " + takeMessage(error));
    }
    // cairo keeps an error in the context instead of returning it from each drawing call, so it
    // has to be asked for.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        throw RenderError(std::string("the picture cannot be drawn: ") +
                          cairo_status_to_string(cairo_status(cr)));
    }
}

// The closure is the string being filled. The length is passed on because the bytes may contain
// zeros.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_surface_t* surface, const char* what) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        throw RenderError(std::string(what) + ": " +
                          cairo_status_to_string(cairo_surface_status(surface)));
    }
}

}  // namespace

std::string renderPng(std::string_view svg) {
    Document document = load(svg);
    const auto width = static_cast<int>(std::ceil(document.width));
    const auto height = static_cast<int>(std::ceil(document.height));
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // On failure cairo returns a surface in an error state, not null.
    check(surface.get(), "no memory for the image");
    {
        Context cr(cairo_create(surface.get()));
        // The viewport keeps the unrounded size, so the scale stays at one pixel per unit: a width
        // of 640.5 is drawn as such in a 641-pixel image.
        draw(document, cr.get(), document.width, document.height);
    }
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) !=
        CAIRO_STATUS_SUCCESS) {
        throw RenderError("the PNG image cannot be encoded");
    }
    return png;
}

std::string renderPdf(std::string_view svg) {
    Document document = load(svg);
    const double width = document.width * kPointsPerPixel;
    const double height = document.height * kPointsPerPixel;
    std::string pdf;
    {
        Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &pdf, width, height));
        check(surface.get(), "the PDF cannot be made");
        {
            Context cr(cairo_create(surface.get()));
            draw(document, cr.get(), width, height);
            cairo_show_page(cr.get());
        }
        // Writes out what is still pending, so pdf is complete only after this, and the check has
        // to follow it.
        cairo_surface_finish(surface.get());
        check(surface.get(), "the PDF cannot be written");
    }
    return pdf;
}

}  // namespace lido::plot
