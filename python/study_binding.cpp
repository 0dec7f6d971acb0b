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

template <typename T>
py::array_t<T> matrix(const T* data, std::size_t rows, std::size_t columns) {
    py::array_t<T> array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    std::copy(data, data + rows * columns, array.mutable_data());
    return array;
}

template <typename T>
py::array_t<T> vector(const std::vector<T>& values) {
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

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

class PyStudy {
  public:
    explicit PyStudy(const std::string& path) : study_(loadStudyFile(path)) {}

    py::dict describe() const {
        const Site& site = study_.site();
        py::dict d;
        std::vector<double> distance;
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
        d["coefficient"] = study_.config().coefficient;
        d["angle_offset"] = study_.config().angleOffset;
        d["interval"] = study_.config().waves.interval;
        d["has_observations"] = study_.config().observations.has_value();
        if (study_.config().observations) {
            const Observations& o = *study_.config().observations;
            d["observation_times"] = vector(o.times);
            d["observation_transects"] = o.transects;
            d["observations"] = matrix(o.values.data(), o.times.size(), o.transects.size());
        }
        return d;
    }

    std::shared_ptr<RunResult> run(double coefficient, double angleOffset) const {
        auto result = std::make_shared<RunResult>();
        {
            const py::gil_scoped_release release;
            *result = study_.run(Parameters{coefficient, angleOffset});
        }
        return result;
    }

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

    double loss(double coefficient, double angleOffset) const {
        const py::gil_scoped_release release;
        return study_.calibrationLoss(Parameters{coefficient, angleOffset});
    }

    // `map`: None for the threads, or a callable from a list of (coefficient, offset) pairs to
    // their losses.
    py::dict calibrate(const py::object& map) const {
        Calibration c;
        if (map.is_none()) {
            const py::gil_scoped_release release;
            c = study_.calibrate();
        } else {
            const ScenarioMap scenarioMap = [&](const std::vector<Parameters>& scenarios) {
                const py::gil_scoped_acquire acquire;
                py::list pairs;
                for (const Parameters& p : scenarios) {
                    pairs.append(py::make_tuple(p.coefficient, p.angleOffset));
                }
                auto losses = map(pairs).cast<std::vector<double>>();
                if (losses.size() != scenarios.size()) {
                    throw std::runtime_error("the scenario map returned " +
                                             std::to_string(losses.size()) + " losses for " +
                                             std::to_string(scenarios.size()) + " scenarios");
                }
                return losses;
            };
            const py::gil_scoped_release release;
            c = study_.calibrate(scenarioMap);
        }
        py::dict d;
        d["coefficient"] = c.best.coefficient;
        d["angle_offset"] = c.best.angleOffset;
        d["loss"] = c.bestLoss;
        d["seconds"] = c.seconds;
        d["threads"] = c.threads;
        std::vector<double> cs, os, ls;
        std::vector<bool> grid;
        for (const CalibrationPoint& p : c.evaluated) {
            cs.push_back(p.parameters.coefficient);
            os.push_back(p.parameters.angleOffset);
            ls.push_back(p.loss);
            grid.push_back(p.fromGrid);
        }
        d["evaluated_coefficient"] = vector(cs);
        d["evaluated_angle_offset"] = vector(os);
        d["evaluated_loss"] = vector(ls);
        d["evaluated_grid"] = grid;
        d["grid_shape"] = py::make_tuple(c.gridCoefficients, c.gridOffsets);
        return d;
    }

    void writeOutputs(const RunResult& result, const std::string& folder) const {
        std::optional<Score> score;
        if (study_.config().observations) {
            score = study_.score(result);
        }
        const py::gil_scoped_release release;
        lido::study::writeOutputs(folder, makeOutputs(study_, result, score, std::nullopt));
    }

  private:
    Study study_;
};

}  // namespace
}  // namespace lido::study

PYBIND11_MODULE(_study_core, m) {
    using namespace lido::study;
    m.doc() = "The study layer of lido: use lido.Study.";
    static py::exception<StudyError> studyError(m, "StudyError", PyExc_ValueError);
    // pybind11's translators take the exception by value.
    py::register_exception_translator(
        [](std::exception_ptr p) {  // NOLINT(performance-unnecessary-value-param)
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
    py::class_<PyStudy>(m, "StudyCore")
        .def(py::init<const std::string&>(), py::arg("path"))
        .def("describe", &PyStudy::describe)
        .def("run", &PyStudy::run, py::arg("coefficient"), py::arg("angle_offset"))
        .def("score", &PyStudy::score, py::arg("run"), py::arg("start") = py::none(),
             py::arg("end") = py::none())
        .def("loss", &PyStudy::loss, py::arg("coefficient"), py::arg("angle_offset"))
        .def("calibrate", &PyStudy::calibrate, py::arg("map") = py::none())
        .def("write_outputs", &PyStudy::writeOutputs, py::arg("run"), py::arg("folder"));
}
