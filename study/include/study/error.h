// The one error every reader of the study layer throws: what is wrong, and where (the file, its
// line or record, and the key or column), so that a user can go straight to the value.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace lido::study {

class StudyError : public std::runtime_error {
  public:
    // `line` 0 when the place is the whole file; `key` empty when no key or column applies.
    StudyError(std::string file, std::size_t line, std::string key, const std::string& message);

    const std::string& file() const { return file_; }
    std::size_t line() const { return line_; }
    const std::string& key() const { return key_; }
    const std::string& message() const { return message_; }

  private:
    std::string file_;
    std::size_t line_;
    std::string key_;
    std::string message_;
};

}  // namespace lido::study
