// Input files: the name handed to the file system, and the open that never creates a file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "records/records.h"

namespace lido::records {

namespace {

struct CommandLineNames {
    std::vector<std::string> names;
    std::size_t nextUnused = 0;
};

CommandLineNames& commandLineNames() {
    static CommandLineNames names;
    return names;
}

// Up to the first zero byte, without leading and trailing blanks (byte 32 only).
std::string_view trimmedName(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void setCommandLineNames(int argc, const char* const* argv) {
    CommandLineNames& names = commandLineNames();
    names.names.assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    names.nextUnused = 0;
}

std::string resolveFileName(std::string_view nameText, int channel) {
    if (std::string_view name = trimmedName(nameText); !name.empty()) {
        return std::string(name);
    }
    CommandLineNames& names = commandLineNames();
    while (names.nextUnused < names.names.size()) {
        std::string_view argument = trimmedName(names.names[names.nextUnused++]);
        if (!argument.empty()) {
            return std::string(argument);
        }
    }
    const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT " +
                               std::to_string(channel) + "? ";
    while (true) {
        console().writePrompt(prompt);
        const std::string answer = keyboard().readLine();
        if (std::string_view name = trimmedName(answer); !name.empty()) {
            return std::string(name);
        }
    }
}

InputFile::InputFile(int channel, std::string_view nameText) {
    std::string name = resolveFileName(nameText, channel);
    // Read-write first, as every file of the program is opened; then read-only, then write-only
    // (that one opens but cannot be read). The cause reported is that of the last attempt.
    int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        failOpen(errno, name);
    }
    source_.emplace(fd, SourceKind::File, std::move(name));
}

InputFile::~InputFile() {
    close();
}

void InputFile::close() {
    if (source_) {
        const int fd = source_->fd_;
        source_.reset();
        ::close(fd);
    }
}

}  // namespace lido::records
