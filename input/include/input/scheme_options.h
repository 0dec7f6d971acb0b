// The scheme and its options as a command line gives them: `--scheme NAME` and the face-centred
// scheme's options (docs/lido-run.md), taken by lido-run and, with the same words, by lido-check.
// Every wrong value is a model::OptionError naming the option without its dashes
// ("coefficient", "low-end", ...), which a program shows as "--NAME: " and what() in one line.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model/scheme.h"

namespace lido::input {

inline constexpr std::size_t kMaxSchemeTable = std::size_t{16} << 20;  // bytes of a table file

struct SchemeArguments {
    model::SchemeOptions options;
    std::optional<std::string> structuresFile;  // as given: relative to the current folder
    std::optional<std::string> sourcesFile;
    std::set<std::string> given;  // the options taken, without their dashes
};

// Whether NAME (without its dashes) is one of the scheme's options: "scheme", "stretch",
// "low-end", "high-end", "law", "coefficient", "breaker-index", "water-density",
// "sand-density", "porosity", "gravity", "profile-shape", "structures", "sources".
bool isSchemeOption(std::string_view name);

// Takes one option and its value. Throws OptionError for a wrong value or an option given twice.
void takeSchemeOption(const std::string& name, const std::string& value,
                      SchemeArguments& arguments);

// Once every option is taken: the CERC law's K is 0.39 unless given; an option of the
// face-centred scheme with the classic one, or of the CERC law with another, is refused; the
// values are checked as model::checkOptions checks them (those that depend on the coast are
// checked once it is read). Throws OptionError.
void finishSchemeOptions(SchemeArguments& arguments);

// Reads the structures and sources files given into the options (at most kMaxSchemeTable bytes
// and input::kMaxTableRows rows each). Throws OptionError ("structures" or "sources") for a file
// that cannot be read or a wrong row.
void readSchemeFiles(SchemeArguments& arguments);

// The options' lines of a usage text, from "The scheme:" on.
const char* schemeOptionsUsage();

// The whole content of the file at `path`, at most `limit` bytes; nullopt and the reason (a
// sentence without its option) when it cannot be read, is a folder or holds more.
struct FileBytes {
    std::optional<std::string> bytes;
    std::string problem;
};
FileBytes readFileBytes(const std::string& path, std::size_t limit);
// The same from a descriptor already open (which it leaves open), `name` being how the reason
// shows it ("\"answers.txt\"").
FileBytes readOpenFile(int fd, const std::string& name, std::size_t limit);

}  // namespace lido::input
