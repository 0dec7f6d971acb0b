// A small PNG reader for the tests: decodes the 8-bit, non-interlaced images that rsvg-convert
// and pdftoppm write, so that a test can tell a drawn picture from a blank one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lido::plot::testing {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row, alpha composed onto white
};

// Decodes a PNG file; throws std::runtime_error for anything it cannot read.
Image readPng(const std::string& path);

// What an image shows: the share of pixels that differ from its corner (the background) and the
// share that are clearly coloured (not grey).
struct Coverage {
    double drawn = 0;
    double coloured = 0;
};
Coverage coverage(const Image& image);

}  // namespace lido::plot::testing
