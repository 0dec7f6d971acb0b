// Reading a file held in memory (internal to runtime/).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace lido::io {

// Copies bytes from `text` at `position` into `bytes` and moves the position on; returns the
// count, 0 at the end.
inline long copyOut(const std::string& text, std::size_t& position, char* bytes, std::size_t size) {
    if (position >= text.size()) {
        return 0;
    }
    const std::size_t count = std::min(size, text.size() - position);
    std::copy_n(text.data() + position, count, bytes);
    position += count;
    return static_cast<long>(count);
}

}  // namespace lido::io
