/*
 * Takes command-line words through a whole study: options are parsed, the study file is loaded,
 * free parameters are calibrated if asked, the engine runs, and the outputs are written with a
 * summary on `out`. The steps depend on each other: a scheme switch must change the config before
 * the Study takes it over, and the calibration's optimum replaces the defaults that the run would
 * otherwise use. Usage mistakes return before anything is loaded, and exceptions from the study's
 * steps become exit statuses with one message on `err`.
 */
#include "study/app.h"

#include <chrono>
#include <new>
#include <optional>

#include "runtime/exit_status.h"
#include "study/error.h"
#include "study/outputs.h"
#include "study/study.h"

namespace lido::study {

namespace {

constexpr const char* kUsage =
    "usage: lido-study [--calibrate] [--scheme NAME] [--output FOLDER] STUDY.yaml\n"
    "  runs the study over its calendar and writes its dated outputs; with --calibrate, first\n"
    "  searches its free parameters on the calibration window and runs with the optimum.\n";

}  // namespace

int runApp(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    bool calibrate = false;
    std::optional<std::string> scheme, output, file;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        if (a == "--calibrate") {
            calibrate = true;
        } else if (a == "--scheme" || a == "--output") {
            // The next word is the value whatever it looks like, so one beginning with a dash is
            // taken too; an empty word counts as missing.
            if (k + 1 >= arguments.size() || arguments[k + 1].empty()) {
                err << "lido-study: " << a << " needs a value\n" << kUsage;
                return kExitUsage;
            }
            (a == "--scheme" ? scheme : output) = arguments[++k];
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return kExitSuccess;
        } else if (!a.empty() && a[0] == '-') {
            err << "lido-study: unknown option " << quoted(a) << "\n" << kUsage;
            return kExitUsage;
        } else if (file) {
            err << "lido-study: one study file only\n" << kUsage;
            return kExitUsage;
        } else {
            file = a;
        }
    }
    if (!file) {
        err << kUsage;
        return kExitUsage;
    }
    try {
        StudyConfig config = loadStudyFile(*file);
        if (scheme) {
            switchScheme(config, *scheme);
        }
        // Must be worked out before the config is moved into the Study below. A folder from the
        // command line is used as given; a relative one from the study is joined to the study
        // file's own folder, so "out" in /data/s.yaml gives /data/out.
        const std::string folder = output ? *output
                                          : (config.outputFolder.starts_with('/')
                                                 ? config.outputFolder
                                                 : config.folder + "/" + config.outputFolder);
        const Study study(std::move(config));
        std::optional<Calibration> calibration;
        Parameters parameters = study.defaults();
        if (calibrate) {
            // A notice and no refusal: the calibration below goes ahead.
            if (study.config().executor == "dask") {
                err << "lido-study: calibration.executor is dask: lido-study runs the scenarios "
                       "on threads (the same search and optimum); lido.Study.calibrate() sends "
                       "them to Dask\n";
            }
            calibration = study.calibrate();
            parameters = calibration->best;
            out << "calibration: " << calibration->evaluated.size() << " scenarios in "
                << calibration->seconds << " s on " << calibration->threads
                << " threads; best coefficient " << parameters.coefficient << ", angle offset "
                << parameters.angleOffset << " deg";
            // The coefficient and the angle offset are printed above whether free or not, so they
            // are skipped here.
            for (const std::size_t id : calibration->free) {
                if (id != kCoefficient && id != kAngleOffset) {
                    out << ", " << parameterName(id) << " " << parameters.get(id) << " "
                        << parameterUnit(id);
                }
            }
            out << ", loss " << calibration->bestLoss << "\n";
        }
        const RunResult result = study.run(parameters);
        std::optional<Score> score;
        if (study.config().observations) {
            score = study.score(result);
            out << "skill over " << score->times.size() << " observation dates: loss "
                << score->mean.loss << ", RMSE " << score->mean.rmse << " m, r " << score->mean.r
                << "\n";
        }
        const auto files = makeOutputs(study, result, score, calibration);
        writeOutputs(folder, files);
        // The first time is the starting state, so 11 times are reported as 10 records. The
        // subtraction is unsigned and needs at least one time.
        out << "run: " << study.engine().name() << " scheme, " << result.times.size() - 1
            << " records from " << formatTime(result.times.front()) << " to "
            << formatTime(result.times.back()) << " in " << result.seconds << " s; " << files.size()
            << " files in " << folder << "\n";
        return kExitSuccess;
    } catch (const StudyError& e) {
        err << "lido-study: error: " << e.what() << "\n";
        return kExitProblem;
    } catch (const EngineError& e) {
        err << "lido-study: error: " << e.what() << "\n";
        return kExitLidoFails;
    } catch (const std::bad_alloc&) {
        // A study too large for the memory the system gives (a long calendar on a fine grid).
        err << "lido-study: error: " << quoted(*file)
            << ": the study needs more memory than the system gives\n";
        return kExitProblem;
    } catch (const std::exception& e) {
        // std::bad_alloc derives from std::exception, so its handler must stay above this one to
        // keep its own message and status.
        err << "lido-study: internal error: " << e.what() << "\n";
        return kExitInternal;
    }
}

}  // namespace lido::study
