// The face-centred session's description, from the session and the scripts in its folder.
#include "driver/description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "driver/driver.h"
#include "records/reader.h"

namespace lido::driver {

namespace {

// Writes `bytes` as `name` under the folder `dir` without following a symbolic link: not one
// planted at the name (it is replaced by the file, through a temporary beside it and a rename),
// nor one standing for a folder on the way. 0, or the errno of the failure.
int writeWithoutLinks(int dir, const std::string& name, const std::string& bytes) {
    // O_NOFOLLOW covers only the last part of a path, so the folders are opened one by one. `at`
    // is the folder reached so far and `leaf` the path still to go. `walked` is the descriptor to
    // close, and stays -1 while `at` is the caller's own, which must remain open.
    int at = dir;
    std::string leaf = name;
    int walked = -1;
    for (std::size_t slash; (slash = leaf.find('/')) != std::string::npos;) {
        // A slash in front of the untouched name means an absolute path, and the walk then starts
        // at "/". Once something has been cut off, a leading slash is only a doubled one.
        if (slash == 0 && leaf.size() < name.size()) {
            leaf.erase(0, 1);  // "a//b" is "a/b"
            continue;
        }
        const std::string part = slash == 0 ? std::string("/") : leaf.substr(0, slash);
        // O_PATH needs no permission to list the folder. O_DIRECTORY makes a symbolic link fail
        // here, where O_PATH with O_NOFOLLOW alone would open the link itself.
        const int next = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before the close below, which may change errno.
        const int error = errno;
        if (walked >= 0) {
            ::close(walked);
        }
        if (next < 0) {
            return error;
        }
        at = walked = next;
        leaf.erase(0, slash + 1);
    }
    // Every return after the walk goes through this, so that the last folder opened is closed.
    const auto finish = [&](int error) {
        if (walked >= 0) {
            ::close(walked);
        }
        return error;
    };
    // Does not truncate yet, as what was opened is only looked at further down. ELOOP means that
    // the name itself is a symbolic link.
    int fd = ::openat(at, leaf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::string temporary;
    if (fd < 0 && errno == ELOOP) {
        // O_EXCL accepts only a name that does not exist yet. A taken one leads to the next
        // number, up to 100 tries, and any other error ends the search. For "run.json" and process
        // 812 the first try is ".run.json.812.0".
        for (int k = 0; fd < 0 && k < 100; ++k) {
            temporary = "." + leaf + "." + std::to_string(::getpid()) + "." + std::to_string(k);
            fd = ::openat(at, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
    }
    if (fd < 0) {
        return finish(errno);
    }
    int error = 0;
    struct stat status {};
    // Clears an older, longer content so that none of it remains after the new bytes. Devices and
    // pipes are written without this.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = io::writeAll(fd, bytes.data(), bytes.size());
    }
    // A write error may only show at the close, so it counts unless an earlier error is already
    // held.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    // The rename replaces the link and leaves its target alone. It is done only after a complete
    // write, and after a failure the temporary is removed.
    if (!temporary.empty()) {
        if (error == 0 && ::renameat(at, temporary.c_str(), at, leaf.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::unlinkat(at, temporary.c_str(), 0);
        }
    }
    return finish(error);
}

// Whether the name is a regular file: what a link at a script's name leads to when it is a
// device (/dev/full, /dev/zero) is never read back.
bool isRegularFile(io::Folder& folder, const std::string& name) {
    const io::Opened opened = folder.open(name, io::Access::ReadOnly, false);
    if (opened.handle < 0) {
        return false;
    }
    const bool regular = folder.isRegularFile(opened.handle);
    folder.close(opened.handle);
    return regular;
}

}  // namespace

// Gives nothing for a session without face-centred runs or before the first run is done. Scripts
// that cannot be read do not make it fail: their runs are listed without size and hash.
std::optional<output::SchemeDescription> describeScheme(const Session& session,
                                                        io::Folder& folder) {
    const model::FaceCentredRuns* runs = session.faceCentred();
    if (runs == nullptr || session.runsDone() == 0) {
        return std::nullopt;
    }
    output::SchemeDescription d;
    d.scheme.kind = model::SchemeKind::FaceCentred;
    d.scheme.faceCentred = runs->options();
    // Without a state the stretch stays as the options gave it. With one, the stretch in use
    // replaces it.
    if (const model::FaceCentredModel* state = runs->state(); state != nullptr) {
        d.pointCount = state->pointCount();
        d.scheme.faceCentred.first = state->stretch().first;
        d.scheme.faceCentred.last = state->stretch().last;
    }
    const auto& base = session.baseName();
    d.base = std::string(records::fileSystemName({base.data(), base.size()}));
    const std::int32_t files = session.files();
    for (std::size_t k = 0; k < runs->runs().size(); ++k) {
        output::SchemeRun run;
        // The runs are in order of year and then file, both counted from 1. With 3 files a year,
        // run k = 4 is year 4 / 3 + 1 = 2 and file 4 % 3 + 1 = 2.
        run.year = static_cast<std::int32_t>(static_cast<std::int64_t>(k) / files + 1);
        run.file = static_cast<std::int32_t>(static_cast<std::int64_t>(k) % files + 1);
        const auto text = scriptText(base, run.year, run.file);
        run.script = std::string(records::fileSystemName({text.data(), text.size()}));
        run.facts = runs->runs()[k];
        if (run.facts.finished && !run.script.empty()) {
            // A name that is not a regular file is treated as missing, since reading a device
            // might never end.
            const io::WholeFile script = isRegularFile(folder, run.script)
                                             ? io::readWhole(folder, run.script)
                                             : io::WholeFile{{}, ENOENT};
            if (script.error == 0) {
                run.scriptSize = script.bytes.size();
                run.scriptHash = output::scriptHash(script.bytes);
            }
        }
        d.runs.push_back(std::move(run));
    }
    return d;
}

// Returns 0 or the error. A real folder has a descriptor to walk from, so it takes the way that
// follows no links; other folders are written through their own interface.
int writeSchemeDescription(io::Folder& folder, const output::SchemeDescription& description) {
    const std::string bytes = output::schemeJson(description);
    if (auto* real = dynamic_cast<io::RealFolder*>(&folder); real != nullptr) {
        return writeWithoutLinks(real->descriptor(), output::schemeFileName(description.base),
                                 bytes);
    }
    const io::Opened opened =
        folder.open(output::schemeFileName(description.base), io::Access::ReadWrite, true);
    if (opened.handle < 0) {
        return opened.error;
    }
    int error = folder.isRegularFile(opened.handle) ? folder.truncate(opened.handle) : 0;
    if (error == 0) {
        error = folder.write(opened.handle, bytes.data(), bytes.size());
    }
    // The handle is closed after a failure too, and the earlier error is the one returned.
    const int closed = folder.close(opened.handle);
    return error != 0 ? error : closed;
}

}  // namespace lido::driver
