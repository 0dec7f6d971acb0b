// The description of a session's scheme left beside its scripts, `<base>_scheme.json`: the
// scheme, its options and the facts of each run (sub-steps, stability, volume budget), with the
// size and a hash of each run's script so that a reader can tell whether the scripts in a folder
// are the ones it describes. The schema is in docs/lido-run.md.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/face_centred.h"
#include "model/scheme.h"
#include "runtime/io.h"

namespace lido::output {

inline constexpr int kSchemeFileVersion = 1;

struct SchemeRun {
    std::int32_t year = 0;
    std::int32_t file = 0;
    std::string script;                       // as the session named it; "" when unknown
    std::optional<std::uint64_t> scriptSize;  // bytes of the script as written
    std::optional<std::uint64_t> scriptHash;  // scriptHash() of them
    model::RunFacts facts;
};

struct SchemeDescription {
    model::SchemeOptions scheme;  // for the face-centred scheme, the stretch as resolved
    std::string base;             // the base name as the session composes names with it
    std::int32_t pointCount = 0;  // of costa.inp
    std::vector<SchemeRun> runs;
};

// "<base>_scheme.json".
std::string schemeFileName(std::string_view base);

// FNV-1a, 64 bits, of a script's bytes.
std::uint64_t scriptHash(std::string_view bytes);

// The JSON text (plain ASCII, LF line ends).
std::string schemeJson(const SchemeDescription& description);

class SchemeFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a description; throws SchemeFileError naming the place (line and key) of what is wrong.
// The options are checked as model::checkOptions checks them.
SchemeDescription readSchemeJson(std::string_view bytes);

// A description read from a folder: either the description, or why there is none: `error` the
// errno of a file that cannot be read (ENOENT when there is none), and `problem` the reason in
// words (the errno's, or what readSchemeJson found wrong).
struct SchemeFileRead {
    std::optional<SchemeDescription> description;
    int error = 0;
    std::string problem;
};
SchemeFileRead readSchemeFile(io::Folder& folder, const std::string& name);

}  // namespace lido::output
