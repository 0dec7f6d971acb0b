// A large evolution written as lido writes it, for the tests of lido-plot's speed and sizes.
#pragma once

#include <filesystem>
#include <string>

namespace lido::plot::testing {

// Writes costa.inp and `years` x `files` scripts "<base>_YYY_FFF.scr" of `points` points 10
// apart: a sandy bay whose shoreline advances on one side and retreats on the other from run to
// run, with some centimetres of irregularity from point to point. Returns the text of the last
// script's last vertex's shore position.
std::string writeLargeEvolution(const std::filesystem::path& folder, const std::string& base,
                                int points, int years, int files);

}  // namespace lido::plot::testing
