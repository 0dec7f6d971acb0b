// lido._study_core: the study layer for Python (lido.Study in lido/_study.py builds xarray Datasets
// from the plain values returned here). Runs and calibrations release the GIL; a calibration
// given a Python scenario map (a Dask cluster) takes the GIL back only to call it.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

#include "study/error.h"
#include "study/outputs.h"
#include "study/study.h"

namespace py = pybind11;

namespace lido::study {
namespace {

// Copies rows × columns values, stored row after row, into a new C-ordered NumPy array, so the
// array stays valid after the C++ storage is gone. With 3 columns, element (1, 0) comes from
// data[3]. The caller must hold the GIL, and `data` must have at least rows × columns values.
template <typename T>
py::array_t<T> matrix(const T* data, std::size_t rows, std::size_t columns) {
    py::array_t<T> array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    std::copy(data, data + rows * columns, array.mutable_data());
    return array;
}

// The one-dimensional counterpart of matrix: also a copy, and an empty vector gives an array of
// length 0.
template <typename T>
py::array_t<T> vector(const std::vector<T>& values) {
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// Keeps two cases apart: no text gives an empty bound, while text that does not parse is an error
// rather than a missing bound. `what` only names the argument in the message.
std::optional<Time> timeOf(const std::optional<std::string>& text, const char* what) {
    if (!text) {
        return std::nullopt;
    }
    const auto time = parseTime(*text);
    if (!time) {
        throw py::value_error(std::string(what) + ": \"" + *text + "\" is not a date");
    }
    return time;
}

// Serves both the per-transect entries and the mean in score, so the two have the same keys.
py::dict skillDict(const Skill& s) {
    py::dict d;
    d["count"] = s.count;
    d["rmse"] = s.rmse;
    d["bias"] = s.bias;
    d["r"] = s.r;
    d["std_ratio"] = s.stdRatio;
    d["rmse_norm"] = s.rmseNorm;
    d["loss"] = s.loss;
    d["skill"] = s.skill;
    return d;
}

// A study file with the Python face's changes laid over it and, when given, another scheme.
StudyConfig configOf(const std::string& path, const std::string& overrides,
                     const std::optional<std::string>& scheme) {
    // The overrides go in while the file is loaded; switchScheme then changes that finished
    // configuration in place, so it has to come second.
    StudyConfig config = loadStudyFile(path, overrides);
    if (scheme) {
        switchScheme(config, *scheme);
    }
    return config;
}

// Wraps one Study for Python. Methods turn Python arguments into C++ values first, release the GIL
// only around long C++ work, and build Python objects once they hold it again. Code added inside a
// released scope must not touch a py:: object.
class PyStudy {
  public:
    PyStudy(const std::string& path, const std::string& overrides,
            const std::optional<std::string>& scheme)
        : study_(configOf(path, overrides, scheme)) {}

    // The study's parameters with those named in `given` (their study-file names) changed.
    Parameters parameters(const py::dict& given) const {
        // A local copy of the defaults takes the changes, so one call's values do not carry over
        // to the next.
        Parameters p = study_.defaults();
        for (const auto& [key, value] : given) {
            const auto name = key.cast<std::string>();
            std::size_t id = 0;
            while (id < kParameterCount && name != parameterName(id)) {
                ++id;
            }
            // The search ended without a match. This check comes before the one for None, so a
            // misspelt name is refused even when its value is None.
            if (id == kParameterCount) {
                throw py::value_error("no parameter \"" + name + "\"");
            }
            // None leaves the default in place, so a caller can pass on an optional argument
            // without knowing the study's value.
            if (!value.is_none()) {
                p.set(id, value.cast<double>());
            }
        }
        return p;
    }

    py::dict describe() const {
        const Site& site = study_.site();
        py::dict d;
        std::vector<double> distance;
        // Grid points are numbered from 1 to `points` inclusive, so point j lands at index j - 1
        // of the array.
        for (std::size_t j = 1; j <= site.grid.points; ++j) {
            distance.push_back(site.grid.distance(j));
        }
        std::vector<std::string> ids;
        for (const Transect& t : site.transects) {
            ids.push_back(t.id);
        }
        d["distance"] = vector(distance);
        d["transects"] = ids;
        d["dx"] = site.grid.dx;
        d["first"] = site.grid.first;
        d["last"] = site.grid.last;
        d["scheme"] = study_.engine().name();
        d["name"] = study_.config().name;
        const Parameters defaults = study_.defaults();
        py::dict parameters;
        for (std::size_t id = 0; id < kParameterCount; ++id) {
            parameters[parameterName(id)] = defaults.get(id);
        }
        d["parameters"] = parameters;
        d["coefficient"] = defaults.coefficient;
        d["angle_offset"] = defaults.angleOffset;
        d["law"] = model::lawName(study_.law());
        const StudyTerms& terms = study_.config().terms;
        py::list on;
        // The list names just the terms switched on, in this fixed order, and is empty when all
        // three are off.
        if (terms.crossShore) {
            on.append("cross_shore");
        }
        if (terms.seaLevel) {
            on.append("sea_level");
        }
        if (terms.trend) {
            on.append("trend");
        }
        d["terms"] = on;
        d["interval"] = study_.config().waves.interval;
        d["has_observations"] = study_.config().observations.has_value();
        d["executor"] = study_.config().executor;
        d["scheduler"] = study_.config().scheduler;
        d["threads"] = study_.config().threads;
        // These three keys exist only when the study has observations, so a reader must look at
        // has_observations first. The matrix has one row per time and one column per transect.
        if (study_.config().observations) {
            const Observations& o = *study_.config().observations;
            d["observation_times"] = vector(o.times);
            d["observation_transects"] = o.transects;
            d["observations"] = matrix(o.values.data(), o.times.size(), o.transects.size());
        }
        return d;
    }

    // Returns the result in a shared_ptr, the holder RunResult is registered with, so Python owns
    // it and can hand it back to score, budget and write_outputs without copying the trajectory.
    std::shared_ptr<RunResult> run(const py::dict& given) const {
        // Reading the dict needs the GIL, so this must stay ahead of the release.
        const Parameters p = parameters(given);
        auto result = std::make_shared<RunResult>();
        {
            // The inner braces bound the release: the GIL is taken back at the closing brace, also
            // when run throws, so the exception is translated with it held.
            const py::gil_scoped_release release;
            *result = study_.run(p);
        }
        return result;
    }

    // Either bound may be None, and each is parsed on its own. The modelled and observed matrices
    // share one shape, times by transects, so they can be compared element by element.
    py::dict score(const RunResult& result, const std::optional<std::string>& from,
                   const std::optional<std::string>& to) const {
        const Score s = study_.score(result, timeOf(from, "start"), timeOf(to, "end"));
        py::dict d;
        d["times"] = vector(s.times);
        d["transects"] = s.transects;
        d["modelled"] = matrix(s.modelled.data(), s.times.size(), s.transects.size());
        d["observed"] = matrix(s.observed.data(), s.times.size(), s.transects.size());
        py::list per;
        for (const Skill& k : s.perTransect) {
            per.append(skillDict(k));
        }
        d["per_transect"] = per;
        d["mean"] = skillDict(s.mean);
        return d;
    }

    double loss(const py::dict& given) const {
        const Parameters p = parameters(given);
        // Held to the end of the function, which is enough here: the result is a plain double, and
        // pybind11 converts it after the GIL is back.
        const py::gil_scoped_release release;
        return study_.calibrationLoss(p);
    }

    // `map`: None for the threads, or a callable from a list of parameter dicts (every
    // parameter by its name) to their losses.
    py::dict calibrate(const py::object& map) const {
        // Declared outside both branches so that the result outlives the released scopes and is
        // turned into Python objects below with the GIL held.
        Calibration c;
        if (map.is_none()) {
            const py::gil_scoped_release release;
            c = study_.calibrate();
        } else {
            const ScenarioMap scenarioMap = [&](const std::vector<Parameters>& scenarios) {
                // The calibration runs without the GIL, so each call takes it before making Python
                // objects. Being declared first, it is destroyed last, after `dicts` has dropped
                // its references.
                const py::gil_scoped_acquire acquire;
                py::list dicts;
                for (const Parameters& p : scenarios) {
                    py::dict d;
                    // Each dict carries the full parameter set, fixed ones included, so the
                    // callable needs no defaults of its own.
                    for (std::size_t id = 0; id < kParameterCount; ++id) {
                        d[parameterName(id)] = p.get(id);
                    }
                    dicts.append(d);
                }
                auto losses = map(dicts).cast<std::vector<double>>();
                // Losses are matched to scenarios by position, so 9 losses for 10 scenarios cannot
                // be assigned and stop the calibration.
                if (losses.size() != scenarios.size()) {
                    throw std::runtime_error("the scenario map returned " +
                                             std::to_string(losses.size()) + " losses for " +
                                             std::to_string(scenarios.size()) + " scenarios");
                }
                return losses;
            };
            // The GIL must be free during this call: if the map were called from another thread
            // while this one held it, the acquire in the lambda would wait forever.
            const py::gil_scoped_release release;
            c = study_.calibrate(scenarioMap);
        }
        py::dict d;
        d["coefficient"] = c.best.coefficient;
        d["angle_offset"] = c.best.angleOffset;
        py::dict best;
        py::list free;
        // `best` holds the free parameters alone, whereas the coefficient and angle offset above
        // are reported whether or not they were calibrated.
        for (const std::size_t id : c.free) {
            best[parameterName(id)] = c.best.get(id);
            free.append(parameterName(id));
        }
        d["best"] = best;
        d["free"] = free;
        d["loss"] = c.bestLoss;
        d["seconds"] = c.seconds;
        d["threads"] = c.threads;
        py::dict evaluated;
        // Turns the list of points into one array per parameter. Entry i of each array, of
        // evaluated_loss and of evaluated_grid belongs to the same evaluated point.
        for (std::size_t id = 0; id < kParameterCount; ++id) {
            std::vector<double> values;
            for (const CalibrationPoint& p : c.evaluated) {
                values.push_back(p.parameters.get(id));
            }
            evaluated[parameterName(id)] = vector(values);
        }
        std::vector<double> ls;
        std::vector<bool> grid;
        for (const CalibrationPoint& p : c.evaluated) {
            ls.push_back(p.loss);
            grid.push_back(p.fromGrid);
        }
        d["evaluated"] = evaluated;
        // This key and the next refer to the same array objects as `evaluated`, not copies, so an
        // in-place change shows under both. They rely on parameterName giving exactly these two
        // names.
        d["evaluated_coefficient"] = evaluated["coefficient"];
        d["evaluated_angle_offset"] = evaluated["angle_offset"];
        d["evaluated_loss"] = vector(ls);
        d["evaluated_grid"] = grid;
        d["grid_shape"] = py::make_tuple(c.gridCoefficients, c.gridOffsets);
        d["grid"] = c.gridShape;
        py::list sensitivity;
        for (const Sensitivity& s : c.sensitivity) {
            py::dict e;
            e["parameter"] = parameterName(s.parameter);
            e["unit"] = parameterUnit(s.parameter);
            e["value"] = s.value;
            e["step"] = s.step;
            e["min"] = s.min;
            e["max"] = s.max;
            e["loss_below"] = s.lossBelow;
            e["loss_above"] = s.lossAbove;
            e["slope"] = s.slope;
            e["curvature"] = s.curvature;
            e["change_for_1pct"] = s.tolerance;
            sensitivity.append(e);
        }
        d["sensitivity"] = sensitivity;
        return d;
    }

    void writeOutputs(const RunResult& result, const std::string& folder) const {
        std::optional<Score> score;
        // Without observations the score stays empty and the outputs are made without one.
        if (study_.config().observations) {
            score = study_.score(result);
        }
        const py::gil_scoped_release release;
        // The qualified name is needed: inside the class, plain writeOutputs finds this member and
        // hides the namespace function.
        lido::study::writeOutputs(folder, makeOutputs(study_, result, score, std::nullopt));
    }

    // The face-centred scheme's budget of every record: the stretch's terms (m³).
    py::dict budget(const RunResult& result) const {
        const std::vector<model::Budget>& budgets = result.trajectory.budgets;
        py::dict d;
        // Gathers one field of all records, picked by a pointer to member, into an array under
        // `name`. The arrays have equal length, and index i is the same record in each; with no
        // records they are all empty.
        auto column = [&](const char* name, double model::Budget::*field) {
            std::vector<double> values;
            values.reserve(budgets.size());
            for (const model::Budget& b : budgets) {
                values.push_back(b.*field);
            }
            d[name] = vector(values);
        };
        column("stored", &model::Budget::stored);
        column("low_end", &model::Budget::lowEnd);
        column("high_end", &model::Budget::highEnd);
        column("added", &model::Budget::added);
        column("removed", &model::Budget::removed);
        column("cross_shore", &model::Budget::crossShore);
        column("sea_level", &model::Budget::seaLevel);
        column("trend", &model::Budget::trend);
        return d;
    }

  private:
    // Methods that release the GIL let several Python threads use this object at once, so they
    // should go on treating it as read-only.
    Study study_;
};

}  // namespace
}  // namespace lido::study

// The name here must match the extension module's file name, or Python cannot find its init
// function on import.
PYBIND11_MODULE(_study_core, m) {
    using namespace lido::study;
    m.doc() = "The study layer of lido: use lido.Study.";
    // Static because the translator below captures nothing yet must reach it. With ValueError as
    // base, one `except ValueError` catches study errors as well as the bad dates and unknown
    // parameter names raised above.
    static py::exception<StudyError> studyError(m, "StudyError", PyExc_ValueError);
    // pybind11 takes a translator of an exception_ptr by value.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    py::register_exception_translator([](std::exception_ptr p) {
        // Rethrowing is how the type held by the pointer is found. An exception matching neither
        // handler leaves the lambda, and pybind11 passes it to the next translator.
        try {
            if (p) {
                std::rethrow_exception(p);
            }
        } catch (const StudyError& e) {
            studyError(e.what());
        } catch (const EngineError& e) {
            PyErr_SetString(PyExc_RuntimeError, e.what());
        }
    });
    // The array properties make a fresh copy at each access, so Python code that loops over one
    // should fetch it once, and writing to it does not alter the result.
    py::class_<RunResult, std::shared_ptr<RunResult>>(m, "RunResult")
        .def_property_readonly("times", [](const RunResult& r) { return vector(r.times); })
        .def_property_readonly("shore",
                               [](const RunResult& r) {
                                   return matrix(r.trajectory.shore.data(), r.times.size(),
                                                 r.trajectory.points);
                               })
        .def_property_readonly("transects",
                               [](const RunResult& r) {
                                   return matrix(r.transects.data(), r.times.size(),
                                                 r.transectCount);
                               })
        .def_property_readonly("coefficient",
                               [](const RunResult& r) { return r.parameters.coefficient; })
        .def_property_readonly("angle_offset",
                               [](const RunResult& r) { return r.parameters.angleOffset; })
        .def_property_readonly("seconds", [](const RunResult& r) { return r.seconds; });
    // `parameters` has no default in run and loss, so a run with the study's own values takes an
    // empty dict.
    py::class_<PyStudy>(m, "StudyCore")
        .def(py::init<const std::string&, const std::string&, const std::optional<std::string>&>(),
             py::arg("path"), py::arg("overrides") = "", py::arg("scheme") = py::none())
        .def("describe", &PyStudy::describe)
        .def("run", &PyStudy::run, py::arg("parameters"))
        .def("score", &PyStudy::score, py::arg("run"), py::arg("start") = py::none(),
             py::arg("end") = py::none())
        .def("loss", &PyStudy::loss, py::arg("parameters"))
        .def("budget", &PyStudy::budget, py::arg("run"))
        .def("calibrate", &PyStudy::calibrate, py::arg("map") = py::none())
        .def("write_outputs", &PyStudy::writeOutputs, py::arg("run"), py::arg("folder"));
}
