// The run-time error report and the exit path shared by every subsystem.
//
// Every failure of the program is fatal. The code that detects it throws a RunTimeError; the
// program's entry point catches it once, writes the report on standard error, closes every open
// output file (writing its buffered bytes), writes a console line end that is still pending and
// exits with status 1.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace lido {

// What an input or output error was doing when it failed; it names the report's second field.
enum class IoAction { Open, Read, Write, Close };

class RunTimeError : public std::exception {
  public:
    // An input or output error: letter "F", for example "F6416: OPEN(costa.inp)".
    static RunTimeError io(int number, IoAction action, std::string_view name,
                           std::string_view message);
    // An arithmetic error: letter "M", for example "M6103: MATH".
    static RunTimeError math(int number, std::string_view message);

    int number() const { return number_; }
    bool isMath() const { return math_; }
    const std::string& message() const { return message_; }

    // The whole report: an empty line, the error line and the message line, each ended by CR LF.
    std::string report() const;

    const char* what() const noexcept override { return message_.c_str(); }

  private:
    RunTimeError(int number, bool math, std::string head, std::string_view message);

    int number_;
    bool math_;
    std::string head_;  // the part after the number: ": OPEN(name)" or ": MATH"
    std::string message_;
};

[[noreturn]] void failIo(int number, IoAction action, std::string_view name,
                         std::string_view message);
[[noreturn]] void failMath(int number, std::string_view message);

// An output file that must be closed (its buffer written) when the program stops after an error.
// Open files register themselves and unregister when they are closed.
class OpenFile {
  public:
    virtual void closeAfterError() noexcept = 0;

  protected:
    ~OpenFile() = default;
};

void registerOpenFile(OpenFile* file);
void unregisterOpenFile(OpenFile* file);

// The exit path after a report: closes every registered file; errors while doing so are ignored,
// since the error that stopped the program has already been reported.
void closeOpenFilesAfterError() noexcept;

// Writes all bytes to a file descriptor, retrying after interruptions and partial writes.
// Returns 0 on success or the errno value of the failed write.
int writeAll(int fd, const char* bytes, std::size_t count) noexcept;

}  // namespace lido
