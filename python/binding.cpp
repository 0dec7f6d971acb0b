// lido._core: the scenario layer for Python. Arguments arrive checked by the pure-Python package
// (lido/__init__.py), which builds its result objects from the plain values returned here.
// Sessions run with the GIL released: nothing between the release and the reacquisition touches
// a Python object, and a session shares nothing with other sessions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "driver/driver.h"

#include "model/diagnostics.h"
#include "plot/evolution.h"
#include "python/scenario.h"
#include "python/scripts.h"
#include "runtime/errors.h"
#include "runtime/io.h"
#include "scheme_binding.h"

namespace py = pybind11;

namespace lido::scenario {
namespace {

// File names and program output need not be valid UTF-8, which a Python str made from a
// std::string must be. Passing the size keeps zero bytes inside the text.
py::bytes bytesOf(const std::string& text) {
    return py::bytes(text.data(), text.size());
}

// The values are copied into an array that Python owns, so the result does not depend on the C++
// object it came from. An empty vector gives an array of length 0.
template <typename T>
py::array_t<T> vectorArray(const std::vector<T>& values) {
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// The run-time error as plain values; the report's exact bytes included.
py::dict failureDict(const RunTimeError& error) {
    // The action's enumerator is the index into this table, so the words must stay in the order of
    // the enumerators, and a new action needs its word here.
    static constexpr const char* kActions[] = {"open", "read", "write", "close"};
    py::dict failure;
    failure["number"] = error.number();
    failure["letter"] = std::string(1, error.letter());
    failure["code"] = errorCode(error.error());
    failure["message"] = std::string(error.message());
    failure["report"] = bytesOf(error.report());
    // A mathematical error concerns no file operation, so its action is None.
    failure["action"] = error.isMath()
                            ? py::object(py::none())
                            : py::object(py::str(kActions[static_cast<int>(error.action())]));
    failure["name"] = bytesOf(error.name());
    const ErrorPlace& place = error.place();
    // Python receives the place by position, so the order of these six values is part of the
    // interface.
    failure["place"] =
        py::make_tuple(place.line, place.column, place.year, place.file, place.step, place.point);
    return failure;
}

// What the face-centred scheme adds: its double-precision state and the facts of every run, one
// array a fact, and its description as written beside the scripts.
py::dict faceCentredDict(const SessionOutcome& outcome) {
    const std::size_t runs = outcome.runs.size();
    const std::size_t points = outcome.initial.size();
    const auto n = static_cast<py::ssize_t>(runs);
    // Row r is a run and each column a point of the coast. The number of columns comes from the
    // initial shoreline, so a session without runs still gives an array of shape (0, points).
    py::array_t<double> state({n, static_cast<py::ssize_t>(points)});
    py::array_t<std::int64_t> subSteps(n), largest(n);
    py::array_t<double> stability(n), startTime(n), lowEnd(n), highEnd(n), added(n), removed(n),
        stored(n);
    py::array_t<std::int32_t> worstPoint(n), withoutRows(n);
    for (std::size_t r = 0; r < runs; ++r) {
        const CompletedRun& run = outcome.runs[r];
        // The rows lie one after another: with 3 points, run 2 starts at element 6. The copy goes
        // by the length of `run.state`, which must therefore not exceed `points`, or it would run
        // into the next row.
        std::copy(run.state.begin(), run.state.end(), state.mutable_data() + r * points);
        // A run without facts gets default ones, so that every array keeps one element per run and
        // index r means the same run in all of them.
        const lido::model::RunFacts facts = run.facts.value_or(lido::model::RunFacts{});
        subSteps.mutable_data()[r] = facts.subSteps;
        largest.mutable_data()[r] = facts.largestSubSteps;
        stability.mutable_data()[r] = facts.stabilityNumber;
        worstPoint.mutable_data()[r] = facts.worstPoint;
        startTime.mutable_data()[r] = facts.startTime;
        withoutRows.mutable_data()[r] = facts.pointsWithoutRows;
        lowEnd.mutable_data()[r] = facts.budget.lowEnd;
        highEnd.mutable_data()[r] = facts.budget.highEnd;
        added.mutable_data()[r] = facts.budget.added;
        removed.mutable_data()[r] = facts.budget.removed;
        stored.mutable_data()[r] = facts.budget.stored;
    }
    py::dict d;
    d["state"] = state;
    d["sub_steps"] = subSteps;
    d["largest_sub_steps"] = largest;
    d["stability_number"] = stability;
    d["worst_point"] = worstPoint;
    d["start_time"] = startTime;
    d["points_without_rows"] = withoutRows;
    // The budget is a tuple of arrays, not an array of tuples: its first item at index r is the
    // low end's share in run r.
    d["budget"] = py::make_tuple(lowEnd, highEnd, added, removed, stored);
    d["description_name"] = bytesOf(outcome.descriptionName);
    // An empty name means that there is no description, which Python sees as None and can tell
    // from a description of no bytes.
    d["description"] = outcome.descriptionName.empty()
                           ? py::object(py::none())
                           : py::object(bytesOf(outcome.descriptionBytes));
    d["description_error"] = outcome.descriptionError;
    return d;
}

// Turns a finished session into plain Python values. It creates Python objects throughout, so it
// must be called with the GIL held, as runMemory and runFolder do once runWatched has returned.
py::dict outcomeDict(const SessionOutcome& outcome) {
    const std::size_t runs = outcome.runs.size();
    const std::size_t points = outcome.initial.size();
    py::array_t<float> shorelines(
        {static_cast<py::ssize_t>(runs), static_cast<py::ssize_t>(points)});
    py::array_t<float> dx(static_cast<py::ssize_t>(runs));
    py::array_t<float> dt(static_cast<py::ssize_t>(runs));
    py::array_t<float> endTime(static_cast<py::ssize_t>(runs));
    py::array_t<std::int64_t> steps(static_cast<py::ssize_t>(runs));
    py::array_t<double> durations(static_cast<py::ssize_t>(runs));
    py::list yearFile;
    float* rows = shorelines.mutable_data();
    for (std::size_t r = 0; r < runs; ++r) {
        const CompletedRun& run = outcome.runs[r];
        // Entry r of this list names the year and file of row r of `shorelines` and of element r
        // of the arrays filled below.
        yearFile.append(py::make_tuple(run.year, run.file));
        // The row starts at r * points, as in faceCentredDict, and `run.shore` must likewise hold
        // no more than `points` values.
        std::copy(run.shore.begin(), run.shore.end(), rows + r * points);
        dx.mutable_data()[r] = run.dx;
        dt.mutable_data()[r] = run.dt;
        endTime.mutable_data()[r] = run.endTime;
        steps.mutable_data()[r] = run.steps;
        durations.mutable_data()[r] = run.duration;
    }
    py::list scripts;
    for (const auto& [name, bytes] : outcome.scripts) {
        scripts.append(py::make_tuple(bytesOf(name), bytesOf(bytes)));
    }
    py::dict result;
    result["scheme"] = std::string(lido::model::schemeName(outcome.scheme));
    // Only the face-centred scheme has these extra values. For another scheme the key is still
    // there and holds None.
    result["face_centred"] = outcome.scheme == lido::model::SchemeKind::FaceCentred
                                 ? py::object(faceCentredDict(outcome))
                                 : py::object(py::none());
    result["exit_status"] = outcome.exitStatus;
    result["stdout"] = bytesOf(outcome.out);
    result["stderr"] = bytesOf(outcome.err);
    result["coastline_loaded"] = outcome.coastlineLoaded;
    result["initial"] = vectorArray(outcome.initial);
    result["limit"] = vectorArray(outcome.limit);
    result["runs"] = yearFile;
    result["shorelines"] = shorelines;
    result["dx"] = dx;
    result["dt"] = dt;
    result["end_time"] = endTime;
    result["steps"] = steps;
    result["durations"] = durations;
    result["scripts"] = scripts;
    result["stage"] = std::string(driver::stageName(outcome.stage));
    // A run-time error of the session is returned as data beside the runs completed before it, and
    // is not raised as a Python exception.
    result["failure"] =
        outcome.failure ? py::object(failureDict(*outcome.failure)) : py::object(py::none());
    return result;
}

// Raises the OSError subclass of the system's reason (FileNotFoundError, NotADirectoryError...).
[[noreturn]] void raiseOsError(const std::system_error& error, const std::string& path) {
    // Decoding with the file system's encoding lets a path that is not valid UTF-8 still appear in
    // the exception. The call returns a new reference, which reinterpret_steal takes over, or null
    // with a Python error already set.
    const auto name = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<py::ssize_t>(path.size())));
    if (!name) {
        throw py::error_already_set();
    }
    // errno is set only now because the decoding above may change it, and the next call picks the
    // exception class from it: ENOENT, for one, gives FileNotFoundError.
    errno = error.code().value();
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

// How often a session run from Python's main thread lets Python's signal handlers run.
constexpr std::chrono::milliseconds kSignalCheckInterval{100};

// The thread identity of Python's main thread, the one that runs signal handlers; set when the
// module is imported.
unsigned long mainThreadIdent = 0;

// Compares with the identity stored at import, so the answer holds only once the module's
// initialisation has run.
bool onMainThread() {
    return PyThread_get_thread_ident() == mainThreadIdent;
}

// The thread that runs the sessions of Python's main thread, one at a time. It is kept from one
// call to the next: a new thread per session would pay for its first allocations every time
// (about 0.6 ms of a 5 ms session). A process forked from this one has no such thread and makes
// its own; the interpreter's exit ends it.
class SessionThread {
  public:
    // The thread runs serve() on this object from the start, which is why the object can be
    // neither copied nor moved.
    SessionThread() : thread_([this] { serve(); }) {}
    // `quit_` is set under the mutex so that the thread cannot miss it between testing its
    // condition and going to sleep. The join then waits for a session still running to end.
    ~SessionThread() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Hands over one piece of work and returns at once. There is a single slot and no queue, so
    // the caller must wait for the future before submitting again, as runWatched does. Whatever
    // the work throws is kept in the future.
    std::future<SessionOutcome> submit(std::function<SessionOutcome()> work) {
        std::packaged_task<SessionOutcome()> task(std::move(work));
        // The future is taken before the task is moved away, since a moved-from task has no result
        // to give.
        std::future<SessionOutcome> done = task.get_future();
        {
            const std::lock_guard lock(mutex_);
            task_ = std::move(task);
        }
        wake_.notify_one();
        return done;
    }

