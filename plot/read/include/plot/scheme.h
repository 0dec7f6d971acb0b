// The description of a face-centred session that lido-run leaves beside its scripts
// (`<base>_scheme.json`), read back and kept only when it describes the scripts drawn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/scheme_file.h"
#include "plot/scripts.h"
#include "runtime/io.h"

namespace lido::plot {

struct SchemeRead {
    // The description, when the folder holds one that describes every script given.
    std::optional<output::SchemeDescription> description;
    // Why a description in the folder is not used ("" when there is none, or it is used).
    std::string ignored;
    std::string name;  // the description's name in the folder
};

// Reads the description of the base name's session when the folder holds one. It is used when
// it is readable, describes a coast of `pointCount` points and, for each script given, a run of
// the same year and file whose script has the size and the hash of the script's bytes in the
// folder: a description left by an earlier session, or one whose scripts were replaced since,
// is set aside with the reason.
SchemeRead readSchemeDescription(io::Folder& folder, std::string_view base,
                                 const std::vector<ScriptFile>& scripts, std::size_t pointCount);

// One line about the scheme and its options, for the figures' titles: "face-centred scheme:
// points 2 to 120 move, both ends closed, CERC law, K 0.39, 4 groynes, 1 source; up to 2
// sub-steps a step (r ≤ 0.6)", r the largest stability number of a step of dt.
std::string schemeLine(const output::SchemeDescription& description);

}  // namespace lido::plot
