// Hostile inputs through the real program: malformed files and answers, values at every boundary,
// the largest inputs, and a file system that refuses. Each case asserts the exit status, the exact
// report (or none), the exact dialogue, the exact scripts written, that every file already in the
// folder is left byte for byte as it was, and that no other file appears.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "hostile_cases.h"
#include "permissions.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

using namespace hostile;

// Runs the program with standard input from a pipe and lowers its limit of open files once it
// has written its first question, so that the dynamic loader has started it.
RunResult runWithLateFileLimit(const RunOptions& options, long limit) {
    RunResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(options.workDir.c_str()) != 0) {
            _exit(127);
        }
        signal(SIGPIPE, SIG_DFL);
        execl(lidoPath().c_str(), lidoPath().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool limited = false;
    int fds[2] = {out[0], err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    while (fds[0] >= 0 || fds[1] >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        struct pollfd wanted[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(wanted, 2, 100) < 0 && errno != EINTR) {
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k] < 0 || wanted[k].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[k], buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[k]);
                fds[k] = -1;
            }
        }
        if (!limited && result.out.find("Inserire un nome per i file") != std::string::npos) {
            const struct rlimit files = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (prlimit(child, RLIMIT_NOFILE, &files, nullptr) != 0) {
                ADD_FAILURE() << "prlimit: " << std::strerror(errno);
            }
            limited = true;
            if (write(in[1], options.input.data(), options.input.size()) < 0) {
                ADD_FAILURE() << "write: " << std::strerror(errno);
            }
            close(in[1]);
        }
    }
    if (!limited) {
        close(in[1]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

SessionResult runInMemory(const Case& c) {
    io::MemoryFolder folder = inMemory(c);
    return runSession(folder, c.answers, c.args);
}

struct Battery : ::testing::TestWithParam<Case> {};

TEST_P(Battery, EndsAsExpectedAndTouchesNothingElse) {
    const Case& c = GetParam();
    if (c.fileLimitAfterStart >= 0 && kSanitized) {
        GTEST_SKIP() << "the sanitizers' runtime needs free descriptors of its own (a pipe to "
                        "check a pointer's type); the builds without sanitizers run this case";
    }
    if (c.readOnlyFolder) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    TempDir dir;
    // A script of an earlier execution, which no case may touch.
    populate(dir, c);
    const std::map<std::string, std::string> before = snapshot(dir.path());
    if (c.readOnlyFolder) {
        makeReadOnly(dir.path());
    }

    RunOptions options;
    options.input = c.answers;
    options.args = c.args;
    options.workDir = dir.path();
    options.timeoutSeconds = 120;
    options.dropPrivileges = c.readOnlyFolder;
    const RunResult result = c.fileLimitAfterStart >= 0
                                 ? runWithLateFileLimit(options, c.fileLimitAfterStart)
                                 : runLido(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, expectedOutput(c));

    std::map<std::string, std::string> expected = before;
    for (const auto& [name, bytes] : c.scripts) {
        expected[name] = bytes;
    }
    const std::map<std::string, std::string> after = snapshot(dir.path());
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        const auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is missing";
        } else if (found->second != bytes) {
            const std::string shown = found->second.size() < 400 ? found->second : "(long)";
            ADD_FAILURE() << name << " holds " << found->second.size() << " bytes, expected "
                          << bytes.size() << ": " << shown;
        }
    }
    for (const auto& [name, bytes] : after) {
        EXPECT_TRUE(expected.count(name) == 1) << "unexpected file " << name;
    }

    // The same case in process, on a folder in memory: the program's bytes.
    const SessionResult inMemory = runInMemory(c);
    EXPECT_EQ(inMemory.exitStatus, result.exitStatus);
    EXPECT_EQ(inMemory.out, result.out);
    EXPECT_EQ(inMemory.err, result.err);
    EXPECT_TRUE(inMemory.files == filesOf(dir.path())) << "the files differ";
}

// In memory the case needs neither another user nor a lowered limit of descriptors, so it runs
// in every build.
TEST_P(Battery, InMemoryEndsAsExpected) {
    const Case& c = GetParam();
    const SessionResult result = runInMemory(c);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, expectedOutput(c));
    std::map<std::string, std::string> expected;
    expected[kOldScript] = straightScript(2);
    for (const Entry& entry : c.entries) {
        if (entry.kind == Entry::Kind::File) {
            expected[entry.name] = entry.bytes;
        }
    }
    for (const auto& [name, bytes] : c.scripts) {
        expected[name] = bytes;
    }
    EXPECT_TRUE(result.files == expected) << "the files differ";
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, Battery, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace lido::testing
