// Input files: the name handed to the file system, and the open that never creates a file.
#include <string>

#include "records/reader.h"

namespace lido::records {

std::string_view fileSystemName(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string FileNames::resolve(std::string_view nameText, int channel, ConsoleWriter& console,
                               InputSource& keyboard) {
    if (std::string_view name = fileSystemName(nameText); !name.empty()) {
        return std::string(name);
    }
    while (nextUnused_ < names_.size()) {
        std::string_view argument = fileSystemName(names_[nextUnused_++]);
        if (!argument.empty()) {
            return std::string(argument);
        }
    }
    const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT " +
                               std::to_string(channel) + "? ";
    while (true) {
        console.writePrompt(prompt);
        const std::string answer = keyboard.readLine();
        if (std::string_view name = fileSystemName(answer); !name.empty()) {
            return std::string(name);
        }
    }
}

InputFile::InputFile(Io& io, int channel, std::string_view nameText) : folder_(io.folder) {
    std::string name = io.resolveName(nameText, channel);
    // Read-write first, as every file of the program is opened; then read-only, then write-only
    // (that one opens but cannot be read). The cause reported is that of the last attempt.
    io::Opened opened = folder_.open(name, io::Access::ReadWrite, false);
    if (opened.handle < 0) {
        opened = folder_.open(name, io::Access::ReadOnly, false);
    }
    if (opened.handle < 0) {
        opened = folder_.open(name, io::Access::WriteOnly, false);
    }
    if (opened.handle < 0) {
        failIo(openError(opened.error), IoAction::Open, name);
    }
    handle_ = opened.handle;
    source_.emplace(folder_, handle_, std::move(name));
    source_->setObserver(io.observer);
}

InputFile::~InputFile() {
    close();
}

void InputFile::close() {
    if (source_) {
        source_.reset();
        folder_.close(handle_);
        handle_ = -1;
    }
}

}  // namespace lido::records
