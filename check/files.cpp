// The files' findings, before anything runs: the inputs the session needs, the scripts it
// overwrites, scripts of this base name that do not belong to it, and wave-climate files it
// never reads.
#include <algorithm>

#include "findings.h"
#include "runtime/text.h"
#include "words.h"

namespace lido::check {

namespace {

using words::quoted;

// Compares the names in the folder with those the session will use, before anything runs.
// fileFindings sums up the answers in a Session, then inputFindings looks up each input by name
// and collects the wave-climate names in `needed`. unusedWaveFiles tests against that set, so it
// must come after. It and scriptFindings work from a listing of the folder, and both are skipped
// without a base name or a listing. Expected names go through the driver's composition and
// fileSystemName, so that they can be compared with the entries byte for byte.
template <std::size_t N>
std::string_view view(const std::array<char, N>& text) {
    return {text.data(), text.size()};
}

// "a", "a, b and c", "a, b, c, d, e, f and 3 more".
std::string nameList(const std::vector<std::string>& names, std::size_t shown = 6) {
    std::string list;
    const std::size_t count = std::min(names.size(), shown);
    for (std::size_t k = 0; k < count; ++k) {
        // " and " precedes the last name when nothing is cut off. With 9 names and 6 shown, the
        // sixth takes ", " instead, because " and 3 more" closes the list.
        list += (k == 0                                    ? ""
                 : k + 1 == count && names.size() == count ? " and "
                                                           : ", ") +
                quoted(names[k]);
    }
    if (names.size() > count) {
        list += " and " + std::to_string(names.size() - count) + " more";
    }
    return list;
}

// The missing inputs: "a, b, ... s and t and 5 more" beyond twenty.
std::string missingList(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 20;
    std::string list;
    const std::size_t count = std::min(names.size(), kShown);
    for (std::size_t k = 0; k < count; ++k) {
        // Unlike nameList, this puts " and " before the twentieth name even when a remainder
        // follows.
        list += (k == 0 ? "" : k + 1 == count ? " and " : ", ") + quoted(names[k]);
    }
    if (names.size() > kShown) {
        list += " and " + std::to_string(names.size() - kShown) + " more";
    }
    return list;
}

// The length is not tested, and an empty text would pass; the callers hand over exactly three
// characters.
bool threeDigitText(std::string_view digits) {
    return digits == "***" ||
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A year or file number of the session: 1 to count, or "***" for those above 999.
bool belongs(std::string_view digits, std::int32_t count) {
    if (digits == "***") {
        return count > kLargestThreeDigits;
    }
    // The arithmetic relies on three decimal digits, which threeDigitText has to confirm first.
    // "012" gives 12; "000" gives 0 and belongs to no session, as numbering starts at 1.
    const int value = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    return value >= 1 && value <= count;
}

// What the helpers below need to know, worked out once by fileFindings. It holds references, so it
// must not outlive the call. Within this namespace a plain Session means this struct, not
// driver::Session.
struct Session {
    const driver::Session& session;
    const Report& report;
    bool runs;   // the session makes runs
    bool named;  // with a base name
};

// The inputs the session reads, missing or not files; `needed` gets the wave-climate files.
std::vector<Finding> inputFindings(const Session& s, CheckedFolder& folder,
                                   std::set<std::string>& needed) {
    std::vector<std::string> missing;
    std::vector<std::pair<std::string, EntryKind>> notFiles;
    // Sorts one name by what the folder holds under it. Unknown is passed over in silence: neither
    // a missing file nor a wrong kind can be claimed for an entry that could not be looked at.
    auto need = [&](const std::string& name) {
        const EntryKind kind = folder.kind(name);
        if (kind == EntryKind::Missing) {
            missing.push_back(name);
        } else if (kind != EntryKind::File && kind != EntryKind::Unknown) {
            notFiles.emplace_back(name, kind);
        }
    };
    // Looked up whatever the answers are, even when the session makes no runs. It is not put into
    // `needed`, which is for wave-climate files.
    need("costa.inp");
    if (s.runs && s.named) {
        // File numbers from 1000 on all give the same name, "***".
        const std::int32_t files = std::min(s.report.files, kLargestThreeDigits + 1);
        // With 5000 files a year the loop ends at 1000: 999 numbered names and one "***" that
        // stands for the rest.
        for (std::int32_t f = 1; f <= files; ++f) {
            const std::string name(
                records::fileSystemName(view(driver::waveFileText(s.session.baseName(), f))));
            // The insertion tells whether the name is new, so a name that comes up twice is looked
            // up and counted once. An empty name is no file and is skipped.
            if (!name.empty() && needed.insert(name).second) {
                need(name);
            }
        }
    }
    std::vector<Finding> found;
    if (!missing.empty()) {
        std::string list = missingList(missing);
        // A byte-order mark or another byte outside printable ASCII in the answers changes
        // every name: the file may be there under the name without them.
        std::string clean;
        // Only the first missing name is tried, as one match is enough for the hint.
        for (const char c : missing.front()) {
            if (printableAscii(std::string_view(&c, 1))) {
                clean.push_back(c);
            }
        }
        // The hint needs all of this: some byte was dropped, something is left, and a regular file
        // lies under the remaining name.
        if (clean != missing.front() && !clean.empty() && folder.kind(clean) == EntryKind::File) {
            list += " (" + quoted(clean) +
                    " is there: the name lido composes differs from it by bytes outside "
                    "printable ASCII)";
        }
        Finding finding{
            .severity = Severity::Error,
            .kind = "missing-input",
            .source = missing.front(),
            .message = text::plural(static_cast<long long>(missing.size()), "file", "files") +
                       " that the session reads " + (missing.size() == 1 ? "is" : "are") +
                       " missing: " + list +
                       "; lido finds out only when it gets there, after the runs before have "
                       "written their scripts.",
            .remedy =
                "Create every file the session reads, or check the base name and the number "
                "of files a year.",
            .data = {{"files", static_cast<std::int64_t>(missing.size())}},
        };
        // The data holds at most kDataLimit names, as file1, file2 and so on, while "files" above
        // gives the full count.
        for (std::size_t k = 0; k < missing.size() && k < kDataLimit; ++k) {
            finding.data.push_back({"file" + std::to_string(k + 1), missing[k]});
        }
        found.push_back(std::move(finding));
    }
    // Each of these gets a finding of its own, since the kind decides the text: reading a folder
    // fails, whereas a FIFO or the like could block or supply unforeseen data.
    for (const auto& [name, kind] : notFiles) {
        found.push_back({
            .severity = Severity::Error,
            .kind = "input-not-a-file",
            .source = name,
            .message = quoted(name) + " is " + entryKindName(kind) + ", not a file: " +
                       (kind == EntryKind::Folder
                            ? "lido cannot read it (F6500)"
                            : "lido would read from it whatever another program writes, or wait "
                              "for it, so the check does not") +
                       ".",
            .remedy = "Put the input file there, with its name.",
        });
    }
    return found;
}

// Scripts of this base name in the folder: those the session writes again, and those of an
// earlier session that it leaves as they are.
std::vector<Finding> scriptFindings(const Session& s, const std::vector<std::string>& listing) {
    // The prefix is composed and converted in the same way as the full names, so whatever those
    // steps do to the base name shows in both.
    const std::string_view trimmed = driver::trimmedBase(s.session.baseName());
    const std::string prefix(records::fileSystemName(view(driver::composeName({trimmed, "_"}))));
    // An entry counts as overwritten when both its year and its file belong to the session. For 2
    // years of 3 files, 002_003 is overwritten, while 003_001 and 002_004 are stale.
    std::vector<std::string> overwritten, stale;
    for (const std::string& entry : listing) {
        // The 7 are the characters of yyy_fff. The size is tested first, which keeps the character
        // access here and the two views below inside the entry. With the prefix "A_",
        // "A_001_002.scr" has its year at 2, the second "_" at 5 and its file number at 6.
        if (entry.size() < prefix.size() + 7 || entry.compare(0, prefix.size(), prefix) != 0 ||
            entry[prefix.size() + 3] != '_') {
            continue;
        }
        const std::string_view yyy(entry.data() + prefix.size(), 3);
        const std::string_view fff(entry.data() + prefix.size() + 4, 3);
        // The name is composed again from its parts and must equal the entry. This settles the
        // ending and anything else the composition does, so "A_001_002.txt" is dropped.
        if (!threeDigitText(yyy) || !threeDigitText(fff) ||
            records::fileSystemName(
                view(driver::composeName({trimmed, "_", yyy, "_", fff, ".scr"}))) != entry) {
            continue;
        }
        (belongs(yyy, s.report.years) && belongs(fff, s.report.files) ? overwritten : stale)
            .push_back(entry);
    }
    std::vector<Finding> found;
    if (!overwritten.empty()) {
        found.push_back({
            .severity = Severity::Note,
            .kind = "overwritten-scripts",
            .source = overwritten.front(),
            .message =
                text::plural(static_cast<long long>(overwritten.size()), "script", "scripts") +
                " of an earlier session will be replaced by this one's: " + nameList(overwritten) +
                ".",
            .remedy = overwritten.size() == 1
                          ? "Copy the script elsewhere first if you want to keep it."
                          : "Copy the scripts elsewhere first if you want to keep them.",
            .data = {{"scripts", static_cast<std::int64_t>(overwritten.size())}},
        });
    }
    if (!stale.empty()) {
        Finding finding{
            .severity = Severity::Warning,
            .kind = "stale-scripts",
            .source = stale.front(),
            .message = text::plural(static_cast<long long>(stale.size()), "script", "scripts") +
                       " of the base name " + quoted(trimmed) +
                       " lie in the folder but do not belong to this session of " +
                       text::plural(s.report.years, "year", "years") + " of " +
                       text::plural(s.report.files, "file", "files") + ": " + nameList(stale) +
                       "; they stay as they are and mix with the new results.",
            .remedy = "Remove them, or move them to another folder, before lido runs.",
            .data = {{"scripts", static_cast<std::int64_t>(stale.size())}},
        };
        // The message shows six names at most; the data can hold more of them, up to kDataLimit.
        for (std::size_t k = 0; k < stale.size() && k < kDataLimit; ++k) {
            finding.data.push_back({"script" + std::to_string(k + 1), stale[k]});
        }
        found.push_back(std::move(finding));
    }
    return found;
}

// Wave-climate files of the base name that the session never reads.
std::optional<Finding> unusedWaveFiles(const Session& s, const std::vector<std::string>& listing,
                                       const std::set<std::string>& needed) {
    const std::string_view trimmed = driver::trimmedBase(s.session.baseName());
    const std::string prefix(records::fileSystemName(view(driver::composeName({trimmed, "_"}))));
    std::vector<std::string> unused;
    for (const std::string& entry : listing) {
        // The 12 are three digits and the nine characters of "_lido.out". The exact length is
        // tested first, so the comparisons after it stay within the entry. A "***" name is also
        // recognised, and counts as unused unless inputFindings put it into `needed`.
        if (entry.size() == prefix.size() + 12 && entry.compare(0, prefix.size(), prefix) == 0 &&
            entry.compare(prefix.size() + 3, 9, "_lido.out") == 0 &&
            threeDigitText(std::string_view(entry.data() + prefix.size(), 3)) &&
            needed.count(entry) == 0) {
            unused.push_back(entry);
        }
    }
    // Without runs `needed` is empty and every matching file would look unused, so nothing is
    // reported then.
    if (unused.empty() || !s.runs) {
        return std::nullopt;
    }
    return Finding{
        .severity = Severity::Note,
        .kind = "unused-wave-files",
        .source = unused.front(),
        .message = "The session reads " + text::plural(s.report.files, "file", "files") +
                   " a year and never reads " + nameList(unused) + ".",
        .remedy = "None needed, unless the third answer should be larger.",
    };
}

}  // namespace

std::vector<Finding> fileFindings(const driver::Session& session, const Report& report,
                                  CheckedFolder& folder,
                                  const std::optional<std::vector<std::string>>& listing) {
    // A base name counts as given when its converted form is not empty and its first character is
    // not NUL. `named` does not depend on `runs`: a session without runs can still have stale
    // scripts reported.
    const Session s{
        .session = session,
        .report = report,
        .runs = report.answered && report.years >= 1 && report.files >= 1,
        .named = report.answered && !records::fileSystemName(view(session.baseName())).empty() &&
                 session.baseName()[0] != '\0',
    };
    std::set<std::string> needed;
    std::vector<Finding> found = inputFindings(s, folder, needed);
    // Without a base name there is no prefix to search for, so the findings end with the inputs.
    if (!s.named) {
        return found;
    }
    // No listing is different from an empty one: the lookups by name above have still been made,
    // and the note tells which findings are left out.
    if (!listing) {
        found.push_back({
            .severity = Severity::Note,
            .kind = "folder-not-listed",
            .source = ".",
            .message = "The folder can be searched but not read, so the check cannot list its "
                       "entries (lido needs no more to run in it): it does not tell the scripts an "
                       "earlier session left, which this one would replace or leave as they are, "
                       "nor the wave-climate files the session never reads.",
            .remedy = "None needed; to have them told, let the check read the folder (chmod u+r) "
                      "or look at its entries yourself.",
        });
        return found;
    }
    // The loop keeps the returned vector alive, so its findings can be moved out instead of
    // copied.
    for (Finding& finding : scriptFindings(s, *listing)) {
        found.push_back(std::move(finding));
    }
    if (auto finding = unusedWaveFiles(s, *listing, needed)) {
        found.push_back(std::move(*finding));
    }
    return found;
}

}  // namespace lido::check