    // This process's session thread, made when first needed.
    static SessionThread& get() {
        // A fork copies the static pointer but not the thread behind it. Comparing process ids
        // shows that the pointer is inherited. No lock guards these statics: runWatched comes here
        // only on Python's main thread.
        if (instance == nullptr || owner != getpid()) {
            // After a fork the parent's thread is not in this process: its object is left as it is.
            instance = new SessionThread();
            owner = getpid();
        }
        return *instance;
    }
    // The object is deleted only in the process that made it, because a forked child has no such
    // thread to join. The pointer is cleared in both cases, so a second call does nothing.
    static void end() {
        if (instance != nullptr && owner == getpid()) {
            delete instance;
        }
        instance = nullptr;
    }

  private:
    // The thread holds the mutex except while it waits and while a session runs.
    void serve() {
        std::unique_lock lock(mutex_);
        while (true) {
            // The condition is tested before sleeping, so work submitted before the thread got
            // here is not missed, and a wake-up without cause goes back to waiting.
            wake_.wait(lock, [this] { return quit_ || task_.valid(); });
            if (quit_) {
                return;
            }
            // Moving the task out empties the slot: `task_.valid()` turns false and the same
            // session is not run twice.
            std::packaged_task<SessionOutcome()> task = std::move(task_);
            // The mutex is free during the session, so that submit() and the destructor need not
            // wait for it to end.
            lock.unlock();
            // An exception of the session does not leave this call. It is stored in the future and
            // thrown again by get() in runWatched.
            task();
            lock.lock();
        }
    }

