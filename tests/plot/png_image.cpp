/*
 * Turns PNG files into opaque RGB pixels with cairo and measures the result. readPng returns an
 * Image stored row by row, so pixel (x, y) is at y * width + x, and the other functions take such
 * images without changing them. compareImages and blockDifference first check that the sizes
 * agree, because they index both pixel lists from one picture's loops. Failures to read and
 * unequal sizes come out as std::runtime_error.
 */
#include "png_image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lido::plot::testing {

Image readPng(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns a surface that carries the error, not a null pointer, so it is
    // asked for its status and still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        const std::string why = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        throw std::runtime_error(path + ": cannot read the PNG image: " + why);
    }
    // cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    // The stride is in bytes and may include padding after the last pixel of a row, so rows are
    // found by stride, not by width.
    const int stride = cairo_image_surface_get_stride(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.pixels.reserve(static_cast<std::size_t>(image.width) *
                         static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            // Premultiplied ARGB in native order: over white, each channel gains 255 - alpha.
            const std::uint32_t pixel = row[x];
            // In cairo's format without alpha the top byte is undefined, so the pixel counts as
            // opaque.
            const unsigned alpha = format == CAIRO_FORMAT_ARGB32 ? pixel >> 24 : 255;
            // Half-transparent red is stored as alpha 128, red 128: over white it gives red 128 +
            // 127 = 255, green and blue 0 + 127 = 127. The cap keeps the sum within a byte.
            auto over = [&](unsigned channel) {
                return static_cast<std::uint8_t>(std::min(255u, channel + 255u - alpha));
            };
            image.pixels.push_back(
                {over((pixel >> 16) & 0xff), over((pixel >> 8) & 0xff), over(pixel & 0xff)});
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

Coverage coverage(const Image& image) {
    Coverage result;
    // Without pixels there is no corner to read and the shares would divide by zero; both stay 0.
    if (image.pixels.empty()) {
        return result;
    }
    const Rgb background = image.pixels.front();
    std::size_t drawn = 0;
    std::size_t coloured = 0;
    for (const Rgb& p : image.pixels) {
        // The three differences are added up: 10 in each channel makes 30 and still counts as
        // background, 11 in each makes 33 and counts as drawn.
        if (std::abs(p.r - background.r) + std::abs(p.g - background.g) +
                std::abs(p.b - background.b) >
            30) {
            ++drawn;
        }
        // A grey has equal channels and a spread of 0, however dark it is.
        if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60) {
            ++coloured;
        }
    }
    result.drawn = static_cast<double>(drawn) / static_cast<double>(image.pixels.size());
    result.coloured = static_cast<double>(coloured) / static_cast<double>(image.pixels.size());
    return result;
}

namespace {

void requireSameSize(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) {
        throw std::runtime_error("the pictures differ in size: " + std::to_string(a.width) + "x" +
                                 std::to_string(a.height) + " and " + std::to_string(b.width) +
                                 "x" + std::to_string(b.height));
    }
}

int channelDifference(const Rgb& p, const Rgb& q) {
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
}

}  // namespace

// With a shift the search runs from a to b, so swapping the pictures can change the result: a mark
// that is only in b may find no pixel of a that misses it.
Difference compareImages(const Image& a, const Image& b, int threshold, int shift) {
    requireSameSize(a, b);
    Difference difference;
    double total = 0;
    std::size_t above = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgb& p =
                a.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                         static_cast<std::size_t>(x)];
            // Above the largest possible difference of 255, so the first pixel compared replaces
            // it. With a shift of 0 or more that happens for each pixel, since its own position
            // lies inside b too.
            int closest = 256;
            for (int dy = -shift; dy <= shift; ++dy) {
                for (int dx = -shift; dx <= shift; ++dx) {
                    int qx = x + dx;
                    int qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= b.width || qy >= b.height) {
                        continue;
                    }
                    const Rgb& q =
                        b.pixels[static_cast<std::size_t>(qy) * static_cast<std::size_t>(b.width) +
                                 static_cast<std::size_t>(qx)];
                    closest = std::min(closest, channelDifference(p, q));
                }
            }
            total += closest;
            above += closest > threshold ? 1 : 0;
            difference.largest = std::max(difference.largest, closest);
        }
    }
    const auto count = static_cast<double>(a.pixels.size());
    difference.mean = count > 0 ? total / count : 0;
    difference.shareAbove = count > 0 ? static_cast<double>(above) / count : 0;
    return difference;
}

// The block must be positive, or the loops would not advance. Only whole squares count: with a
// width of 105 and blocks of 10, the last 5 columns are left out.
double blockDifference(const Image& a, const Image& b, int block) {
    requireSameSize(a, b);
    double largest = 0;
    for (int top = 0; top + block <= a.height; top += block) {
        for (int left = 0; left + block <= a.width; left += block) {
            double sum = 0;
            for (int y = top; y < top + block; ++y) {
                for (int x = left; x < left + block; ++x) {
                    std::size_t k =
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                        static_cast<std::size_t>(x);
                    const Rgb& p = a.pixels[k];
                    const Rgb& q = b.pixels[k];
                    // The sign is kept, so a lighter and a darker pixel in one square cancel out;
                    // the absolute value is taken once the square is summed.
                    sum += (p.r + p.g + p.b - q.r - q.g - q.b) / 3.0;
                }
            }
            largest = std::max(largest, std::fabs(sum) / (block * block));
        }
    }
    return largest;
}

// (2.7, 1.2) in a picture 10 pixels wide is column 2 of row 1, index 12. x must be below the
// width, since at() checks the index as a whole and not the column.
Rgb pixelAt(const Image& image, double x, double y) {
    const auto column = static_cast<std::size_t>(std::floor(x));
    const auto row = static_cast<std::size_t>(std::floor(y));
    return image.pixels.at(row * static_cast<std::size_t>(image.width) + column);
}

}  // namespace lido::plot::testing
