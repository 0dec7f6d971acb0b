// The face-centred scheme's two input tables: the structures file and the sources file, plain
// CSV (docs/lido-run.md).
//
//   # groynes of the pocket beach            a '#' line is a comment; blank lines are skipped
//   kind,face,bypass,length,permeability     the header: column names, in any order
//   groyne,21,,60,0                          one structure per line; an empty field: its default
//   jetty,40,0.25,,
//
//   name,first,last,rate,start,end
//   nourishment,30,37,0.02,0,7776000
//   river,12,,0.001,,
//
// Structures: `face` (required; between points face - 1 and face), `kind` (groyne or jetty,
// default groyne), `bypass` (0 to 1) or `length` (the tip's distance seaward of the initial
// shoreline), `permeability` (0 to 1, default 0). Sources: `first` and `rate` (required), `last`
// (default: first), `name`, `start` (default 0) and `end` (default: never). Fields are split at
// commas and trimmed of blanks; numbers are decimal (25, -1.5, 2.5e-3), integers plain digits.
// Lines may end in LF or CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/scheme.h"

namespace lido::input {

inline constexpr std::size_t kMaxTableRows = 100000;

// Each throws model::OptionError ("structures" or "sources"): a malformed line as "NAME:LINE: "
// (NAME as given) and what is wrong; a wrong value as model::checkOptions words it, with the
// row's place ("groyne 2 (groynes.csv:4): the bypass must lie within 0 to 1, not 1.5"). Where
// the rows lie on the coast is checked against it later.
std::vector<model::Structure> readStructures(std::string_view bytes, const std::string& name);
std::vector<model::Source> readSources(std::string_view bytes, const std::string& name);

}  // namespace lido::input
