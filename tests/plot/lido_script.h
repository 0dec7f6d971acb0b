// The drawing script lido writes for a shoreline, by lido's own writer, for tests that need the
// exact bytes of a script (asterisks and wrapped integers included).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "output/output.h"
#include "runtime/io.h"

namespace lido::plot::testing {

// The script's bytes for these shore positions at this spacing.
inline std::string lidoScript(const std::vector<float>& shore, float dx) {
    auto coast = std::make_unique<model::Coastline>();
    coast->pointCount = static_cast<std::int32_t>(shore.size());
    std::copy(shore.begin(), shore.end(), coast->shore.begin() + 1);
    io::MemoryFolder folder;
    output::DrawingScript script;
    script.openNamed(folder, "a.scr");
    script.finish(*coast, dx);
    return folder.files().at("a.scr");
}

}  // namespace lido::plot::testing
