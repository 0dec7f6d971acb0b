// lido-run's session: the answers in memory, the console bytes passed on, and the scheme's
// description written beside the scripts.
#include <cstring>

#include "driver/driver.h"
#include "driver/session.h"
#include "output/scheme_file.h"
#include "run/run.h"

namespace lido::run {

namespace {

// Standard streams for the session: the answers from memory (never a terminal, as in
// "lido < answers"), the output and the error passed on. The output may be held back until
// release(), so that options refused once costa.inp is read leave nothing written.
class AnswerStreams : public io::Streams {
  public:
    AnswerStreams(const std::string& answers, io::Streams& below, bool holdOutput)
        : answers_(answers), below_(below), holding_(holdOutput) {}

    bool inputIsTerminal() override { return false; }
    bool outputIsTerminal() override { return false; }
    long readInput(char* bytes, std::size_t size) override {
        const std::size_t count = std::min(size, answers_.size() - position_);
        std::memcpy(bytes, answers_.data() + position_, count);
        position_ += count;
        return static_cast<long>(count);
    }
    int writeOutput(const char* bytes, std::size_t size) override {
        if (holding_) {
            held_.append(bytes, size);
            return 0;
        }
        return below_.writeOutput(bytes, size);
    }
    int writeError(const char* bytes, std::size_t size) override {
        return below_.writeError(bytes, size);
    }

    // Passes on what was held, and everything from now on; the reason of a failed write, or 0.
    int release() {
        if (!holding_) {
            return 0;
        }
        holding_ = false;
        const int error = held_.empty() ? 0 : below_.writeOutput(held_.data(), held_.size());
        held_.clear();
        return error;
    }
    void discard() {
        held_.clear();
        holding_ = false;
    }

  private:
    const std::string& answers_;
    io::Streams& below_;
    bool holding_;
    std::string held_;
    std::size_t position_ = 0;
};

// Lets the held output go once the options are known to fit the coast.
class Release : public driver::SessionObserver {
  public:
    explicit Release(AnswerStreams& streams) : streams_(streams) {}
    void coastlineLoaded(const driver::Session&) override {
        if (const int error = streams_.release(); error != 0) {
            throw RunTimeError(writeError(error), IoAction::Write, "CON");
        }
    }

  private:
    AnswerStreams& streams_;
};

// A name text as the file system gets it: cut at its first zero byte, without the blanks around.
std::string resolved(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(begin, text.find_last_not_of(' ') + 1 - begin));
}

std::optional<std::string> readAll(io::Folder& folder, const std::string& name) {
    const io::Opened opened = folder.open(name, io::Access::ReadOnly, false);
    if (opened.handle < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    long got;
    while ((got = folder.read(opened.handle, block, sizeof block)) > 0) {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    folder.close(opened.handle);
    if (got < 0) {
        return std::nullopt;
    }
    return bytes;
}

output::SchemeDescription describe(const driver::Session& session, io::Folder& folder,
                                   const model::FaceCentredRuns& runs) {
    output::SchemeDescription d;
    d.scheme.kind = model::SchemeKind::FaceCentred;
    d.scheme.faceCentred = runs.options();
    const model::FaceCentredModel* state = runs.state();
    if (state != nullptr) {
        d.pointCount = state->pointCount();
        d.scheme.faceCentred.first = state->stretch().first;
        d.scheme.faceCentred.last = state->stretch().last;
    }
    const auto& base = session.baseName();
    d.base = resolved({base.data(), base.size()});
    const std::int32_t files = session.files();
    for (std::size_t k = 0; k < runs.runs().size(); ++k) {
        output::SchemeRun run;
        run.year = static_cast<std::int32_t>(static_cast<std::int64_t>(k) / files + 1);
        run.file = static_cast<std::int32_t>(static_cast<std::int64_t>(k) % files + 1);
        const auto text = driver::scriptText(base, run.year, run.file);
        run.script = resolved({text.data(), text.size()});
        run.facts = runs.runs()[k];
        if (run.facts.finished && !run.script.empty()) {
            if (const auto bytes = readAll(folder, run.script)) {
                run.scriptSize = bytes->size();
                run.scriptHash = output::scriptHash(*bytes);
            }
        }
        d.runs.push_back(std::move(run));
    }
    return d;
}

// 0, or the reason the file could not be written.
int writeFile(io::Folder& folder, const std::string& name, const std::string& bytes) {
    const io::Opened opened = folder.open(name, io::Access::ReadWrite, true);
    if (opened.handle < 0) {
        return opened.error;
    }
    int error = folder.isRegularFile(opened.handle) ? folder.truncate(opened.handle) : 0;
    if (error == 0) {
        error = folder.write(opened.handle, bytes.data(), bytes.size());
    }
    const int closed = folder.close(opened.handle);
    return error != 0 ? error : closed;
}

}  // namespace

int runSession(io::Folder& folder, io::Streams& streams, const std::string& answers,
               const std::vector<std::string>& lidoArguments, const model::SchemeOptions& scheme) {
    const bool faceCentred = scheme.kind == model::SchemeKind::FaceCentred;
    AnswerStreams sessionStreams(answers, streams, faceCentred);
    Release release(sessionStreams);
    driver::Session session(folder, sessionStreams, lidoArguments);
    if (faceCentred) {
        session.setScheme(scheme);
        session.setObserver(&release);
    }
    int status = 0;
    try {
        status = session.run();
    } catch (const model::OptionError& error) {
        sessionStreams.discard();
        const std::string line = "lido-run: --" + error.option() + ": " + error.what() +
                                 " (lido-run --help tells more)\n";
        streams.writeError(line.data(), line.size());
        return kExitUsage;
    }
    sessionStreams.release();
    const model::FaceCentredRuns* runs = session.faceCentred();
    if (runs == nullptr || session.runsDone() == 0) {
        return status;
    }
    const output::SchemeDescription description = describe(session, folder, *runs);
    const std::string name = output::schemeFileName(description.base);
    if (const int error = writeFile(folder, name, output::schemeJson(description)); error != 0) {
        const std::string line =
            "lido-run: cannot write " + name + ": " + std::strerror(error) + "\n";
        streams.writeError(line.data(), line.size());
        return status != 0 ? status : kExitCannotWrite;
    }
    return status;
}

}  // namespace lido::run
