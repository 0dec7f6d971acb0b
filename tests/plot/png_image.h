// Reading PNG pictures in the tests, through cairo: the images that rsvg-convert, pdftoppm and
// lido-plot write, so that a test can tell a drawn picture from a blank one and compare two.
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

// The pixel that holds the point (x, y) of the picture (x to the right, y down, in pixels).
Rgb pixelAt(const Image& image, double x, double y);

// Decodes a PNG file; throws std::runtime_error for anything it cannot read.
Image readPng(const std::string& path);

// What an image shows: the share of pixels that differ from its corner (the background) and the
// share that are clearly coloured (not grey).
struct Coverage {
    double drawn = 0;
    double coloured = 0;
};
Coverage coverage(const Image& image);

// How far two pictures of the same size differ, pixel by pixel: the mean over pixels of the
// largest channel difference (0 to 255), the share of pixels whose largest channel difference
// exceeds `threshold`, and the largest difference of any pixel. With `shift` > 0 a pixel is
// compared with the closest of the other picture's pixels at most `shift` pixels away in each
// direction, so that a rasteriser that puts an edge or a glyph a pixel over is not counted.
// Throws std::runtime_error when the sizes differ.
struct Difference {
    double mean = 0;
    double shareAbove = 0;
    int largest = 0;
};
Difference compareImages(const Image& a, const Image& b, int threshold, int shift = 0);

// The largest difference between the mean grey levels of the two pictures over squares of
// `block` pixels: what a reader sees from a distance, where antialiasing evens out and missing
// text or lines do not.
double blockDifference(const Image& a, const Image& b, int block);

}  // namespace lido::plot::testing
