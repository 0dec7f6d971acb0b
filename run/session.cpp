// lido-run's session: the answers in memory, the console bytes passed on, and the scheme's
// description written beside the scripts.
#include <cstring>

#include "driver/description.h"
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
class Release final : public driver::SessionObserver {
  public:
    explicit Release(AnswerStreams& streams) : streams_(streams) {}
    virtual ~Release() = default;
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    void coastlineLoaded(const driver::Session&) override {
        if (const int error = streams_.release(); error != 0) {
            throw RunTimeError(writeError(error), IoAction::Write, "CON");
        }
    }

  private:
    AnswerStreams& streams_;
};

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
    const auto description = driver::describeScheme(session, folder);
    if (!description) {
        return status;
    }
    if (const int error = driver::writeSchemeDescription(folder, *description); error != 0) {
        const std::string line = "lido-run: cannot write " +
                                 output::schemeFileName(description->base) + ": " +
                                 std::strerror(error) + "\n";
        streams.writeError(line.data(), line.size());
        return status != 0 ? status : kExitCannotWrite;
    }
    return status;
}

}  // namespace lido::run
