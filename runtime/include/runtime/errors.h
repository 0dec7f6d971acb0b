// The run-time errors of the program: one table of every error, with its letter, its number and
// the message of its report, and the error object that carries one of them to the place that
// reports it.
//
// Every failure of the program is fatal. The code that detects it throws a RunTimeError; the
// session catches it once, writes the report on standard error, closes its open files (writing
// their buffered bytes), writes a console line end that is still pending and ends with status 1.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

namespace lido {

// Every error the program knows. Two entries may share a number when the program words the same
// failure differently in two places.
enum class Error : std::uint8_t {
    // Reading values (the free-form reader).
    IntegerRange,
    IntegerCharacter,
    DoubleRange,
    RealSyntax,
    SingleRange,
    SecondHash,
    BaseRange,
    TypedLineTooLong,
    CannotRead,
    EndOfInput,
    BadRepeatCount,
    SecondRepeatCount,
    QuotedNumber,
    ValueTooLong,
    // Opening files, by the reason the system gives.
    OpenRefused,
    InvalidName,
    AccessDenied,
    AlreadyExists,
    NotFound,
    TooManyOpenFiles,
    // Writing files and the console.
    WriteDenied,
    DiskFull,
    WriteRefused,
    // Input values that do not fit the program's tables.
    TooManyPoints,
    RowsOutsideTable,
    LastRowOutOfRange,
    SourceIndexOutOfRange,
    ClockNeverPassesEnd,
    // Arithmetic.
    Invalid,
    DivideByZero,
    Overflow,
    PowerDomain,
    PowerSingularity,
    PowerOverflow,
    SineTotalLoss,
};

// One line of the table.
struct ErrorInfo {
    Error error;
    char letter;  // 'F' for input and output errors, 'M' for arithmetic errors
    int number;
    std::string_view message;  // the report's last line, after "- "
    // What the user does about it, as a clause in lower case without a final period (names of
    // values and files between backquotes): the README's "What to do" and lido-check's remedy.
    std::string_view remedy;
    // False for the errors that no input can bring about (the power function's SING and
    // OVERFLOW: the model raises a mean height, never negative zero or beyond the single range,
    // to the power 3.5).
    bool reachable;
};

// The whole table, in the order of the enumeration.
std::span<const ErrorInfo> errorTable();
const ErrorInfo& errorInfo(Error error);

// "F6416", "M6101".
std::string errorCode(Error error);

// The error of a failed open, and of a failed write, chosen by the system's reason (errno).
Error openError(int systemError);
Error writeError(int systemError);

// What an input or output error was doing when it failed; it names the report's second field.
enum class IoAction { Open, Read, Write, Close };

// Where an error happened, for tools that explain it; the report itself never shows it. Zero
// (or -1 for a step) where it does not apply.
struct ErrorPlace {
    std::int64_t line = 0;    // input errors: the line of the file or of the answers, from 1
    std::int64_t column = 0;  // ... and the byte in that line, from 1
    std::int32_t year = 0;    // the run the error ended, when it happened in one
    std::int32_t file = 0;
    std::int64_t step = -1;  // the time step of the run, from 1, when the model failed
    std::int32_t point = 0;  // the point the model or the script was working on
};

class RunTimeError : public std::exception {
  public:
    // An arithmetic error ("M6103: MATH").
    explicit RunTimeError(Error error);
    // An input or output error ("F6416: OPEN(costa.inp)"); leading and trailing blanks of the
    // name are not shown.
    RunTimeError(Error error, IoAction action, std::string_view name);

    Error error() const { return error_; }
    const ErrorInfo& info() const { return errorInfo(error_); }
    int number() const { return info().number; }
    char letter() const { return info().letter; }
    bool isMath() const { return letter() == 'M'; }
    std::string_view message() const { return info().message; }
    IoAction action() const { return action_; }
    // The file's name as shown in the report ("CON" for the console); empty for arithmetic.
    const std::string& name() const { return name_; }

    ErrorPlace& place() { return place_; }
    const ErrorPlace& place() const { return place_; }

    // The whole report: an empty line, the error line and the message line, each ended by CR LF.
    std::string report() const;

    const char* what() const noexcept override { return message().data(); }

  private:
    Error error_;
    IoAction action_ = IoAction::Read;
    std::string name_;
    ErrorPlace place_;
};

[[noreturn]] void fail(Error error);
[[noreturn]] void failIo(Error error, IoAction action, std::string_view name);

}  // namespace lido
