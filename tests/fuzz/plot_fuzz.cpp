// Fuzz target: lido-plot's readers of a session (costa.inp, the scripts, the answers, the
// wave-climate files, a face-centred session's description) on a folder in memory, and the
// figures drawn from whatever they accept.
//
// Input: the scenario form (scenario_input.h): the answers, then the folder's files. The answers
// are read as lido-plot's --answers reads them; when they are refused the base name is "p" and no
// session is stated.
//
// What must hold: a refusal is an InputError (or a WaveFileError for the wave files), never
// another exception or a crash; a script that reads as unfinished is refused as a finished one;
// every drawn run has one vertex per point and no negative known value; the session's lists of
// scripts are disjoint and within the listing; the figures are valid UTF-8 with no "inf" or "nan".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "plot/analysis.h"
#include "plot/budget.h"
#include "plot/figures.h"
#include "plot/scheme.h"
#include "plot/scripts.h"
#include "plot/session.h"
#include "runtime/text.h"
#include "scenario_input.h"

namespace {

using namespace lido::plot;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "plot fuzz: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition) {
        fail(what);
    }
}

void checkScripts(const lido::fuzz::Scenario& scenario, std::size_t points) {
    for (const lido::fuzz::Section& section : scenario.sections) {
        const bool unfinished = unfinishedScript(section.bytes, points).has_value();
        try {
            const ScriptVertices vertices = parseScript(section.bytes, section.name, points);
            check(!unfinished, "an unfinished script was read as a finished one");
            check(vertices.shore.size() == points && vertices.distance.size() == points,
                  "a script read with another number of vertices");
        } catch (const InputError&) {
        }
    }
}

void checkSelection(const SessionFiles& files) {
    const SessionSelection& selection = files.selection;
    const std::size_t count = files.listing.scripts.size();
    std::set<std::size_t> seen;
    auto take = [&](std::size_t index) {
        check(index < count, "a selected script outside the listing");
        check(seen.insert(index).second, "a script selected twice");
    };
    for (const auto* list : {&selection.drawn, &selection.afterStop, &selection.outside}) {
        std::for_each(list->begin(), list->end(), take);
    }
    if (selection.stop) {
        take(*selection.stop);
    }
    check(files.drawn.size() == selection.drawn.size(), "drawn runs and their scripts differ");
    for (const DrawnRun& run : files.drawn) {
        check(run.vertices.shore.size() == files.coast.shore.size(), "a run of another length");
        for (const auto* values : {&run.vertices.shore, &run.vertices.distance}) {
            for (Hundredths value : *values) {
                check(value == kUnknown || value >= 0, "a negative known value");
            }
        }
    }
}

// The figure is valid UTF-8, and its drawing attributes hold finite numbers only.
void checkFigure(const std::string& svg) {
    check(lido::text::validUtf8(svg) == svg, "a figure that is not valid UTF-8");
    static const std::set<std::string> drawing{"x",         "y",     "x1",     "y1",     "x2",
                                               "y2",        "cx",    "cy",     "r",      "d",
                                               "transform", "width", "height", "viewBox"};
    for (std::size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at + 2)) {
        const std::size_t nameStart = svg.rfind(' ', at) + 1;
        const std::size_t end = svg.find('"', at + 2);
        if (end == std::string::npos) {
            fail("an attribute without its closing quote");
        }
        if (drawing.count(svg.substr(nameStart, at - nameStart)) != 0) {
            const std::string value = svg.substr(at + 2, end - at - 2);
            check(value.find("inf") == std::string::npos && value.find("nan") == std::string::npos,
                  "a drawing attribute with a number that is not finite");
        }
    }
}

// The figures of what was read, as lido-plot draws them.
void draw(SessionFiles& files, lido::io::Folder& folder, const std::string& base) {
    if (files.drawn.empty()) {
        return;
    }
    Evolution evolution;
    evolution.base = base;
    evolution.coast = files.coast;
    evolution.runs = files.drawn;
    evolution.filesPerYear = files.selection.filesPerYear;
    evolution.distance = evolution.runs.front().vertices.distance;
    int count = 0;
    for (const DrawnRun& run : evolution.runs) {
        count = std::max(count, run.file);
    }
    try {
        evolution.waveFiles = readWaveFiles(folder, base, std::min(count, 3));
        assignElapsedTimes(evolution);
    } catch (const WaveFileError&) {
        evolution.waveFiles.clear();
    }
    // A face-centred session's description, when the folder holds one that matches.
    std::vector<ScriptFile> scripts;
    for (std::size_t i : files.selection.drawn) {
        scripts.push_back(files.listing.scripts[i]);
    }
    SchemeRead scheme = readSchemeDescription(folder, base, scripts, evolution.coast.shore.size());
    check(!scheme.description || scheme.ignored.empty(), "a description both used and left out");
    if (scheme.description) {
        for (DrawnRun& run : evolution.runs) {
            for (const lido::output::SchemeRun& described : scheme.description->runs) {
                if (described.year == run.year && described.file == run.file) {
                    run.schemeFacts = described.facts;
                }
            }
        }
        evolution.description = schemeLine(*scheme.description);
        evolution.scheme = std::move(scheme.description);
    }
    try {
        checkFigure(makeSvg(evolution, {}));
        if (evolution.scheme) {
            checkFigure(makeSchemeBudgetSvg(evolution, {}));
        }
        checkFigure(makeTransectSvg(evolution, chooseTransects(evolution), {}));
        if (!evolution.waveFiles.empty()) {
            checkFigure(makeBudgetSvg(evolution, sandBudget(evolution), {}));
        }
    } catch (const OptionError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const lido::fuzz::Scenario scenario = lido::fuzz::parseScenario(input);
    std::string base = "p";
    std::optional<SessionShape> stated;
    try {
        const Answers answers = parseAnswers(scenario.answers, "answers.txt");
        if (!answers.base.empty() && answers.shape.years >= 1 && answers.shape.files >= 1) {
            base = answers.base;
            stated = answers.shape;
        }
    } catch (const InputError&) {
    }
    lido::io::MemoryFolder folder = lido::fuzz::folderOf(scenario);
    for (const std::optional<SessionShape>& shape : {stated, std::optional<SessionShape>{}}) {
        try {
            SessionFiles files = readSession(folder, base, shape, "");
            checkSelection(files);
            checkScripts(scenario, files.coast.shore.size());
            draw(files, folder, base);
        } catch (const InputError&) {
        }
    }
    return 0;
}
