// The inspector (internal): watches a dry run as it reads, as each run starts and ends, and at
// its end, keeps what it saw and puts each finding in its place in the report.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "findings.h"

namespace lido::check {

// The session's folder, watched: it names the run's inputs and scripts, and does not let the
// dry run open a FIFO or a socket, or read a device. Such an open is refused, the refusal kept
// as the place where the dry run stopped, and the session then ends through its own failure
// path.
class GuardedFolder final : public io::FolderFilter {
  public:
    explicit GuardedFolder(CheckedFolder& folder)
        : FolderFilter(folder.sessionFolder()), folder_(folder) {}

    void watch(const driver::Session& session) { session_ = &session; }
    const std::string& inputName() const { return inputName_; }
    const std::string& scriptName() const { return scriptName_; }
    const std::optional<Unforeseeable>& stop() const { return stop_; }

    io::Opened open(const std::string& name, io::Access access, bool create) override;

  private:
    CheckedFolder& folder_;
    const driver::Session* session_ = nullptr;
    std::string inputName_;
    std::string scriptName_;
    std::optional<Unforeseeable> stop_;
};

class Inspector final : public driver::SessionObserver {
  public:
    Inspector(CheckedFolder& folder, GuardedFolder& guard, Report& report, std::string_view answers,
              const std::vector<std::string>& lidoArguments);

    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;
    virtual ~Inspector() = default;

    records::ReadObserver& readObserver() { return reads_; }

    void answered(const driver::Session& session) override;
    void coastlineLoaded(const driver::Session& session) override;
    void runStarting(const driver::Session& session) override;
    void runFinished(const driver::Session& session) override;

    // After the dry run: the failure, the answers and the files, in the report's order.
    void conclude(const driver::Session& session);
    // After a dry run that lido-run's refusal of the scheme's options ended.
    void refused(const driver::Session& session, const model::OptionError& error);

  private:
    void concludeFailure(const driver::Session& session);
    ForeseenRun& currentRun() { return report_.runs.back(); }

    CheckedFolder& folder_;
    GuardedFolder& guard_;
    Report& report_;
    const std::vector<std::string>& lidoArguments_;
    std::optional<std::vector<std::string>> listing_;  // the folder before the dry run

    ReadLog reads_;
    InputLines lines_;
    std::set<std::string> filesReported_;
    RunWatch watch_;  // the run under way
    // The odd-even measures of each run, with where their findings go among the run findings;
    // the drift at the low end of the session's runs, by activeFirst, and as each wave-climate
    // file's first run starts.
    std::vector<std::pair<std::size_t, OddEvenSeen>> oddEven_;
    std::map<std::int32_t, DriftRange> drifts_;
    std::map<std::string, double> fileDrifts_;
    // The scheme's description, given or in the folder, and the folder's scripts against it.
    std::optional<DescriptionSeen> description_;

    std::vector<Finding> answerFindings_, fileFindings_, coastFindings_, runFindings_;
};

}  // namespace lido::check
