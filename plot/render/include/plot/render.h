// Pictures for reports: an SVG document drawn in-process by librsvg into a PNG image or a PDF
// page through cairo, so that they show what the SVG shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace lido::plot {

class RenderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The PNG file of the document at its own size in pixels (one pixel per SVG unit), on the
// document's own background. Throws RenderError.
std::string renderPng(std::string_view svg);

// The PDF file of the document on one page of its size, at 96 SVG units to the inch (so 0.75
// point per unit), with text and lines kept as vectors. Throws RenderError.
std::string renderPdf(std::string_view svg);

}  // namespace lido::plot