    static inline SessionThread* instance = nullptr;
    static inline pid_t owner = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    // The single slot for work, valid only between submit() and the moment the thread takes it.
    std::packaged_task<SessionOutcome()> task_;
    bool quit_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

// Runs a whole session without the GIL. On Python's main thread the session runs on a thread of
// its own while this one lets Python's signal handlers run every kSignalCheckInterval: when one
// raises (SIGINT's KeyboardInterrupt), the session is asked to stop, ends cleanly at its next
// step or run (its script closed with what it holds), and the exception propagates. On any
// thread, a session that `stop` ended raises KeyboardInterrupt. The session's own exceptions
// (a folder that cannot be opened) come back as they are.
SessionOutcome runWatched(const std::function<SessionOutcome(SessionStop&)>& work,
                          SessionStop* shared) {
    SessionStop own;
    // A caller that passes no stop gets one local to this call, since a Python signal must be able
    // to end the session in either case.
    SessionStop& stop = shared != nullptr ? *shared : own;
    SessionOutcome outcome;
    // Python runs signal handlers only on its main thread, so another thread has nothing to poll
    // for and runs the session itself.
    if (!onMainThread()) {
        // The GIL is taken back when this block is left, by an exception too, so the callers'
        // handlers may raise Python errors.
        py::gil_scoped_release release;
        outcome = work(stop);
    } else {
        // The work refers to `work` and `stop` by reference, and through them to the caller's
        // arguments. None of these may go away before the session has ended, which is what Waiter
        // ensures.
        std::future<SessionOutcome> done = SessionThread::get().submit([&] { return work(stop); });
        // Whatever ends the wait, the session has ended before this call returns: it works on
        // this call's values.
        struct Waiter {
            SessionStop& stop;
            std::future<SessionOutcome>& done;
            bool finished = false;
            Waiter(SessionStop& s, std::future<SessionOutcome>& d) : stop(s), done(d) {}
            ~Waiter() {
                // The session has already ended, so there is nothing to stop or wait for.
                if (finished) {
                    return;
                }
                // This point is reached with the GIL held, while an exception from the loop below
                // unwinds. Giving it up lets other Python threads go on while the session winds
                // down.
                PyThreadState* const saved = PyEval_SaveThread();
                try {
                    // The request has to come before the wait, which would otherwise last until
                    // the session's natural end.
                    stop.request();
                    done.wait();
                } catch (...) {
                    std::terminate();  // a session that cannot be waited for: a fault here
                }
                PyEval_RestoreThread(saved);
            }
            Waiter(const Waiter&) = delete;
            Waiter& operator=(const Waiter&) = delete;
        } waiter(stop, done);
        // Each turn waits without the GIL, then takes it back to look for signals. A session that
        // ends after 30 ms returns then and not at the end of the interval; a signal is noticed
        // after about 100 ms at most.
        while (true) {
            {
                py::gil_scoped_release release;
                if (done.wait_for(kSignalCheckInterval) == std::future_status::ready) {
                    waiter.finished = true;
                    break;
                }
            }
            // A non-zero result means that a handler raised. The throw unwinds through `waiter`,
            // which stops the session first. A handler that returns normally leaves the loop
            // going.
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
        }
        // The session's own exception, if it had one, is thrown again here on the calling thread,
        // with the GIL held.
        outcome = done.get();
    }
    // Here the stop came through the shared SessionStop, since an exception from a signal handler
    // has already left the function above. The runs completed so far are not returned.
    if (outcome.stopped) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    return outcome;
}

py::dict runMemory(const std::map<std::string, std::string>& files, const std::string& base,
                   std::int32_t years, std::int32_t fileCount, SessionStop* stop,
                   const py::object& schemeValues) {
    const Answers answers{base, years, fileCount};
    (void)answerText(answers);  // refuses a base name lido cannot read, before the release
    // The scheme is read from a Python object, so this must happen while the GIL is still held.
    // The session receives only C++ values.
    const lido::model::SchemeOptions scheme = schemeOptions(schemeValues);
    SessionOutcome outcome;
    try {
        outcome = runWatched(
            [&](SessionStop& watched) { return runInMemory(files, answers, &watched, scheme); },
            stop);
    } catch (const lido::model::OptionError& error) {
        raiseOptionError(error);  // options that do not fit the coast
    }
    return outcomeDict(outcome);
}

// Works as runMemory does, but on a real folder, so the system can also refuse it. `write` is
// passed through to runOnFolder.
py::dict runFolder(const std::string& path, const std::string& base, std::int32_t years,
                   std::int32_t fileCount, bool write, SessionStop* stop,
                   const py::object& schemeValues) {
    const Answers answers{base, years, fileCount};
    (void)answerText(answers);
    const lido::model::SchemeOptions scheme = schemeOptions(schemeValues);
    SessionOutcome outcome;
    try {
        outcome = runWatched(
            [&](SessionStop& watched) {
                return runOnFolder(path, answers, write, &watched, scheme);
            },
            stop);
    } catch (const std::system_error& error) {
        // The error becomes the matching OSError and carries the path the caller gave.
        raiseOsError(error, path);
    } catch (const lido::model::OptionError& error) {
        raiseOptionError(error);
    }
    return outcomeDict(outcome);
}

// Reads the scripts into a C++ set first and builds the Python values from it afterwards. No
// signal is looked for in between, unlike in runWatched, so an interrupt takes effect after the
// reading.
py::dict scriptsOf(const std::string& folder, const std::string& base) {
    ScriptSet set;
    try {
        // The release covers the reading alone. Everything after this block creates Python objects
        // and needs the GIL back.
        py::gil_scoped_release release;
        set = readScripts(folder, base);
    } catch (const ReadFailure& error) {
        // The exception names the path the failure reports, which need not be the folder the
        // caller passed.
        raiseOsError(error, error.path().string());
    }
    const std::size_t runs = set.runs.size();
    const std::size_t points = set.coast.shore.size();
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(runs),
                                         static_cast<py::ssize_t>(points)};
    // Positions stay whole numbers of hundredths, as the scripts hold them, and are not turned
    // into floating-point units. That also keeps kUnknown exact, so Python can compare with it.
    py::array_t<std::int64_t> shore(shape);
    py::array_t<std::int64_t> distance(shape);
    py::list yearFile;
    py::list names;
    for (std::size_t r = 0; r < runs; ++r) {
        const ScriptRun& run = set.runs[r];
        yearFile.append(py::make_tuple(run.year, run.file));
        names.append(bytesOf(run.name));
        // Both copies fill row r and rely on each run having no more vertices than the coast has
        // points.
        std::copy(run.vertices.shore.begin(), run.vertices.shore.end(),
                  shore.mutable_data() + r * points);
        std::copy(run.vertices.distance.begin(), run.vertices.distance.end(),
                  distance.mutable_data() + r * points);
    }
    py::list unnumbered;
    for (const std::string& name : set.unnumbered) {
        unnumbered.append(bytesOf(name));
    }
    py::list leftOut;
    for (const std::string& name : set.leftOut) {
        leftOut.append(bytesOf(name));
    }
    py::dict result;
    result["initial"] = vectorArray(set.coast.shore);
    result["limit"] = vectorArray(set.coast.limit);
    result["runs"] = yearFile;
    result["names"] = names;
    result["shore"] = shore;
    result["distance"] = distance;
    result["unnumbered"] = unnumbered;
    // An empty name means no unfinished script, given to Python as None.
    result["unfinished"] =
        set.unfinished.empty() ? py::object(py::none()) : py::object(bytesOf(set.unfinished));
    result["left_out"] = leftOut;
    return result;
}

}  // namespace

#ifdef LIDO_PYTHON_CHECK
void bindCheck(py::module_& m);  // check_binding.cpp
#endif

}  // namespace lido::scenario

