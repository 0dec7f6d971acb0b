/*
 * Loads a session's runs into an Evolution and gives them their model times. loadEvolution settles
 * which session was stated, has readSession sort its scripts into drawn and left out, warns about
 * gaps and leftovers, and attaches the scheme's description when one fits. loadWaveFiles comes
 * afterwards on the same Evolution, because it works out the number of wave files from the runs;
 * it sets the elapsed times from those files or the description and returns the line the report
 * prints. Having no run to draw throws, while doubtful scripts, descriptions and wave files lead
 * to warnings.
 */
#include "load.h"

#include <algorithm>

#include "driver/driver.h"
#include "plot/analysis.h"
#include "plot/climate.h"
#include "plot/scheme.h"
#include "plot/scripts.h"
#include "runtime/text.h"

namespace lido::plot {

namespace fs = std::filesystem;

namespace {

using lido::text::plural;

std::string count(std::size_t n, const char* one, const char* many) {
    return plural(static_cast<long long>(n), one, many);
}

// Names for a warning: all of them, or the first few and how many more.
std::string nameList(const std::vector<std::string>& names) {
    // With 11 names the first 8 are listed and then " and 3 more"; exactly 8 are listed in full.
    constexpr std::size_t kNamed = 8;
    std::string text;
    for (std::size_t k = 0; k < names.size() && k < kNamed; ++k) {
        text += (k == 0 ? "" : ", ") + names[k];
    }
    if (names.size() > kNamed) {
        text += " and " + std::to_string(names.size() - kNamed) + " more";
    }
    return text;
}

// Cut leaves the switch for the return below it, the one case whose text needs a number from the
// trace.
std::string describe(const UnfinishedScript& trace) {
    switch (trace.kind) {
        case UnfinishedScript::Kind::Empty:
            return "the script is empty";
        case UnfinishedScript::Kind::HeaderOnly:
            return "the script holds only its header";
        case UnfinishedScript::Kind::Cut:
            break;
    }
    return "the script ends after " + count(trace.vertices, "vertex line", "vertex lines") +
           ", before the empty line that closes its polyline";
}

std::string runText(int year, int file) {
    return "year " + std::to_string(year) + ", file " + std::to_string(file);
}

// The session the answers or --runs name, when one does.
void readStated(const Options& options, Loaded& loaded) {
    // --answers is looked at first and wins over --runs. With neither, nothing is stated and
    // readSession has to judge the session from the scripts.
    if (options.answers) {
        const std::string shown = options.answers->string();
        // Opened on the current directory, as the path of --answers does not depend on the
        // scripts' folder.
        io::RealFolder here;
        const Answers answers = parseAnswers(readFile(here, shown, shown), shown);
        // The command line's base goes through fittedBase and trimmedBase before it is compared
        // with the one in the answers; the message quotes it as it was given.
        const std::string base(driver::trimmedBase(driver::fittedBase(options.base)));
        if (answers.base != base) {
            throw InputError(
                shown, 0,
                "the answers name the base \"" + answers.base + "\", not \"" + options.base + "\"");
        }
        // A session of 0 years or 0 files has no run, so it is refused here with its own message
        // before any script is looked for.
        if (answers.shape.years < 1 || answers.shape.files < 1) {
            throw InputError(shown, 0,
                             "the session has " + std::to_string(answers.shape.years) +
                                 " years of " + std::to_string(answers.shape.files) +
                                 " files: lido wrote no script");
        }
        loaded.stated = answers.shape;
        loaded.statedBy = shown;
    } else if (options.runs) {
        loaded.stated = options.runs;
        loaded.statedBy = "--runs " + std::to_string(options.runs->years) + " " +
                          std::to_string(options.runs->files);
    }
}

// The folder's scripts as messages name them.
std::vector<std::string> shownNames(const Options& options, const SessionFiles& files) {
    // Keeps the order of listing.scripts: the selection holds indices that are used on both lists.
    std::vector<std::string> names;
    for (const ScriptFile& script : files.listing.scripts) {
        names.push_back((options.folder / script.name).string());
    }
    return names;
}

[[noreturn]] void failNothingDrawn(const Options& options, const Loaded& loaded,
                                   const SessionFiles& files,
                                   const std::vector<std::string>& names) {
    const SessionSelection& selection = files.selection;
    // Tried first, since an unfinished first run explains why nothing is left to draw. stopTrace
    // must be set whenever stop is, here and in warnLeftOut.
    if (selection.stop) {
        throw InputError(names[*selection.stop], 0,
                         describe(*files.stopTrace) +
                             ": the session's first run did not finish; there is no finished "
                             "run to draw");
    }
    const fs::path pattern = options.folder / (options.base + "_YYY_FFF.scr");
    // With no stop, either the listing is empty or its scripts lie outside the session, and the
    // two cases get different messages.
    if (files.listing.scripts.empty()) {
        throw InputError(pattern.string(), 0, "no drawing script of this name");
    }
    throw InputError(
        pattern.string(), 0,
        loaded.stated ? "no drawing script of the session (" + loaded.statedBy +
                            "): " + count(selection.outside.size(), "script lies", "scripts lie") +
                            " outside it"
                      : "no drawing script of a run (lido numbers years and files from 1)");
}

// A warning for each kind of script left out, and for the runs that have none.
void warnLeftOut(const Loaded& loaded, const SessionFiles& files,
                 const std::vector<std::string>& names, std::ostream& err) {
    const SessionSelection& selection = files.selection;
    auto namesOf = [&](const std::vector<std::size_t>& indices) {
        std::vector<std::string> list;
        list.reserve(indices.size());
        for (std::size_t i : indices) {
            list.push_back(names[i]);
        }
        return list;
    };
    // The wording depends on whether a session was stated, as only then may loaded.stated be
    // dereferenced for its years and files.
    if (!selection.outside.empty()) {
        err << "lido-plot: warning: "
            << count(selection.outside.size(), "script lies", "scripts lie")
            << (loaded.stated
                    ? " outside the session of " +
                          count(static_cast<std::size_t>(loaded.stated->years), "year", "years") +
                          " of " +
                          count(static_cast<std::size_t>(loaded.stated->files), "file", "files") +
                          " (" + loaded.statedBy + ")"
                    : " outside any session (lido numbers years and files from 1)")
            << "; left out: " << nameList(namesOf(selection.outside)) << "\n";
    }
    if (selection.stop) {
        err << "lido-plot: warning: " << names[*selection.stop] << ": "
            << describe(*files.stopTrace)
            << ": the run did not finish (lido was interrupted, or stopped with an error); left "
               "out\n";
    }
    // Relies on stop being set whenever afterStop has entries, since the message names the script
    // where the session stopped.
    if (!selection.afterStop.empty()) {
        err << "lido-plot: warning: "
            << count(selection.afterStop.size(), "script comes", "scripts come")
            << " after the unfinished run " << names[*selection.stop]
            << ", where lido stopped, so they are left from an earlier session; left out: "
            << nameList(namesOf(selection.afterStop)) << "\n";
    }
}

// Warnings about the runs of the session that have no script, and those that may be stale.
void warnGaps(const Loaded& loaded, const SessionFiles& files,
              const std::vector<std::string>& names, std::ostream& err) {
    const SessionSelection& selection = files.selection;
    if (!selection.missing.empty()) {
        std::vector<std::string> missing;
        for (const SessionScript& run : selection.missing) {
            missing.push_back(runText(run.year, run.file));
        }
        err << "lido-plot: warning: "
            << count(missing.size(), "run of the session has", "runs of the session have")
            << " no script, though lido writes every run's script before the next run's: "
            << nameList(missing) << "\n";
    }
    // Unlike the missing runs above, these form one tail of the session, so naming the first of
    // them is enough.
    if (selection.notReached) {
        err << "lido-plot: warning: the runs of the session (" << loaded.statedBy << ") from "
            << runText(selection.notReached->year, selection.notReached->file)
            << " on have no script: lido stopped before them (a missing or refused wave-climate "
               "file?)\n";
    }
    if (!selection.suspect.empty()) {
        // The last suspect supplies the year for the message. With 12 files in the years before
        // and 5 suspects in year 3, it says that year 3 has 5 scripts of the 12 files. The
        // suspects are named but not removed.
        const ScriptFile& last = files.listing.scripts[selection.suspect.back()];
        std::vector<std::string> suspect;
        for (std::size_t i : selection.suspect) {
            suspect.push_back(names[i]);
        }
        err << "lido-plot: warning: year " << last.year << " has "
            << count(selection.suspect.size(), "script", "scripts") << " of the "
            << selection.filesPerYear
            << " files of the years before it, and no run stopped there: " << nameList(suspect)
            << " may be left from an earlier, longer session (--runs YEARS FILES or --answers "
               "FILE name the session's runs); drawn\n";
    }
}

// The face-centred session's description, when the folder holds one that matches the scripts.
void takeScheme(const Options& options, io::Folder& folder, const SessionFiles& files,
                Evolution& evolution, std::ostream& err) {
    // The description is checked against the drawn scripts, not the whole listing, and against the
    // coast's point count, so the coast must already be in the evolution.
    std::vector<ScriptFile> drawn;
    for (std::size_t i : files.selection.drawn) {
        drawn.push_back(files.listing.scripts[i]);
    }
    SchemeRead read =
        readSchemeDescription(folder, options.base, drawn, evolution.coast.shore.size());
    if (!read.ignored.empty()) {
        err << "lido-plot: warning: " << (options.folder / read.name).string() << ": "
            << read.ignored
            << "; it is left out, and the runs are drawn without it (as lido's own scheme)\n";
    }
    // The scheme stays empty on this path, and that is what later code tests to choose the classic
    // budget.
    if (!read.description) {
        return;
    }
    // Runs are matched by year and file number. One that the description does not mention keeps no
    // facts, and timesFromScheme then declines to use the description.
    for (DrawnRun& run : evolution.runs) {
        for (const output::SchemeRun& described : read.description->runs) {
            if (described.year == run.year && described.file == run.file) {
                run.schemeFacts = described.facts;
            }
        }
    }
    // Must come before the move on the next line, which takes the description's content away.
    evolution.description = schemeLine(*read.description);
    evolution.scheme = std::move(read.description);
}

}  // namespace

Loaded loadEvolution(const Options& options, io::Folder& folder, std::ostream& err) {
    Loaded loaded;
    readStated(options, loaded);
    SessionFiles files = readSession(folder, options.base, loaded.stated, options.folder);
    for (const std::string& name : files.listing.unnumbered) {
        err << "lido-plot: warning: " << (options.folder / name).string()
            << ": the year or file number is above 999 (written \"***\"), so the run cannot "
               "be put in order; left out\n";
    }
    const std::vector<std::string> names = shownNames(options, files);
    // failNothingDrawn does not return, so from here on there is at least one run, and front() and
    // back() are valid here and in the caller.
    if (files.drawn.empty()) {
        failNothingDrawn(options, loaded, files, names);
    }
    warnLeftOut(loaded, files, names, err);
    warnGaps(loaded, files, names, err);

    Evolution& evolution = loaded.evolution;
    evolution.base = options.base;
    // The coast and the runs are moved out of files, while its listing and selection stay as they
    // are for takeScheme below.
    evolution.coast = std::move(files.coast);
    evolution.runs = std::move(files.drawn);
    evolution.filesPerYear = files.selection.filesPerYear;
    // The first run's distances serve as the evolution's. The loop below compares the runs with
    // them; a difference leads to a warning, and the run stays.
    evolution.distance = evolution.runs.front().vertices.distance;
    takeScheme(options, folder, files, evolution, err);
    for (const DrawnRun& run : evolution.runs) {
        if (run.vertices.distance != evolution.distance) {
            err << "lido-plot: warning: " << run.fileName
                << ": its alongshore distances differ from those of "
                << evolution.runs.front().fileName
                << " (another grid spacing?); the CSV's distance column and the limit and "
                   "initial lines use the first run's\n";
        }
    }
    return loaded;
}

namespace {

// The face-centred session's model times, from its description: each run's start and duration.
bool timesFromScheme(Evolution& evolution) {
    // All or nothing: if one run lacks facts, no elapsed time is touched and the caller keeps to
    // another source.
    if (!evolution.scheme ||
        !std::all_of(evolution.runs.begin(), evolution.runs.end(),
                     [](const DrawnRun& run) { return run.schemeFacts.has_value(); })) {
        return false;
    }
    for (DrawnRun& run : evolution.runs) {
        // The elapsed time is that at the run's end: a start of 3600 and a duration of 1800 give
        // 5400.
        run.elapsed = run.schemeFacts->startTime + run.schemeFacts->duration;
    }
    return true;
}

}  // namespace

std::string loadWaveFiles(Evolution& evolution, const Options& options, io::Folder& folder,
                          std::ostream& err) {
    // A reference into the runs, so last.elapsed further down reads the time assigned in the
    // meantime.
    const DrawnRun& last = evolution.runs.back();
    // The highest file number among the drawn runs gives the number of wave files to read.
    int count = 0;
    for (const DrawnRun& run : evolution.runs) {
        count = std::max(count, run.file);
    }
    // A run of a later year comes after whole years. If the drawn runs are files 1 to 3 of year 2
    // and a year has 12 files, the count is 12 and not 3, so the files of year 1 are covered too.
    if (last.year > 1) {
        count = std::max(count, evolution.filesPerYear);
    }
    const bool any = anyWaveFile(folder, options.base, count);
    const std::string first = (options.folder / waveFileName(options.base, 1)).string();
    // With no wave file there, the description alone can give the times. timesFromScheme is called
    // for its effect as well as its answer: the elapsed times are set when this branch is entered.
    if (!any && timesFromScheme(evolution)) {
        const TimeScale scale = evolutionTimeScale(evolution, options.picture.timeUnit);
        const double total = last.elapsed.value_or(0);
        return "model times: " + formatTime(total, scale) +
               " in all, from the scheme's "
               "description (the wave-climate files are not there)";
    }
    if (!any) {
        if (options.picture.startDate) {
            err << "lido-plot: warning: --start-date: the runs have no model times without the "
                   "wave-climate files, so no dates either\n";
        }
        return "model times: not known without the wave-climate files (" + first +
               "...): the runs keep their year and file names, and there is no sand budget";
    }
    try {
        // If this throws, the assignment does not happen and waveFiles stays empty, which makes
        // draw skip the classic sand budget.
        evolution.waveFiles = readWaveFiles(folder, options.base, count);
    } catch (const WaveFileError& error) {
        err << "lido-plot: warning: " << (options.folder / error.name()).string() << ": "
            << error.reason()
            << "; the runs keep their year and file names, and there is no sand budget\n";
        return "model times: not known (a wave-climate file cannot be read)";
    }
    assignElapsedTimes(evolution);
    // Must follow assignElapsedTimes: a complete description replaces the times from the wave
    // files, and an incomplete one leaves them. Either way the runs have been dealt with, so the
    // result is not looked at.
    timesFromScheme(evolution);
    // The scale is worked out from the evolution, so the elapsed times have to be in place first.
    const TimeScale scale = evolutionTimeScale(evolution, options.picture.timeUnit);
    const double total = last.elapsed.value_or(0);
    const std::optional<Calendar> calendar = calendarOf(options.picture);
    // Put together from optional parts: the unit if one is set, the first and last dates with a
    // calendar, and the last file's name when more than one was read.
    return "model times: " + formatTime(total, scale) + " in all (" + formatTimeValue(total) +
           (options.picture.timeUnit.empty() ? "" : " " + options.picture.timeUnit) +
           (calendar ? ", " + formatDateTime(calendar->start) + " to " +
                           formatDateTime(calendar->at(total))
                     : std::string()) +
           "), read from " + first +
           (count > 1 ? " to " + (options.folder / waveFileName(options.base, count)).string()
                      : std::string());
}

}  // namespace lido::plot
