// The one error every reader of the study layer throws: what is wrong, and where (the file, its
// line or record, and the key or column), so that a user can go straight to the value.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lido::study {

// A value of a data file as an error message shows it: in double quotes, bytes that are not
// printable UTF-8 written as \xNN, and cut after 60 bytes with "...", so that no value makes the
// message more than one short line.
std::string quoted(std::string_view value);

class StudyError : public std::runtime_error {
  public:
    // `line` 0 when the place is the whole file; `key` empty when no key or column applies.
    // what() is always one line of printable UTF-8: control bytes and bytes outside UTF-8 in the
    // file, the key and the message show as \xNN, and a file or key of more than 200 bytes is
    // shortened in its middle.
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
