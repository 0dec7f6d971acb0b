// The answers, the folder and lido's arguments on a tool's command line.
#include "driver/answers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/text.h"

namespace lido::driver {

namespace {

// Callers pass the option's name without its dashes. It never returns, so they need no code after
// it.
[[noreturn]] void wrong(const std::string& option, const std::string& what) {
    throw CommandLineError("--" + option + ": " + what);
}

// Closes the descriptor when it goes.
class Descriptor {
  public:
    // Takes over the descriptor. The negative result of a failed open may be passed too and is not
    // closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same number twice, perhaps after it had been given to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

// The name must start with a dash: "--year" gives "year" and "-y" gives "y".
std::string CommandOption::key() const {
    return name_.substr(name_.starts_with("--") ? 2 : 1);
}

// An attached value wins, even an empty one as in "--name=". Otherwise the next argument is taken
// whatever it looks like, a leading dash included, and next_ moves on to it, so a second call
// would take the argument after that.
std::string CommandOption::value() {
    if (attached_) {
        return *attached_;
    }
    if (next_ + 1 >= args_.size()) {
        throw CommandLineError(name_ + ": needs a value");
    }
    return args_[++next_];
}

// Refuses forms such as "--help=yes".
void CommandOption::noValue() const {
    if (attached_) {
        throw CommandLineError(name_ + ": takes no value");
    }
}

// Sorts the arguments in one pass and judges the count of names only at the end, so options and
// names may be mixed. Options not known here go to the handler, whose false means that it does not
// know them either.
AnswerArguments parseAnswerArguments(const std::vector<std::string>& args,
                                     const OptionHandler& option) {
    AnswerArguments answers;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything after the first "--" goes to lido unread, further "--" included.
        if (arg == "--") {
            answers.lidoArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                         args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);  // "-" alone is a name too
            continue;
        }
        std::string name = arg;
        std::optional<std::string> attached;
        // Only long options are split, and at the first equals sign: "--answers=a=b" has the value
        // "a=b", while "-a=b" stays one name and goes to the handler.
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            attached = arg.substr(equals + 1);
        }
        CommandOption given(name, attached, args, i);
        if (name == "-h" || name == "--help") {
            given.noValue();
            answers.help = true;
        } else if (name == "-a" || name == "--answers") {
            // Tested before value() so that the message asks for a file's name instead of just a
            // value.
            if (!attached && i + 1 >= args.size()) {
                wrong("answers", "needs the name of a file");
            }
            std::string file = given.value();
            if (answers.file) {
                wrong("answers", "given twice");
            }
            answers.file = std::move(file);
        } else if (!option(given)) {
            throw CommandLineError("unknown option " + text::shownQuoted(name));
        }
    }
    // Leaves before the names are counted, so that asking for help works without any answers. The
    // lines and the folder are then not filled in.
    if (answers.help) {
        return answers;
    }
    // Without a file the first three names are the answers, and one more may follow as the folder.
    // So 3 or 4 names are accepted, or 0 or 1 with --answers.
    const std::size_t answerCount = answers.file ? 0 : 3;
    if (positional.size() != answerCount && positional.size() != answerCount + 1) {
        throw CommandLineError(answers.file
                                   ? "with --answers, give at most a folder (" +
                                         std::to_string(positional.size()) + " names given)"
                                   : "give the answers: --answers FILE, or BASE YEARS FILES (" +
                                         std::to_string(positional.size()) + " names given)");
    }
    answers.lines.assign(positional.begin(),
                         positional.begin() + static_cast<std::ptrdiff_t>(answerCount));
    // answerBytes ends each answer with a line end, so one inside an answer would push the later
    // answers to the wrong lines.
    for (const std::string& line : answers.lines) {
        if (line.find_first_of("\r\n") != std::string::npos) {
            throw CommandLineError("the answer " + text::shownQuoted(line) +
                                   " holds a line end: give one answer line each");
        }
    }
    if (positional.size() > answerCount) {
        answers.folder = positional.back();
    }
    return answers;
}

// Returns the whole content or throws. Exactly `limit` bytes are accepted; the size is tested
// after each block, so at most one block too many is held. If standardInput is null, "-" is opened
// as a file of that name.
std::string readArgumentFile(const std::string& option, const std::string& path,
                             io::Streams* standardInput, std::size_t limit) {
    std::string bytes;
    char block[65536];
    if (path == "-" && standardInput != nullptr) {
        while (true) {
            // Gives the count of bytes read, 0 at the end, or the negated errno.
            const long got = standardInput->readInput(block, sizeof block);
            if (got < 0) {
                wrong(option, "cannot read standard input: " +
                                  std::string(std::strerror(static_cast<int>(-got))));
            }
            if (got == 0) {
                return bytes;
            }
            bytes.append(block, static_cast<std::size_t>(got));
            if (bytes.size() > limit) {
                wrong(option, "standard input holds more than " + std::to_string(limit) + " bytes");
            }
        }
    }
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved first, because building the message could change errno.
        const int error = errno;
        wrong(option, "cannot read " + text::shownQuoted(path) + ": " + std::strerror(error));
    }
    struct stat status {};
    // Opening a folder for reading succeeds and only the read would fail, so this test gives the
    // clearer message.
    if (::fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        wrong(option, text::shownQuoted(path) + " is a folder, not a file");
    }
    while (true) {
        const ssize_t got = ::read(fd.get(), block, sizeof block);
        // A signal broke off the read before any data came, so it is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            wrong(option, "cannot read " + text::shownQuoted(path) + ": " + std::strerror(error));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(block, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            wrong(option,
                  text::shownQuoted(path) + " holds more than " + std::to_string(limit) + " bytes");
        }
    }
}

std::string answerBytes(const AnswerArguments& answers, io::Streams& streams) {
    if (answers.file) {
        return readArgumentFile("answers", *answers.file, &streams, kMaxAnswerBytes);
    }
    std::string bytes;
    // The answers "a", "2" and "3" become "a\n2\n3\n", the form in which a file of answers would
    // hold them.
    for (const std::string& line : answers.lines) {
        bytes += line + "\n";
    }
    return bytes;
}

}  // namespace lido::driver
