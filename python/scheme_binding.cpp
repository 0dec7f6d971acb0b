// The scheme's plain values from lido._scheme into model::SchemeOptions.
#include "scheme_binding.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "input/scheme_files.h"

namespace py = pybind11;

namespace lido::scenario {

namespace {

// Keeps None apart from zero: None gives an empty optional, 0.0 gives an optional holding 0.
template <typename T>
std::optional<T> optionalOf(const py::handle& value) {
    if (value.is_none()) {
        return std::nullopt;
    }
    return value.cast<T>();
}

// Takes a (kind, rate) pair, so ("rate", 2.5) gives a Rate end with 2.5. A word other than "open"
// or "rate" becomes Closed without complaint, which relies on scheme_values having checked it. The
// rate is stored for the other kinds too.
model::EndCondition endOf(const py::handle& value) {
    const auto [kind, rate] = value.cast<std::pair<std::string, double>>();
    model::EndCondition end;
    end.kind = kind == "open"   ? model::EndKind::Open
               : kind == "rate" ? model::EndKind::Rate
                                : model::EndKind::Closed;
    end.rate = rate;
    return end;
}

// A table given as a file ({"file": (name, bytes)}) is read with lido-run's reader; as values,
// one tuple a row.
std::vector<model::Structure> structuresOf(const py::dict& values) {
    // A file takes precedence, and the rows are then not looked at. The key has to be present even
    // without a file, holding None, because indexing a py::dict with a missing key raises
    // KeyError.
    if (const py::object file = values["structures_file"]; !file.is_none()) {
        const auto [name, bytes] = file.cast<std::pair<std::string, std::string>>();
        return input::readStructures(bytes, name);
    }
    std::vector<model::Structure> structures;
    for (const py::handle row : values["structures"]) {
        // The fields are taken by position, so the order here must match the tuples built in
        // Python: kind, face, bypass, length, permeability, where. Bypass and length may be None;
        // None in a numeric field such as permeability fails in its cast.
        const auto t = row.cast<py::tuple>();
        model::Structure s;
        s.kind = t[0].cast<std::string>() == "jetty" ? model::StructureKind::Jetty
                                                     : model::StructureKind::Groyne;
        s.face = t[1].cast<std::int32_t>();
        s.bypass = optionalOf<double>(t[2]);
        s.length = optionalOf<double>(t[3]);
        s.permeability = t[4].cast<double>();
        s.where = t[5].cast<std::string>();
        structures.push_back(std::move(s));
    }
    return structures;
}

std::vector<model::Source> sourcesOf(const py::dict& values) {
    if (const py::object file = values["sources_file"]; !file.is_none()) {
        const auto [name, bytes] = file.cast<std::pair<std::string, std::string>>();
        return input::readSources(bytes, name);
    }
    std::vector<model::Source> sources;
    for (const py::handle row : values["sources"]) {
        // Again by position: name, first, last, rate, start, end, where. All seven are required,
        // and a shorter tuple raises an IndexError.
        const auto t = row.cast<py::tuple>();
        model::Source s;
        s.name = t[0].cast<std::string>();
        s.first = t[1].cast<std::int32_t>();
        s.last = t[2].cast<std::int32_t>();
        s.rate = t[3].cast<double>();
        s.start = t[4].cast<double>();
        s.end = t[5].cast<double>();
        s.where = t[6].cast<std::string>();
        sources.push_back(std::move(s));
    }
    return sources;
}

}  // namespace

void raiseOptionError(const model::OptionError& error) {
    std::string option = error.option();
    std::replace(option.begin(), option.end(), '-', '_');
    // The class is looked up at the time of the error and called with the option and the message,
    // so its constructor must take those two. These are Python calls, so a caller that released
    // the GIL must hold it again before coming here.
    const py::object type = py::module_::import("lido._scheme").attr("SchemeOptionError");
    const py::object instance = type(option, std::string(error.what()));
    PyErr_SetObject(type.ptr(), instance.ptr());
    // error_already_set takes over the Python error set just above, which is why the two
    // statements must stay in this order; pybind11 restores it when the exception leaves the bound
    // function.
    throw py::error_already_set();
}

model::SchemeOptions schemeOptions(const py::handle& values) {
    model::SchemeOptions scheme;
    if (values.is_none()) {
        return scheme;
    }
    const auto d = values.cast<py::dict>();
    scheme.kind = model::SchemeKind::FaceCentred;
    // A reference into scheme, so the assignments below fill the value that is returned.
    model::FaceCentredOptions& o = scheme.faceCentred;
    o.first = d["first"].cast<std::int32_t>();
    o.last = d["last"].cast<std::int32_t>();
    o.low = endOf(d["low_end"]);
    o.high = endOf(d["high_end"]);
    model::TransportLaw& law = o.law;
    law.kind = d["law"].cast<std::string>() == "cerc" ? model::LawKind::Cerc : model::LawKind::Lido;
    law.coefficient = d["coefficient"].cast<double>();
    law.breakerIndex = d["breaker_index"].cast<double>();
    law.waterDensity = d["water_density"].cast<double>();
    law.sandDensity = d["sand_density"].cast<double>();
    law.porosity = d["porosity"].cast<double>();
    law.gravity = d["gravity"].cast<double>();
    o.profileShape = d["profile_shape"].cast<double>();
    // The readers and checkOptions report a wrong value as model::OptionError, which is turned
    // into the Python exception here. The tables are filled first so that checkOptions sees them.
    // raiseOptionError does not return, so the scheme handed back has passed the check.
    try {
        o.structures = structuresOf(d);
        o.sources = sourcesOf(d);
        model::checkOptions(o);
    } catch (const model::OptionError& error) {
        raiseOptionError(error);
    }
    return scheme;
}

}  // namespace lido::scenario
