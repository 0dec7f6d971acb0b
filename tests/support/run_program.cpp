/*
 * Runs a program in a forked child, with its standard streams on pipes, a file or a
 * pseudo-terminal, and records its output and how it ended. runProgram first settles which user
 * and which copy of the program to use, then hands over to runWithTerminal or runWithStreams. Both
 * wire up the descriptors, send the child through prepareChild and execProgram, and leave feeding,
 * reading and waiting to collect in the parent. The unprivileged user and the program copies are
 * worked out once and kept for the life of the process.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef LIDO_EXECUTABLE
#error "LIDO_EXECUTABLE must name the lido executable"
#endif

namespace lido::testing {

namespace {

namespace fs = std::filesystem;

// For the child after a fork. Once the streams are in place, descriptor 2 is the error pipe, so
// the message lands in the result's err with exit status 127. _exit skips static destructors,
// which in a child could delete the program copies the parent still uses.
[[noreturn]] void childFail(const char* what) {
    dprintf(2, "test harness: %s: %s\n", what, std::strerror(errno));
    _exit(127);
}

// True when every folder on the way to `folder` lets other users through.
bool othersMayEnter(const fs::path& folder) {
    std::error_code error;
    fs::path path = fs::absolute(folder, error);
    if (error) {
        return false;
    }
    // The folder and its parents up to the root each need the search bit for others. Read
    // permission does not matter, so 0711 passes, while a single 0700 on the way gives false.
    for (;; path = path.parent_path()) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !(info.st_mode & S_IXOTH)) {
            return false;
        }
        if (path == path.root_path()) {
            return true;
        }
    }
}

// Where temporary folders go: the system's temporary folder, unless root's is closed to the
// unprivileged user that permission tests run as, who must enter them; then /tmp.
const fs::path& tempRoot() {
    static const fs::path root = [] {
        std::error_code error;
        fs::path folder = fs::temp_directory_path(error);
        if (error || (geteuid() == 0 && !othersMayEnter(folder))) {
            folder = "/tmp";
        }
        return folder;
    }();
    return root;
}

// A fresh folder under the temporary folder, with the given permissions.
fs::path makeTempFolder(const std::string& prefix, mode_t mode) {
    std::string pattern = (tempRoot() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed in " + tempRoot().string() + ": " +
                                 std::strerror(errno));
    }
    chmod(pattern.c_str(), mode);
    return pattern;
}

// The user that root runs programs as for permission tests: "nobody", or else the first user in
// the user database that is neither root nor in root's group.
struct Unprivileged {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string whyNone;  // empty when the user can be had
};

// The order matters: once setuid has given up root, the process may no longer change its groups.
// The chain stops at the first refusal and leaves errno for the caller to report.
bool becomeUser(const Unprivileged& user) {
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

// Settled once per process. runProgram gets here through whyPermissionsCannotApply before it
// forks, so the child in prepareChild finds the answer ready and starts no probe of its own.
const Unprivileged& unprivilegedUser() {
    static const Unprivileged user = [] {
        Unprivileged found;
        if (const struct passwd* nobody = getpwnam("nobody")) {
            found = {nobody->pw_name, nobody->pw_uid, nobody->pw_gid, ""};
        } else {
            setpwent();
            while (const struct passwd* entry = getpwent()) {
                if (entry->pw_uid != 0 && entry->pw_gid != 0) {
                    found = {entry->pw_name, entry->pw_uid, entry->pw_gid, ""};
                    break;
                }
            }
            endpwent();
        }
        if (found.name.empty()) {
            found.whyNone =
                "running as root, which file permissions do not stop, and the system has no "
                "other user to run the program as";
            return found;
        }
        // The system may still refuse the change (a user namespace that maps root alone).
        const pid_t child = fork();
        if (child < 0) {
            throw std::runtime_error("fork failed");
        }
        // Tried in a child because the change cannot be undone. The exit status carries the
        // outcome: 0 for success, otherwise errno, so a refusal with EINVAL exits with 22 and the
        // parent turns 22 back into text. An errno outside 1 to 255 would not fit and becomes
        // EPERM.
        if (child == 0) {
            _exit(becomeUser(found) ? 0 : (errno > 0 && errno < 256 ? errno : EPERM));
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : EPERM;
            found.whyNone =
                "running as root, which file permissions do not stop, and the system "
                "does not let a process become user \"" +
                found.name + "\": " + std::strerror(code);
        }
        return found;
    }();
    return user;
}

// Copies of programs that the unprivileged user may execute, each in a folder of its own that is
// removed when the tests end: the build folder may lie in a folder that only its owner may enter
// (a clone in a private folder), and the copy is always made, so that both cases run the same way.
class ReachableCopies {
  public:
    ReachableCopies() = default;
    ReachableCopies(const ReachableCopies&) = delete;
    ReachableCopies& operator=(const ReachableCopies&) = delete;
    ~ReachableCopies() {
        std::error_code ignored;
        for (const auto& [program, copy] : copies_) {
            fs::remove_all(fs::path(copy).parent_path(), ignored);
        }
    }

    // Copies a program on the first request and returns the same path afterwards. The reference
    // stays good while the object lives, since inserting into a std::map does not move its other
    // elements.
    const std::string& of(const std::string& program) {
        auto found = copies_.find(program);
        if (found == copies_.end()) {
            const fs::path folder = makeTempFolder("lido-exec", 0755);
            const fs::path copy = folder / fs::path(program).filename();
            fs::copy_file(program, copy);
            fs::permissions(copy, static_cast<fs::perms>(0755));
            found = copies_.emplace(program, copy.string()).first;
        }
        return found->second;
    }

  private:
    std::map<std::string, std::string> copies_;
};

// Runs in the child between fork and exec. Privileges are dropped after chdir, so workDir may lie
// where the unprivileged user could not go by itself. A refused step ends the child in childFail
// instead of starting the program without it.
void prepareChild(const RunOptions& options) {
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) {
        childFail("chdir");
    }
    if (options.openFileLimit >= 0) {
        struct rlimit limit;
        // Soft and hard limit alike, so an unprivileged program cannot raise it again. The number
        // is one above the highest descriptor allowed: 16 permits 0 to 15.
        limit.rlim_cur = static_cast<rlim_t>(options.openFileLimit);
        limit.rlim_max = static_cast<rlim_t>(options.openFileLimit);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            childFail("setrlimit");
        }
    }
    if (options.addressSpaceLimit >= 0) {
        struct rlimit limit;
        limit.rlim_cur = static_cast<rlim_t>(options.addressSpaceLimit);
        limit.rlim_max = static_cast<rlim_t>(options.addressSpaceLimit);
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            childFail("setrlimit");
        }
    }
    if (options.dropPrivileges && geteuid() == 0 && !becomeUser(unprivilegedUser())) {
        childFail("drop privileges");
    }
    // A signal that the harness ignores would stay ignored across exec, so the default actions are
    // put back first.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void execProgram(const std::string& program, const RunOptions& options) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : options.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    childFail("exec");
}

// Collects output from the given descriptors and feeds input until every output is closed or
// the time runs out; then waits for the child.
void collect(pid_t child, int outFd, int errFd, int inFd, const std::string& input,
             const RunOptions& options, RunResult& result) {
    // Takes over the three descriptors and closes them by the end. One loop serves both outputs
    // and the input, because finishing with one of them first could leave the program stuck on
    // another's full pipe.
    std::size_t fed = 0;
    // Closing a pipe gives the program end of file at once, even when typeAfter is set. A terminal
    // stays open through its other handles, so there the end has to be a Ctrl-D byte in the input.
    if (inFd >= 0 && input.empty()) {
        close(inFd);
        inFd = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    char buffer[65536];
    while (outFd >= 0 || errFd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        struct pollfd fds[3];
        int count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outFd >= 0) {
            fds[count] = {outFd, POLLIN, 0};
            outIndex = count++;
        }
        if (errFd >= 0) {
            fds[count] = {errFd, POLLIN, 0};
            errIndex = count++;
        }
        const bool typing =
            options.typeAfter.empty() || result.out.find(options.typeAfter) != std::string::npos;
        // Left out until the awaited text has appeared: an input with room is ready for writing at
        // once, so poll would not sleep and the loop would spin.
        if (inFd >= 0 && typing) {
            fds[count] = {inFd, POLLOUT, 0};
            inIndex = count++;
        }
        // Sleeping at most 200 ms also keeps the value within int for long timeouts. When nothing
        // happens, poll returns 0 with the revents at zero, and the steps below do nothing.
        int ready =
            poll(fds, static_cast<nfds_t>(count), static_cast<int>(std::min<long long>(left, 200)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Any event leads to a read, a hang-up included, so bytes still queued after the program
        // closed its end are collected before the end is seen.
        auto drain = [&](int index, int& fd, std::string& sink) {
            if (index < 0 || fds[index].revents == 0) {
                return;
            }
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                sink.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // A pipe ends with a read of 0 bytes. A pseudo-terminal's master fails with EIO
                // instead once the program's side is closed, and that counts as the end too.
                close(fd);
                fd = -1;
            }
        };
        drain(outIndex, outFd, result.out);
        drain(errIndex, errFd, result.err);
        if (inIndex >= 0 && fds[inIndex].revents != 0) {
            if (fds[inIndex].revents & (POLLERR | POLLHUP)) {
                close(inFd);
                inFd = -1;
            } else {
                // The descriptor does not block, so a write may take less than it is offered, and
                // fed keeps the place. With full writes, 10000 bytes go as 4096, 4096 and 1808,
                // and then the input is closed.
                ssize_t put = ::write(inFd, input.data() + fed,
                                      std::min<std::size_t>(input.size() - fed, 4096));
                if (put > 0) {
                    fed += static_cast<std::size_t>(put);
                    if (fed == input.size()) {
                        close(inFd);
                        inFd = -1;
                    }
                } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
                    close(inFd);
                    inFd = -1;
                }
            }
        }
    }
    // Closed before the wait, so that a program still reading its input pipe meets end of file
    // instead of holding up waitpid.
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
    if (inFd >= 0)
        close(inFd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

RunResult runWithTerminal(const std::string& program, const RunOptions& options) {
    RunResult result;
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    struct termios mode;
    std::memset(&mode, 0, sizeof mode);
    // Canonical input (one typed line per read), no echo, no output processing, so the master
    // sees exactly the bytes the program writes.
    mode.c_iflag = ICRNL;
    mode.c_oflag = 0;
    mode.c_cflag = CS8 | CREAD | CLOCAL;
    mode.c_lflag = ICANON;
    // With the control characters off, input bytes such as 3 (Ctrl-C) or 21 (Ctrl-U) reach the
    // program as data.
    for (auto& c : mode.c_cc) {
        c = _POSIX_VDISABLE;
    }
    mode.c_cc[VEOF] = 4;  // Ctrl-D ends the input
    if (options.suspendKey) {
        mode.c_lflag |= ISIG;
        mode.c_cc[VSUSP] = 26;
    }
    mode.c_cc[VMIN] = 1;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    struct winsize size = {24, 200, 0, 0};
    int master = -1;
    pid_t child = forkpty(&master, nullptr, &mode, &size);
    if (child < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (child == 0) {
        // forkpty has put the terminal on 0, 1 and 2. Standard error moves to its pipe before
        // prepareChild, whose failures are written there.
        dup2(errPipe[1], 2);
        prepareChild(options);
        execProgram(program, options);
    }
    // If the parent kept its write end, the error pipe would never report its end and collect
    // would run into the timeout.
    close(errPipe[1]);
    // The terminal's input: the whole text, in pieces the line discipline can queue.
    int inFd = dup(master);
    // Handles made with dup share their status flags, so reads from master no longer block either;
    // collect takes EAGAIN as a reason to try again.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
    // A second handle on the terminal, to read its settings once the program has ended.
    int probe = dup(master);
    collect(child, master, errPipe[0], inFd, options.input, options, result);
    struct termios after;
    if (tcgetattr(probe, &after) == 0) {
        result.suspendKeyAfter = after.c_cc[VSUSP];
    }
    close(probe);
    return result;
}

RunResult runWithStreams(const std::string& program, const RunOptions& options) {
    RunResult result;
    // Close-on-exec keeps these pipe ends out of the program; the copies that dup2 makes on 0, 1
    // and 2 do not inherit the flag.
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::string inputFile;
    if (options.mode == InputMode::Pipe) {
        if (pipe2(inPipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
    } else {
        char name[] = "/tmp/lido-test-input-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) {
            throw std::runtime_error("mkstemp failed");
        }
        if (!options.input.empty() && ::write(fd, options.input.data(), options.input.size()) !=
                                          static_cast<ssize_t>(options.input.size())) {
            throw std::runtime_error("write failed");
        }
        close(fd);
        inputFile = name;
    }
    pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        int in = inPipe[0];
        // Opened before prepareChild drops privileges, as mkstemp makes the file readable by its
        // owner alone. A fresh open also starts at byte 0.
        if (options.mode != InputMode::Pipe) {
            in = open(inputFile.c_str(), O_RDONLY);
            if (in < 0) {
                childFail("open input");
            }
        }
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        prepareChild(options);
        execProgram(program, options);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    int inFd = -1;
    if (options.mode == InputMode::Pipe) {
        close(inPipe[0]);
        inFd = inPipe[1];
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    collect(child, outPipe[0], errPipe[0], inFd, options.input, options, result);
    if (!inputFile.empty()) {
        unlink(inputFile.c_str());
    }
    return result;
}

}  // namespace

RunResult runProgram(const std::string& program, const RunOptions& options) {
    const std::string* path = &program;
    if (options.dropPrivileges && runningAsRoot()) {
        if (const std::string why = whyPermissionsCannotApply(); !why.empty()) {
            throw std::runtime_error(why);
        }
        // Made before any child starts, and removed by this process alone.
        static ReachableCopies copies;
        path = &copies.of(program);
    }
    return options.mode == InputMode::Terminal ? runWithTerminal(*path, options)
                                               : runWithStreams(*path, options);
}

const std::string& lidoPath() {
    static const std::string path = LIDO_EXECUTABLE;
    return path;
}

RunResult runLido(const RunOptions& options) {
    return runProgram(lidoPath(), options);
}

TempDir::TempDir()
    // Readable and writable by the unprivileged user that permission tests run as.
    : path_(makeTempFolder("lido-test", 0777)) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // Folders made read-only by a test must be writable again before they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // An entry is seen before the walk steps into it, so the mode is changed in time for
        // increment to open the folder. Links are passed over, as chmod would follow them to a
        // folder elsewhere.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            chmod(it->path().c_str(), 0777);
        }
    }
    chmod(path_.c_str(), 0777);
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    writeFile(path_ / name, bytes);
}

std::string TempDir::read(const std::string& name) const {
    return readFile(path_ / name);
}

// Links are not followed, so a dangling link counts as existing; an error while looking counts as
// absent.
bool TempDir::exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ignored));
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // Copying an empty file sets a failure flag on bytes, but str() still gives the empty string.
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool runningAsRoot() {
    return geteuid() == 0;
}

std::string whyPermissionsCannotApply() {
    return runningAsRoot() ? unprivilegedUser().whyNone : "";
}

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

RunResult runLidoIn(const TempDir& dir, const std::string& answers) {
    RunOptions options;
    options.input = answers;
    options.workDir = dir.path();
    return runLido(options);
}

// The first two bytes are taken as the empty line's CR LF without a check. For "\r\nBad\r\nmore"
// the search from 2 finds 5, and 5 - 2 = 3 bytes give "Bad"; with no further CR LF the rest is
// returned.
std::string reportLine(const RunResult& result) {
    if (result.err.size() < 2) {
        return "";
    }
    const std::size_t end = result.err.find("\r\n", 2);
    return result.err.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

}  // namespace lido::testing
