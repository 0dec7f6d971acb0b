// The reports of failed opens and writes, chosen by the reason the system gives.
#include <cerrno>

#include "records/records.h"

namespace lido::records {

// Groups the system's open errors into one report each. No case has a break, so the switch depends
// on failIo not returning; otherwise ENOENT would run on into the access report.
void failOpen(int error, std::string_view name) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            failIo(6416, IoAction::Open, name, "file not found: no such file or directory");
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            failIo(6414, IoAction::Open, name,
                   "access denied: permission to open the file refused");
        case EEXIST:
            failIo(6415, IoAction::Open, name, "file already exists");
        case EINVAL:
        case ENAMETOOLONG:
            failIo(6412, IoAction::Open, name, "invalid argument: the file name is not valid");
        // Covers both limits on open files, the process's own (EMFILE) and the whole system's
        // (ENFILE).
        case EMFILE:
        case ENFILE:
            failIo(6417, IoAction::Open, name, "too many open files");
        default:
            failIo(6410, IoAction::Open, name, "the system refused to open the file");
    }
}

// Takes the action from the caller, unlike failOpen, and relies on failIo in the same way. A file
// over its size limit (EFBIG) or a used-up quota (EDQUOT) is reported as a full device, 6422.
void failWrite(int error, IoAction action, std::string_view name) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            failIo(6422, action, name, "no space left on device");
        case EACCES:
        case EPERM:
        case EBADF:
        case EROFS:
            failIo(6421, action, name, "access denied: the file cannot be written");
        default:
            failIo(6423, action, name, "the system refused to write the file");
    }
}

}  // namespace lido::records
