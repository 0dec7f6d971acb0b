// Runs a program of this project as a user would: in a folder of its own, with standard input
// from a file, a pipe or a real pseudo-terminal, and captures every byte it writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lido::testing {

enum class InputMode {
    File,      // standard input redirected from a file holding the input bytes
    Pipe,      // standard input is a pipe fed with the input bytes
    Terminal,  // standard input and output are a pseudo-terminal (canonical mode, no echo)
};

struct RunOptions {
    std::vector<std::string> args;  // after the program name
    std::string input;              // bytes for standard input; in a terminal, typed lines
    InputMode mode = InputMode::File;
    std::filesystem::path workDir;  // current directory of the program
    int timeoutSeconds = 30;
    long openFileLimit = -1;      // RLIMIT_NOFILE for the program, when not -1
    long addressSpaceLimit = -1;  // RLIMIT_AS in bytes (ulimit -v sets it in kB), when not -1
    // Run where file permissions apply (for permission tests): as this user when it is not root;
    // under root as an unprivileged user, from a copy of the program that this user may reach.
    bool dropPrivileges = false;
    bool suspendKey = false;  // terminal: Ctrl-Z suspends, as on a user's terminal
    std::string typeAfter;    // the input is fed once standard output holds this text
};

struct RunResult {
    std::string out;  // standard output (in a terminal: what the program wrote to it)
    std::string err;  // standard error
    int exitStatus = -1;
    int signal = 0;  // the signal that ended the program, 0 if it exited
    bool timedOut = false;
    int suspendKeyAfter = -1;  // terminal: its suspend character once the program has ended
};

RunResult runProgram(const std::string& program, const RunOptions& options);

// The lido executable under test.
const std::string& lidoPath();
RunResult runLido(const RunOptions& options);

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

// Bytes of a file; throws if it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Makes the file hold exactly these bytes; throws if it cannot be written.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// True when running as root: permission tests then drop privileges.
bool runningAsRoot();

// Why a program cannot be run under file permissions here, or "" when it can: always when not
// running as root, and under root when the system has an unprivileged user to run it as.
std::string whyPermissionsCannotApply();

// Runs lido in the folder with the answers on standard input (from a file).
RunResult runLidoIn(const TempDir& dir, const std::string& answers);

// The first line of a run-time error report (after its empty line), or "" when there is none.
std::string reportLine(const RunResult& result);

// Lines joined with CR LF, each line followed by CR LF.
std::string crlfLines(const std::vector<std::string>& lines);

}  // namespace lido::testing
