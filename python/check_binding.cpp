// lido._core's check: lido-check's dry run of a session on a folder in memory or a real one,
// its report as lido-check's JSON, which the package (lido/_check.py) turns into objects.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "check/check.h"
#include "input/scheme_files.h"
#include "input/scheme_options.h"
#include "python/scenario.h"

namespace py = pybind11;

namespace lido::scenario {

namespace {

using Accepted = std::vector<std::pair<std::vector<std::string>, std::string>>;

// Turns the (kinds, reason) pairs from Python into acceptances, one per pair and in the same
// order: ([k1, k2], "r") stays a single acceptance for both kinds. The first bad entry ends the
// conversion with a ValueError, so no check starts on a list that is partly wrong.
std::vector<check::Acceptance> acceptances(const Accepted& accepted) {
    std::vector<check::Acceptance> list;
    for (const auto& [kinds, reason] : accepted) {
        for (const std::string& kind : kinds) {
            // The null test has to come before the error flag is read, since an unknown name has
            // no info. The message shows the name through repr, which keeps blanks and control
            // characters in it visible and needs the GIL.
            const check::KindInfo* info = check::kindInfo(kind);
            if (info == nullptr) {
                throw py::value_error("no kind of finding is called " +
                                      py::repr(py::str(kind)).cast<std::string>());
            }
            // One such kind rejects the whole call, even when it stands beside kinds that may be
            // accepted.
            if (info->error) {
                throw py::value_error(kind + " can be an error, which no reason makes harmless");
            }
        }
        // Tested after the kinds, so a pair with both an unknown kind and an empty reason is
        // reported for its kind.
        if (reason.empty()) {
            throw py::value_error("an accepted kind needs its reason");
        }
        list.push_back({kinds, reason});
    }
    return list;
}

// The scheme as the package hands it over: lido-run's options as (name, value) pairs, the
// structures and sources tables as (name, bytes), or a <base>_scheme.json's (name, bytes).
struct SchemeArguments {
    // Handed to takeSchemeOption in this order; a vector, unlike a map, keeps a name given twice
    // as two entries.
    std::vector<std::pair<std::string, std::string>> options;
    // Keyed by "structures" or "sources". The py::bytes refer to Python objects, so copying or
    // destroying this struct needs the GIL.
    std::map<std::string, std::pair<std::string, py::bytes>> tables;
    // When set, schemeChoice uses it alone and reads neither the options nor the tables.
    std::optional<std::pair<std::string, py::bytes>> description;
};

// The scheme the dry run takes, its options checked as lido-run checks them: a wrong one is a
// ValueError naming the option ("--low-end: unknown end condition ...").
check::SchemeChoice schemeChoice(const SchemeArguments& given) {
    try {
        if (given.description) {
            return check::schemeFromDescription(given.description->second.cast<std::string>(),
                                                given.description->first);
        }
        input::SchemeArguments arguments;
        for (const auto& [name, value] : given.options) {
            input::takeSchemeOption(name, value, arguments);
        }
        // The options are finished before the tables are read, because the loop below compares the
        // resulting kind of scheme with each table.
        input::finishSchemeOptions(arguments);
        // A reference, so the tables read below land in arguments.options, from which the returned
        // choice is made.
        model::FaceCentredOptions& o = arguments.options.faceCentred;
        for (const auto& [kind, table] : given.tables) {
            const std::string bytes = table.second.cast<std::string>();
            if (kind == "structures") {
                o.structures = input::readStructures(bytes, table.first);
            } else if (kind == "sources") {
                o.sources = input::readSources(bytes, table.first);
            } else {
                // An unknown table is reported as unknown under either scheme. A known one is
                // parsed first and then refused below if the scheme is not the face-centred one,
                // so a malformed table is reported for its contents before its presence.
                throw py::value_error("no table of the scheme is called " + kind);
            }
            if (arguments.options.kind != model::SchemeKind::FaceCentred) {
                throw py::value_error(kind + " is a table of the face-centred scheme");
            }
        }
        // Runs once the tables are in place, so that the structures and sources are checked
        // together with the options.
        model::checkOptions(o);
        return check::SchemeChoice{.options = arguments.options};
    } catch (const model::OptionError& error) {
        throw py::value_error("--" + error.option() + ": " + error.what());
    } catch (const output::SchemeFileError& error) {
        throw py::value_error(given.description->first + ": " + error.what());
    }
}

// The acceptances are applied between the check and the JSON, so the text shows the report with
// them in effect. No Python object is handled here, which lets both callers run it without the
// GIL.
std::string reportOf(check::CheckedFolder& folder, const std::string& answers,
                     std::vector<check::Acceptance> accepted, const std::string& name,
                     check::SchemeChoice scheme) {
    check::Report report = check::check(folder, answers, {}, name, "answers", std::move(scheme));
    check::accept(report, std::move(accepted));
    return check::jsonReport(report);
}

std::string checkMemory(const std::map<std::string, std::string>& files, const std::string& base,
                        std::int32_t years, std::int32_t fileCount, const Accepted& accepted,
                        const SchemeArguments& scheme) {
    // A base name that lido could not read back ends the call here with std::invalid_argument,
    // which pybind11 raises as a ValueError.
    const std::string answers = answerText({base, years, fileCount});
    std::vector<check::Acceptance> list = acceptances(accepted);
    check::SchemeChoice choice = schemeChoice(scheme);
    // The arguments are C++ values by now, so other Python threads can run during the check. The
    // folder objects are declared after the release and are therefore destroyed before the GIL is
    // taken back; nothing from here to the return may touch a Python object.
    py::gil_scoped_release release;
    const io::MemoryFolder folder(files);
    const auto checked = check::memoryFolder(folder);
    return reportOf(*checked, answers, std::move(list), ".", std::move(choice));
}

// The report, or the errno of a folder that cannot be checked.
std::pair<std::string, int> checkFolder(const std::string& path, const std::string& base,
                                        std::int32_t years, std::int32_t fileCount,
                                        const Accepted& accepted, const SchemeArguments& scheme) {
    // These conversions stay outside the try: a wrong argument reaches Python as an exception, and
    // only a system_error from opening or checking the folder becomes an errno.
    const std::string answers = answerText({base, years, fileCount});
    std::vector<check::Acceptance> list = acceptances(accepted);
    check::SchemeChoice choice = schemeChoice(scheme);
    py::gil_scoped_release release;
    try {
        const auto checked = check::realFolder(path);
        return {reportOf(*checked, answers, std::move(list), path, std::move(choice)), 0};
    } catch (const std::system_error& error) {
        // The empty text goes with a nonzero code: a system_error carrying ENOENT, 2 on Linux,
        // gives ("", 2), where a finished check gives (report, 0).
        return {std::string(), error.code().value()};
    }
}

// A missing key leaves its member empty, so the default empty dict gives no options, tables or
// description. A value of the wrong shape fails in its cast, before the check starts.
SchemeArguments schemeArguments(const py::dict& scheme) {
    SchemeArguments arguments;
    if (scheme.contains("options")) {
        arguments.options =
            scheme["options"].cast<std::vector<std::pair<std::string, std::string>>>();
    }
    if (scheme.contains("tables")) {
        arguments.tables =
            scheme["tables"].cast<std::map<std::string, std::pair<std::string, py::bytes>>>();
    }
    if (scheme.contains("description")) {
        arguments.description = scheme["description"].cast<std::pair<std::string, py::bytes>>();
    }
    return arguments;
}

}  // namespace

void bindCheck(py::module_& m) {
    // pybind11 copies the files and the accepted kinds into C++ containers before the lambda runs,
    // which is why the check can use them without the GIL.
    m.def(
        "check_memory",
        [](const std::map<std::string, std::string>& files, const std::string& base,
           std::int32_t years, std::int32_t fileCount, const Accepted& accepted,
           const py::dict& scheme) {
            // The temporary SchemeArguments lives until the call has returned, so its py::bytes
            // are let go after checkMemory has taken the GIL back.
            return checkMemory(files, base, years, fileCount, accepted, schemeArguments(scheme));
        },
        py::arg("files"), py::arg("base"), py::arg("years"), py::arg("file_count"),
        py::arg("accept"), py::arg("scheme") = py::dict(),
        "lido-check's JSON report of a session on a folder in memory, on the scheme given: "
        "{'options': [(name, value), ...], 'tables': {'structures': (name, bytes), ...}} as "
        "lido-run takes them, or {'description': (name, bytes)} of a <base>_scheme.json.");
    // Python receives a (report, errno) tuple and no exception for a folder that cannot be
    // checked, so the caller must look at the number before parsing the text.
    m.def(
        "check_folder",
        [](const std::string& path, const std::string& base, std::int32_t years,
           std::int32_t fileCount, const Accepted& accepted, const py::dict& scheme) {
            return checkFolder(path, base, years, fileCount, accepted, schemeArguments(scheme));
        },
        py::arg("path"), py::arg("base"), py::arg("years"), py::arg("file_count"),
        py::arg("accept"), py::arg("scheme") = py::dict(),
        "lido-check's JSON report of a session on a real folder, which does not change; or "
        "the errno of a folder that cannot be checked. The scheme as check_memory takes it.");
}

}  // namespace lido::scenario
