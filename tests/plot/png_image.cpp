#include "png_image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lido::plot::testing {

namespace {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

}  // namespace

Image readPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        throw std::runtime_error(path + ": not a PNG file");
    }
    Image image;
    int depth = 0;
    int colourType = 0;
    std::string compressed;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        std::uint32_t length = bigEndian(bytes, at);
        std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) {
            throw std::runtime_error(path + ": truncated chunk " + type);
        }
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            image.width = static_cast<int>(bigEndian(bytes, data));
            image.height = static_cast<int>(bigEndian(bytes, data + 4));
            depth = static_cast<unsigned char>(bytes[data + 8]);
            colourType = static_cast<unsigned char>(bytes[data + 9]);
            if (depth != 8 || bytes[data + 12] != 0 ||
                (colourType != 0 && colourType != 2 && colourType != 4 && colourType != 6)) {
                throw std::runtime_error(path + ": unsupported PNG layout");
            }
        } else if (type == "IDAT") {
            compressed += bytes.substr(data, length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(image.height));
    uLongf rawLength = static_cast<uLongf>(raw.size());
    if (image.width <= 0 || image.height <= 0 ||
        uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        rawLength != raw.size()) {
        throw std::runtime_error(path + ": cannot decompress the image data");
    }
    // Undo the per-row filters in place.
    std::vector<unsigned char> rows(stride * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* filtered = &raw[static_cast<std::size_t>(y) * (stride + 1)];
        unsigned char* row = &rows[static_cast<std::size_t>(y) * stride];
        const unsigned char* above = y > 0 ? row - stride : nullptr;
        int filter = filtered[0];
        for (std::size_t i = 0; i < stride; ++i) {
            int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            int b = above != nullptr ? above[i] : 0;
            int c = (above != nullptr && i >= static_cast<std::size_t>(channels))
                        ? above[i - channels]
                        : 0;
            int predicted = filter == 0   ? 0
                            : filter == 1 ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : -1;
            if (predicted < 0) {
                throw std::runtime_error(path + ": bad row filter");
            }
            row[i] = static_cast<unsigned char>((filtered[i + 1] + predicted) & 0xff);
        }
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t p = 0; p < image.pixels.size(); ++p) {
        const unsigned char* px = &rows[p * channels];
        int r = px[0], g = px[0], b = px[0], alpha = 255;
        if (channels >= 3) {
            g = px[1];
            b = px[2];
        }
        if (channels == 2 || channels == 4) {
            alpha = px[channels - 1];
        }
        auto onWhite = [alpha](int v) {
            return static_cast<std::uint8_t>((v * alpha + 255 * (255 - alpha)) / 255);
        };
        image.pixels[p] = {onWhite(r), onWhite(g), onWhite(b)};
    }
    return image;
}

Coverage coverage(const Image& image) {
    Coverage result;
    if (image.pixels.empty()) {
        return result;
    }
    const Rgb background = image.pixels.front();
    std::size_t drawn = 0;
    std::size_t coloured = 0;
    for (const Rgb& p : image.pixels) {
        if (std::abs(p.r - background.r) + std::abs(p.g - background.g) +
                std::abs(p.b - background.b) >
            30) {
            ++drawn;
        }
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
                    sum += (p.r + p.g + p.b - q.r - q.g - q.b) / 3.0;
                }
            }
            largest = std::max(largest, std::fabs(sum) / (block * block));
        }
    }
    return largest;
}

}  // namespace lido::plot::testing
