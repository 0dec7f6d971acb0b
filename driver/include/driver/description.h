// The description a face-centred session leaves beside its scripts, `<base>_scheme.json`
// (output/scheme_file.h): the scheme, its options with the stretch as resolved, and each run's
// facts with the size and hash of its script as the folder holds it. Every tool that runs such a
// session (lido-run, the Python module) writes it the same way.
#pragma once

#include <optional>

#include "driver/session.h"
#include "output/scheme_file.h"
#include "runtime/io.h"

namespace lido::driver {

// The session's description after run(); none for the classic scheme or a session that did no
// run. The scripts are read back from the folder for their sizes and hashes.
std::optional<output::SchemeDescription> describeScheme(const Session& session, io::Folder& folder);

// Writes the description into the folder as output::schemeFileName(description.base), replacing
// what was there: 0, or the reason (an errno value) it could not be written. On a real folder it
// never writes through a symbolic link: one at its name is replaced, one for a folder on the way
// refuses (ELOOP or ENOTDIR).
int writeSchemeDescription(io::Folder& folder, const output::SchemeDescription& description);

}  // namespace lido::driver
