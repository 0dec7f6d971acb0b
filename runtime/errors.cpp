/*
 * Turns run-time errors into the text the user sees, from one constant table. An errno from a
 * failed open or write is first mapped to an Error by openError or writeError; failIo then throws
 * it with the action and the file name, while fail throws it alone. The exception's report() looks
 * up the code and builds the lines. Lookup is by position, so the table and the enumeration must
 * change together, which a compile-time check enforces.
 */
#include "runtime/errors.h"

#include <cerrno>
#include <cstdio>

namespace lido {

namespace {

// A letter and a number do not identify an entry: F6101 and M6101 are different errors, and
// RowsOutsideTable and LastRowOutOfRange share F6511 with different messages. Code that must tell
// errors apart has to compare the Error value, not the printed code.
constexpr ErrorInfo kTable[] = {
    {Error::IntegerRange, 'F', 6100, "integer value out of range",
     "correct the value: integers run from -2147483648 to 2147483647", true},
    {Error::IntegerCharacter, 'F', 6101, "invalid character in an integer value",
     "write the integer without a decimal point or any other character; quote a base name that "
     "holds a `*`",
     true},
    {Error::DoubleRange, 'F', 6102, "real value beyond the double-precision range",
     "correct the value: reals above 3.4028235e38 do not fit", true},
    {Error::RealSyntax, 'F', 6103, "invalid real value",
     "correct the value: a real is digits with an optional decimal point and exponent, such as 25, "
     "1.5 or 2.5e-3",
     true},
    {Error::SingleRange, 'F', 6104, "real value beyond the single-precision range",
     "correct the value: reals above 3.4028235e38 do not fit", true},
    {Error::SecondHash, 'F', 6302, "second # in an integer value",
     "correct the value: an integer in a base is written `base#digits`, the base from 2 to 36",
     true},
    {Error::BaseRange, 'F', 6303, "integer base outside 2 to 36",
     "correct the value: an integer in a base is written `base#digits`, the base from 2 to 36",
     true},
    {Error::TypedLineTooLong, 'F', 6407, "typed line longer than 130 characters",
     "type a shorter answer: at most 130 characters", true},
    {Error::CannotRead, 'F', 6500, "the input cannot be read",
     "check the file: it must be a readable file, not a folder", true},
    {Error::EndOfInput, 'F', 6501, "end of input before the read is complete",
     "complete the file or the answers: the read needs more values than remain", true},
    {Error::BadRepeatCount, 'F', 6502, "the repeat count must be a positive integer",
     "correct the repeat count: `r*value` with r a positive integer, once per value", true},
    {Error::SecondRepeatCount, 'F', 6503,
     "repeat count given while copies of another are still due",
     "correct the repeat count: `r*value` with r a positive integer, once per value", true},
    {Error::QuotedNumber, 'F', 6504, "quoted or parenthesised value for a number",
     "remove the quotes or the parentheses around the number", true},
    {Error::ValueTooLong, 'F', 6505, "value longer than 519 characters",
     "shorten the value: a value holds at most 519 characters", true},
    {Error::OpenRefused, 'F', 6410, "the system refused to open the file",
     "check the file and the folder", true},
    {Error::InvalidName, 'F', 6412, "invalid argument: the file name is not valid",
     "shorten the name", true},
    {Error::AccessDenied, 'F', 6414, "access denied: permission to open the file refused",
     "check the folder's and the file's permissions", true},
    {Error::AlreadyExists, 'F', 6415, "file already exists", "remove the file", true},
    {Error::NotFound, 'F', 6416, "file not found: no such file or directory",
     "check the base name and the number of files, and create the file", true},
    {Error::TooManyOpenFiles, 'F', 6417, "too many open files",
     "raise the limit of open files (`ulimit -n`)", true},
    {Error::WriteDenied, 'F', 6421, "access denied: the file cannot be written",
     "make the script writable or remove it", true},
    {Error::DiskFull, 'F', 6422, "no space left on device", "free some space", true},
    {Error::WriteRefused, 'F', 6423, "the system refused to write the file",
     "check where the output goes", true},
    {Error::TooManyPoints, 'F', 6510,
     "more than 10000 coastline points: the coastline holds at most 10000",
     "split the coast: `costa.inp` holds at most 10000 points", true},
    {Error::RowsOutsideTable, 'F', 6511,
     "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to 10000",
     "correct `firstRow` and `rowCount`: the rows must lie within points 1 to 10000", true},
    {Error::LastRowOutOfRange, 'F', 6511,
     "the last wave-climate row firstRow + rowCount - 1 lies outside the 32-bit integer range",
     "correct `firstRow` and `rowCount`: the rows must lie within points 1 to 10000", true},
    {Error::SourceIndexOutOfRange, 'F', 6512,
     "the point-term index pointTermPos / dx + 1 - firstRow lies outside the 32-bit integer "
     "range",
     "correct `pointTermPos` or `dx`", true},
    {Error::ClockNeverPassesEnd, 'F', 6513,
     "the time step dt never advances the clock past endTime",
     "use a positive `dt` that moves the clock, or a smaller `endTime`", true},
    {Error::Invalid, 'M', 6101, "floating-point error: invalid",
     "correct `dx`, and check the shoreline for a runaway value (an unstable step)", true},
    {Error::DivideByZero, 'M', 6103, "floating-point error: divide by zero",
     "correct the value: `dx` and every active depth must not be 0", true},
    {Error::Overflow, 'M', 6104, "floating-point error: overflow",
     "reduce `dt` below the stability limit and check the wave heights", true},
    {Error::PowerDomain, 'M', 6201, "**: DOMAIN error",
     "correct the wave heights: they must not be negative", true},
    {Error::PowerSingularity, 'M', 6202, "**: SING error",
     "correct the wave heights: they must not be negative", false},
    {Error::PowerOverflow, 'M', 6203, "**: OVERFLOW error",
     "correct the wave heights: they must not be negative", false},
    {Error::SineTotalLoss, 'M', 6205, "sin: TLOSS error", "give the wave angles in radians", true},
};

// The table is indexed by the enumeration: every entry must stand at its own value.
constexpr bool inOrder() {
    for (std::size_t k = 0; k < std::size(kTable); ++k) {
        // With the first two entries swapped, IntegerCharacter, whose value is 1, would stand at k
        // = 0 and the build would stop here instead of printing the wrong message at run time.
        if (static_cast<std::size_t>(kTable[k].error) != k) {
            return false;
        }
    }
    // The loop cannot notice entries missing at the end, so the size is compared too. This takes
    // SineTotalLoss as the last enumerator: an error added after it needs its table entry and a
    // new name in this line.
    return std::size(kTable) == static_cast<std::size_t>(Error::SineTotalLoss) + 1;
}
static_assert(inOrder(), "the error table must follow the order of the enumeration");

// The parenthesis is left open on purpose: report() appends the file name and closes it.
const char* actionText(IoAction action) {
    switch (action) {
        case IoAction::Open:
            return ": OPEN(";
        case IoAction::Read:
            return ": READ(";
        case IoAction::Write:
            return ": WRITE(";
        case IoAction::Close:
            return ": CLOSE(";
    }
    // Reached only by a value outside the four enumerators; such an action is reported as a read.
    return ": READ(";
}

// Strips spaces only, so a tab stays, and a name made of blanks becomes empty. The result is a
// view into the caller's characters and lasts no longer than they do.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::span<const ErrorInfo> errorTable() {
    return kTable;
}

const ErrorInfo& errorInfo(Error error) {
    // There is no range test: the index is good for every enumerator because inOrder() has matched
    // the table to the enumeration, but not for a number cast to Error from elsewhere.
    return kTable[static_cast<std::size_t>(error)];
}

std::string errorCode(Error error) {
    const ErrorInfo& info = errorInfo(error);
    char code[16];
    // A letter and at least four digits, padded with zeros; DiskFull gives "F6422".
    std::snprintf(code, sizeof code, "%c%04d", info.letter, info.number);
    return code;
}

// Groups the errno of a failed open by what the user can do about it. A path that runs through a
// plain file (ENOTDIR) or a loop of links (ELOOP) leads to no file, so it counts as not found, and
// a folder opened as a file (EISDIR) counts as access denied.
Error openError(int systemError) {
    switch (systemError) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return Error::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return Error::AccessDenied;
        case EEXIST:
            return Error::AlreadyExists;
        case EINVAL:
        case ENAMETOOLONG:
            return Error::InvalidName;
        case EMFILE:
        case ENFILE:
            return Error::TooManyOpenFiles;
        default:
            return Error::OpenRefused;
    }
}

