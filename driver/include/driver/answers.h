// The answers to lido's dialogue as the tools take them on their command lines: `--answers FILE`
// (the bytes lido would read from standard input, as in "lido < FILE") or the three answer lines
// BASE YEARS FILES, then an optional folder and, after "--", the arguments lido is given.
//
//   tool [options] --answers FILE [FOLDER] [-- ARGUMENT...]
//   tool [options] BASE YEARS FILES [FOLDER] [-- ARGUMENT...]
//
// Options may stand anywhere before "--", as "--name VALUE" or "--name=VALUE". The tool's own
// options reach it through a handler; the answers, the folder, "-h"/"--help" and "--" are taken
// here, so that every tool reads them the same way.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/io.h"

namespace lido::driver {

// A wrong command line. what() is one sentence that names the option where there is one
// ("--answers: given twice"); the tool adds its name before it.
class CommandLineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One of the tool's own options, as the handler sees it.
class CommandOption {
  public:
    CommandOption(std::string name, std::optional<std::string> attached,
                  const std::vector<std::string>& args, std::size_t& next)
        : name_(std::move(name)), attached_(std::move(attached)), args_(args), next_(next) {}

    // As given, without "=VALUE": "-j", "--law".
    const std::string& name() const { return name_; }
    // The name without its leading dashes: "j", "law".
    std::string key() const;
    // The option's value: the text after "=", or else the next argument. Throws
    // CommandLineError "NAME: needs a value" when there is none.
    std::string value();
    // For a flag: throws CommandLineError "NAME: takes no value" when one is attached.
    void noValue() const;

  private:
    std::string name_;
    std::optional<std::string> attached_;
    const std::vector<std::string>& args_;
    std::size_t& next_;
};

// Takes one of the tool's options: false when it is none of them (an unknown option). It may
// throw CommandLineError for a wrong value.
using OptionHandler = std::function<bool(CommandOption&)>;

struct AnswerArguments {
    bool help = false;                       // -h or --help: nothing else is checked
    std::optional<std::string> file;         // --answers FILE ("-a FILE"); "-" standard input
    std::vector<std::string> lines;          // or BASE YEARS FILES, one answer line each
    std::string folder = ".";                // the optional FOLDER
    std::vector<std::string> lidoArguments;  // after "--"
};

// The command line after the program's name. Throws CommandLineError: an unknown option, the
// answers given twice or not at all, too many names, an answer line holding a line end.
AnswerArguments parseAnswerArguments(const std::vector<std::string>& args,
                                     const OptionHandler& option);

inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;

// The whole of a file named on the command line, at most `limit` bytes; "-" with
// `standardInput` reads that instead (without it, "-" is a file's name). Throws
// CommandLineError "--OPTION: ..." when it cannot be read, is a folder, or holds more.
std::string readArgumentFile(const std::string& option, const std::string& path,
                             io::Streams* standardInput, std::size_t limit);

// The bytes lido reads on standard input for these answers: the file's (standard input's for
// "-", at most kMaxAnswerBytes), or the three lines each ended by LF. Throws CommandLineError.
std::string answerBytes(const AnswerArguments& answers, io::Streams& streams);

}  // namespace lido::driver
