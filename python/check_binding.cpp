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
#include "python/scenario.h"
#include "scheme_binding.h"

namespace py = pybind11;

namespace lido::scenario {

namespace {

using Accepted = std::vector<std::pair<std::vector<std::string>, std::string>>;

std::vector<check::Acceptance> acceptances(const Accepted& accepted) {
    std::vector<check::Acceptance> list;
    for (const auto& [kinds, reason] : accepted) {
        for (const std::string& kind : kinds) {
            const check::KindInfo* info = check::kindInfo(kind);
            if (info == nullptr) {
                throw py::value_error("no kind of finding is called " +
                                      py::repr(py::str(kind)).cast<std::string>());
            }
            if (info->error) {
                throw py::value_error(kind + " can be an error, which no reason makes harmless");
            }
        }
        if (reason.empty()) {
            throw py::value_error("an accepted kind needs its reason");
        }
        list.push_back({kinds, reason});
    }
    return list;
}

// The scheme the dry run takes: a <base>_scheme.json's (name, bytes), or else the values of
// lido._scheme.scheme_values() (None for the classic scheme), checked as a session's are (a
// wrong one raises lido.SchemeOptionError).
check::SchemeChoice schemeChoice(
    const py::object& values, const std::optional<std::pair<std::string, py::bytes>>& described) {
    if (!described) {
        return check::SchemeChoice{.options = schemeOptions(values)};
    }
    try {
        return check::schemeFromDescription(described->second.cast<std::string>(),
                                            described->first);
    } catch (const output::SchemeFileError& error) {
        throw py::value_error(described->first + ": " + error.what());
    }
}

std::string reportOf(check::CheckedFolder& folder, const std::string& answers,
                     std::vector<check::Acceptance> accepted, const std::string& name,
                     check::SchemeChoice scheme) {
    check::Report report = check::check(folder, answers, {}, name, "answers", std::move(scheme));
    check::accept(report, std::move(accepted));
    return check::jsonReport(report);
}

std::string checkMemory(const std::map<std::string, std::string>& files, const std::string& base,
                        std::int32_t years, std::int32_t fileCount, const Accepted& accepted,
                        check::SchemeChoice choice) {
    const std::string answers = answerText({base, years, fileCount});
    std::vector<check::Acceptance> list = acceptances(accepted);
    py::gil_scoped_release release;
    const io::MemoryFolder folder(files);
    const auto checked = check::memoryFolder(folder);
    return reportOf(*checked, answers, std::move(list), ".", std::move(choice));
}

// The report, or the errno of a folder that cannot be checked.
std::pair<std::string, int> checkFolder(const std::string& path, const std::string& base,
                                        std::int32_t years, std::int32_t fileCount,
                                        const Accepted& accepted, check::SchemeChoice choice) {
    const std::string answers = answerText({base, years, fileCount});
    std::vector<check::Acceptance> list = acceptances(accepted);
    py::gil_scoped_release release;
    try {
        const auto checked = check::realFolder(path);
        return {reportOf(*checked, answers, std::move(list), path, std::move(choice)), 0};
    } catch (const std::system_error& error) {
        return {std::string(), error.code().value()};
    }
}

}  // namespace

void bindCheck(py::module_& m) {
    using Description = std::optional<std::pair<std::string, py::bytes>>;
    m.def(
        "check_memory",
        [](const std::map<std::string, std::string>& files, const std::string& base,
           std::int32_t years, std::int32_t fileCount, const Accepted& accepted,
           const py::object& scheme, const Description& description) {
            return checkMemory(files, base, years, fileCount, accepted,
                               schemeChoice(scheme, description));
        },
        py::arg("files"), py::arg("base"), py::arg("years"), py::arg("file_count"),
        py::arg("accept"), py::arg("scheme") = py::none(), py::arg("description") = py::none(),
        "lido-check's JSON report of a session on a folder in memory, on the scheme given: "
        "lido._scheme.scheme_values()'s values, as the sessions take them, or the (name, bytes) "
        "of a <base>_scheme.json as description.");
    m.def(
        "check_folder",
        [](const std::string& path, const std::string& base, std::int32_t years,
           std::int32_t fileCount, const Accepted& accepted, const py::object& scheme,
           const Description& description) {
            return checkFolder(path, base, years, fileCount, accepted,
                               schemeChoice(scheme, description));
        },
        py::arg("path"), py::arg("base"), py::arg("years"), py::arg("file_count"),
        py::arg("accept"), py::arg("scheme") = py::none(), py::arg("description") = py::none(),
        "lido-check's JSON report of a session on a real folder, which does not change; or "
        "the errno of a folder that cannot be checked. The scheme as check_memory takes it.");
}

}  // namespace lido::scenario
