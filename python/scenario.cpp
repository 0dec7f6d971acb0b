#include "python/scenario.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "driver/driver.h"
#include "model/diagnostics.h"

namespace lido::scenario {

namespace {

// The base name as lido stores a quoted answer: its first 16 bytes, blank-padded.
std::array<char, driver::kBaseNameLength> fitted(std::string_view base) {
    std::array<char, driver::kBaseNameLength> text;
    text.fill(' ');
    std::copy_n(base.begin(), std::min(base.size(), text.size()), text.begin());
    return text;
}

// A composed name as handed to the file system: cut at its first zero byte, without leading
// and trailing blanks.
std::string fileSystemName(const std::array<char, driver::kNameLength>& text) {
    std::string_view name(text.data(), text.size());
    name = name.substr(0, name.find('\0'));
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

// Forwards everything to the folder below and notes the regular files the session opens to
// create, which are its scripts, so that their bytes can be read back afterwards.
class ScriptNotes : public io::FolderFilter {
  public:
    using FolderFilter::FolderFilter;

    io::Opened open(const std::string& name, io::Access access, bool create) override {
        const io::Opened opened = below().open(name, access, create);
        if (create && opened.handle >= 0 && below().isRegularFile(opened.handle) &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
        return opened;
    }

    std::vector<std::string> names;
};

// The bytes of a file of the folder, or nothing when it cannot be opened or read.
std::optional<std::string> readBack(io::Folder& folder, const std::string& name) {
    const io::Opened opened = folder.open(name, io::Access::ReadOnly, false);
    if (opened.handle < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    long got = 0;
    while ((got = folder.read(opened.handle, block, sizeof block)) > 0) {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    folder.close(opened.handle);
    if (got < 0) {
        return std::nullopt;
    }
    return bytes;
}

// Copies what a tool keeps of each run as the session reaches it.
class Collector final : public driver::SessionObserver {
  public:
    explicit Collector(Outcome& outcome) : outcome_(outcome) {}
    virtual ~Collector() = default;
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    void coastlineLoaded(const driver::Session& session) override {
        const model::Coastline& coast = session.model().coastline;
        outcome_.coastlineLoaded = true;
        outcome_.initial = points(coast.shore, coast.pointCount);
        outcome_.limit = points(coast.limit, coast.pointCount);
    }
    void runStarting(const driver::Session& session) override {
        const model::WaveClimate& climate = session.model().climate;
        current_ = RunRecord{};
        current_.year = session.year();
        current_.file = session.file();
        current_.dx = climate.dx;
        current_.dt = climate.dt;
        current_.endTime = climate.endTime;
    }
    void runFinished(const driver::Session& session) override {
        const model::Coastline& coast = session.model().coastline;
        current_.steps = session.model().state.steps;
        current_.duration = model::runDuration(current_.dt, current_.endTime);
        current_.shore = points(coast.shore, coast.pointCount);
        outcome_.runs.push_back(std::move(current_));
    }

  private:
    static std::vector<float> points(const std::array<float, model::kMaxPoints + 1>& values,
                                     std::int32_t count) {
        const auto n = static_cast<std::size_t>(std::clamp(count, 0, model::kMaxPoints));
        return std::vector<float>(values.begin() + 1, values.begin() + 1 + static_cast<long>(n));
    }

    Outcome& outcome_;
    RunRecord current_;
};

}  // namespace

std::string baseNameProblem(std::string_view base) {
    if (base.empty()) {
        return "the base name is empty: lido reads an empty answer as none and then asks for "
               "every file name at the console";
    }
    if (base.find_first_of("\r\n") != std::string_view::npos) {
        return "the base name holds a line end, which lido cannot read back inside a name";
    }
    if (base.find('\0') != std::string_view::npos) {
        return "the base name holds a zero byte, which would cut every file name made from it";
    }
    return {};
}

std::string answerText(const Answers& answers) {
    if (const std::string problem = baseNameProblem(answers.base); !problem.empty()) {
        throw std::invalid_argument(problem);
    }
    std::string text = "'";
    for (const char c : answers.base) {
        text += c;
        if (c == '\'') {
            text += '\'';
        }
    }
    text += "'\n" + std::to_string(answers.years) + "\n" + std::to_string(answers.files) + "\n";
    return text;
}

std::string waveFileName(std::string_view base, std::int32_t file) {
    return fileSystemName(driver::waveFileText(fitted(base), file));
}

std::string scriptName(std::string_view base, std::int32_t year, std::int32_t file) {
    return fileSystemName(driver::scriptText(fitted(base), year, file));
}

Outcome runSession(io::Folder& folder, const Answers& answers) {
    ScriptNotes notes(folder);
    io::MemoryStreams streams(answerText(answers));
    Outcome outcome;
    Collector collector(outcome);
    {
        driver::Session session(notes, streams);
        session.setObserver(&collector);
        outcome.exitStatus = session.run();
        outcome.failure = session.failure();
        outcome.stage = session.stage();
    }
    outcome.out = std::move(streams.out);
    outcome.err = std::move(streams.err);
    for (const std::string& name : notes.names) {
        if (auto bytes = readBack(folder, name)) {
            outcome.scripts.emplace_back(name, std::move(*bytes));
        }
    }
    return outcome;
}

Outcome runInMemory(const std::map<std::string, std::string>& files, const Answers& answers) {
    io::MemoryFolder folder(files);
    return runSession(folder, answers);
}

Outcome runOnFolder(const std::string& path, const Answers& answers, bool write) {
    io::RealFolder folder(path);
    if (write) {
        return runSession(folder, answers);
    }
    io::OverlayFolder overlay(folder);
    return runSession(overlay, answers);
}

}  // namespace lido::scenario
