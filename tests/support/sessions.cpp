/*
 * Runs a driver session inside the test process on an in-memory folder and streams, and returns
 * its exit status, output and the folder's files as the session left them. filesOf puts a real
 * folder into the same map form, so the two can be compared.
 */
#include "sessions.h"

#include "run_program.h"

namespace lido::testing {

SessionResult runSession(io::MemoryFolder& folder, const std::string& answers,
                         const std::vector<std::string>& args, driver::SessionObserver* observer) {
    io::MemoryStreams streams(answers);
    driver::Session session(folder, streams, args);
    session.setObserver(observer);
    SessionResult result;
    result.exitStatus = session.run();
    result.out = streams.out;
    result.err = streams.err;
    result.files = folder.files();
    return result;
}

SessionResult runSession(const std::map<std::string, std::string>& files,
                         const std::string& answers, const std::vector<std::string>& args,
                         driver::SessionObserver* observer) {
    io::MemoryFolder folder(files);
    return runSession(folder, answers, args, observer);
}

std::map<std::string, std::string> filesOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Subfolders are passed over and not searched, so the keys are plain file names.
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = readFile(entry.path());
        }
    }
    return files;
}

}  // namespace lido::testing