PYBIND11_MODULE(_core, m) {
    using namespace lido::scenario;
    m.doc() = "lido's sessions in process: the C++ layer of the lido package.";
    // The identity is asked of `threading` and not taken from the current thread, because the
    // module may be imported first on another one. runWatched relies on it to choose between
    // polling and running directly.
    mainThreadIdent =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    // Ends the session thread while the interpreter still works. The GIL is released during the
    // join, so other Python threads are not held up by it.
    py::module_::import("atexit").attr("register")(
        py::cpp_function([] { SessionThread::end(); }, py::call_guard<py::gil_scoped_release>()));

    // An InputError that leaves a bound function reaches Python as ScriptError, which `except
    // ValueError` also catches.
    py::register_exception<lido::plot::InputError>(m, "ScriptError", PyExc_ValueError);

    py::class_<SessionStop>(m, "SessionStop",
                            "Stops the sessions given it, from any thread: request() ends them at "
                            "their next step or run, and each raises KeyboardInterrupt.")
        .def(py::init<>())
        .def("request", &SessionStop::request, py::call_guard<py::gil_scoped_release>())
        .def_property_readonly("requested", &SessionStop::requested);
    // SessionStop has to be registered before this, because pybind11 converts the default of
    // `stop` when the function is defined. None arrives as a null pointer, and runWatched then
    // uses a stop of its own.
    m.def("run_memory", &runMemory, py::arg("files"), py::arg("base"), py::arg("years"),
          py::arg("file_count"), py::arg("stop") = nullptr, py::arg("scheme") = py::none(),
          "Runs a session on a folder in memory holding `files` (bytes names to bytes), on the "
          "scheme of lido._scheme.scheme_values() (None: classic).");
    m.def("run_folder", &runFolder, py::arg("path"), py::arg("base"), py::arg("years"),
          py::arg("file_count"), py::arg("write"), py::arg("stop") = nullptr,
          py::arg("scheme") = py::none(),
          "Runs a session on a real folder; without `write` nothing in it changes.");
    // The converted options are thrown away: only the exception matters, and it comes from the
    // same conversion the two run functions use.
    m.def(
        "check_scheme", [](const py::object& values) { (void)schemeOptions(values); },
        py::arg("scheme"),
        "Checks the values of lido._scheme.scheme_values(): raises lido.SchemeOptionError.");
    m.def(
        "read_file",
        [](const std::string& path, std::size_t limit) {
            lido::io::NamedFile file;
            {
                const py::gil_scoped_release release;  // a FIFO's writer may take its time
                file = lido::io::readNamedFile(path, limit, lido::io::FileKinds::Streams);
            }
            using Problem = lido::io::NamedFile::Problem;
            // A problem is reported as a word in the result and not raised, so the Python side
            // decides what to do about it. The empty word means that the file was read.
            const char* problem = "";
            switch (file.problem) {
                case Problem::None:
                    break;
                // A failure to open and a failure to read share one word; the error number
                // returned beside it carries the system's reason.
                case Problem::Open:
                case Problem::Read:
                    problem = "unreadable";
                    break;
                case Problem::Folder:
                    problem = "folder";
                    break;
                case Problem::Fifo:
                    problem = "fifo";
                    break;
                case Problem::Device:
                    problem = "device";
                    break;
                case Problem::Socket:
                    problem = "socket";
                    break;
                case Problem::TooLarge:
                    problem = "too-large";
                    break;
            }
            return py::make_tuple(py::bytes(file.bytes), problem, file.error);
        },
        py::arg("path"), py::arg("limit"),
        "A named file read whole as lido-run reads the files its command line names (a FIFO or "
        "a character device to its end): (bytes, problem, errno), problem '' or 'unreadable', "
        "'folder', 'socket', 'device', 'too-large'.");
    m.def("read_scripts", &scriptsOf, py::arg("folder"), py::arg("base"),
          "costa.inp and the scripts of the base name's session, as lido-plot reads them.");
    m.def(
        "answer_text",
        [](const std::string& base, std::int32_t years, std::int32_t files) {
            return bytesOf(answerText({base, years, files}));
        },
        py::arg("base"), py::arg("years"), py::arg("file_count"),
        "The standard input lido reads for these answers.");
    m.def("base_name_problem", &baseNameProblem, py::arg("base"),
          "Why lido cannot be given this base name, or an empty string.");
    // The name comes from the driver's own function and is given as bytes, so Python does not need
    // to repeat the naming rule.
    m.def(
        "wave_file_name",
        [](const std::string& base, std::int32_t file) {
            return bytesOf(lido::driver::waveFileName(base, file));
        },
        py::arg("base"), py::arg("file"));
    m.def(
        "script_name",
        [](const std::string& base, std::int32_t year, std::int32_t file) {
            return bytesOf(lido::driver::scriptName(base, year, file));
        },
        py::arg("base"), py::arg("year"), py::arg("file"));
    m.def("run_duration", &lido::model::runDuration, py::arg("dt"), py::arg("end_time"),
          "The model time a run covers: its steps times dt (0 when it takes none).");
    // Each row holds code, letter, number, message and whether the error is reachable, in that
    // order. The list is built anew at each call, so a caller may change its copy.
    m.def("error_table", [] {
        py::list table;
        for (const lido::ErrorInfo& info : lido::errorTable()) {
            table.append(py::make_tuple(lido::errorCode(info.error), std::string(1, info.letter),
                                        info.number, std::string(info.message), info.reachable));
        }
        return table;
    });
    // The mark that stands for a missing position in the integer arrays of read_scripts. Python
    // must test for it before converting hundredths to units.
    m.attr("UNKNOWN") = lido::plot::kUnknown;
#ifdef LIDO_PYTHON_CHECK
    bindCheck(m);
#endif
}