// A used-up quota and a file grown past its size limit count as a full disk. A closed pipe, which
// arrives as EPIPE when SIGPIPE is ignored, takes the default and gives F6423. Zero would take it
// too, so callers must test for success first.
Error writeError(int systemError) {
    switch (systemError) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Error::DiskFull;
        case EACCES:
        case EPERM:
        case EBADF:
        case EROFS:
            return Error::WriteDenied;
        default:
            return Error::WriteRefused;
    }
}

// Leaves the action and the name at their defaults, which suits the math errors, whose report
// shows neither.
RunTimeError::RunTimeError(Error error) : error_(error) {}

RunTimeError::RunTimeError(Error error, IoAction action, std::string_view name)
    : error_(error), action_(action), name_(trimBlanks(name)) {}

// Lines end in CR LF, and the report opens with one so that it starts on a fresh line after
// unfinished console output. DiskFull on a write to "CON" begins "run-time error F6422:
// WRITE(CON)", and Overflow begins "run-time error M6104: MATH"; the message follows on a line of
// its own after a dash.
std::string RunTimeError::report() const {
    std::string text = "\r\nrun-time error ";
    text += errorCode(error_);
    if (isMath()) {
        text += ": MATH";
    } else {
        text += actionText(action_);
        text += name_;
        text += ')';
    }
    text += "\r\n- ";
    text += message();
    text += "\r\n";
    return text;
}

void fail(Error error) {
    throw RunTimeError(error);
}

void failIo(Error error, IoAction action, std::string_view name) {
    throw RunTimeError(error, action, name);
}

}  // namespace lido
