// lido._core's check: lido-check's dry run of a session on a folder in memory or a real one,
// its report as lido-check's JSON, which the package (lido/_check.py) turns into objects.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "check/check.h"
#include "python/scenario.h"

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

std::string reportOf(check::CheckedFolder& folder, const std::string& answers,
                     std::vector<check::Acceptance> accepted, const std::string& name) {
    check::Report report = check::check(folder, answers, {}, name, "answers");
    check::accept(report, std::move(accepted));
    return check::jsonReport(report);
}

std::string checkMemory(const std::map<std::string, std::string>& files, const std::string& base,
                        std::int32_t years, std::int32_t fileCount, const Accepted& accepted) {
    const std::string answers = answerText({base, years, fileCount});
    std::vector<check::Acceptance> list = acceptances(accepted);
    py::gil_scoped_release release;
    const io::MemoryFolder folder(files);
    const auto checked = check::memoryFolder(folder);
    return reportOf(*checked, answers, std::move(list), ".");
}

// The report, or the errno of a folder that cannot be checked.
std::pair<std::string, int> checkFolder(const std::string& path, const std::string& base,
                                        std::int32_t years, std::int32_t fileCount,
                                        const Accepted& accepted) {
    const std::string answers = answerText({base, years, fileCount});
    std::vector<check::Acceptance> list = acceptances(accepted);
    py::gil_scoped_release release;
    try {
        const auto checked = check::realFolder(path);
        return {reportOf(*checked, answers, std::move(list), path), 0};
    } catch (const std::system_error& error) {
        return {std::string(), error.code().value()};
    }
}

}  // namespace

void bindCheck(py::module_& m) {
    m.def("check_memory", &checkMemory, py::arg("files"), py::arg("base"), py::arg("years"),
          py::arg("file_count"), py::arg("accept"),
          "lido-check's JSON report of a session on a folder in memory.");
    m.def("check_folder", &checkFolder, py::arg("path"), py::arg("base"), py::arg("years"),
          py::arg("file_count"), py::arg("accept"),
          "lido-check's JSON report of a session on a real folder, which does not change; or "
          "the errno of a folder that cannot be checked.");
}

}  // namespace lido::scenario
