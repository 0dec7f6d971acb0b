// Reading lido's drawing scripts: finding the scripts of a base name and parsing one script.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/evolution.h"
#include "runtime/io.h"

namespace lido::plot {

struct ScriptFile {
    int year = 0;
    int file = 0;
    std::string name;  // in the folder
};

struct ScriptListing {
    std::vector<ScriptFile> scripts;  // sorted by year, then file number
    // Names of the base that cannot be placed in order: lido writes a year or file number above
    // 999 as "***".
    std::vector<std::string> unnumbered;
};

// The scripts of the base name among the folder's names: those lido gives the runs of year YYY
// and file FFF, each from 1 to 999 ("<base>_YYY_FFF.scr" for a short base name, composed and cut
// as lido composes it).
ScriptListing findScripts(const std::vector<std::string>& names, std::string_view base);
// The same among the names the folder lists.
ScriptListing findScripts(io::Folder& folder, std::string_view base);

// Parses the bytes of one script written by lido: "osmode 0", "_pline", one vertex line
// "<shore>,<distance>" per coastline point, and the empty line that ends the polyline. The
// script must hold `expectedPoints` vertices. Lines may end in CR LF or LF alone. Throws an
// InputError naming `displayName` and the line.
ScriptVertices parseScript(std::string_view bytes, const std::string& displayName,
                           std::size_t expectedPoints);

// The trace of a run that did not finish: lido creates a run's script before the run's time loop
// and writes its vertices after it, so a run interrupted (Ctrl-C) leaves an empty script, one
// stopped by an error its two header lines, and a write that failed part of its vertices.
struct UnfinishedScript {
    enum class Kind { Empty, HeaderOnly, Cut };
    Kind kind = Kind::Empty;
    std::size_t vertices = 0;  // complete vertex lines before the end
};

// Whether the bytes are the start of a script that ends before the empty line closing its
// polyline, every line so far as lido writes it and at most `expectedPoints` vertices (the last
// line, without its line end, may be cut anywhere). A finished or a malformed script gives
// nothing: parseScript reads or reports it.
std::optional<UnfinishedScript> unfinishedScript(std::string_view bytes,
                                                 std::size_t expectedPoints);

// One coordinate of a vertex line: digits, "." and two digits ("123.45"), possibly after
// blanks; kUnknown when the field shows asterisks ("*.00", "0***", "****"), the fraction's
// asterisks after an integer part that wrapped in 32 bits included ("-294967296***",
// "   -727384064***", " 705032704***"). Returns false when the text is none of these.
bool parseCoordinate(std::string_view text, Hundredths& value);

}  // namespace lido::plot
