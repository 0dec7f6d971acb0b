#include "study/error.h"

#include <utility>

namespace lido::study {

namespace {

std::string describe(const std::string& file, std::size_t line, const std::string& key,
                     const std::string& message) {
    std::string text = file;
    if (line > 0) {
        text += ":" + std::to_string(line);
    }
    if (!key.empty()) {
        text += ": " + key;
    }
    return text + ": " + message;
}

}  // namespace

StudyError::StudyError(std::string file, std::size_t line, std::string key,
                       const std::string& message)
    : std::runtime_error(describe(file, line, key, message)),
      file_(std::move(file)),
      line_(line),
      key_(std::move(key)),
      message_(message) {}

}  // namespace lido::study
