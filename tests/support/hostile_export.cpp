// Writes the hostile battery's cases to a folder, for the batteries of the tools that are not
// written in C++ (the Python module's): one folder per case holding
//   folder/     the folder the program runs in, as the battery makes it
//   answers     the bytes of standard input
//   out, err    what the program writes on standard output and standard error
//   scripts/    the scripts it leaves, with their exact bytes
// and cases.json, a list of {"name", "args", "readOnlyFolder", "fileLimitAfterStart",
// "exitStatus", "at"}, one per case, "at" being null or where the failure happens: {"stage"
// (driver::stageName), "place" [line, column, year, file, step, point]}.
//   lido_hostile_export FOLDER      (FOLDER must not exist)
//   lido_hostile_export --list      the cases' names, one a line
#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/session.h"
#include "hostile_cases.h"
#include "run_program.h"
#include "runtime/text.h"

namespace {

namespace fs = std::filesystem;
using namespace lido::testing;
using lido::text::jsonString;

std::string atJson(const hostile::Case& c) {
    if (!c.at) {
        return "null";
    }
    const lido::ErrorPlace& p = c.at->place;
    std::string place;
    for (const long long value :
         {static_cast<long long>(p.line), static_cast<long long>(p.column),
          static_cast<long long>(p.year), static_cast<long long>(p.file),
          static_cast<long long>(p.step), static_cast<long long>(p.point)}) {
        place += (place.empty() ? "" : ", ") + std::to_string(value);
    }
    return "{\"stage\": " + jsonString(lido::driver::stageName(c.at->stage)) + ", \"place\": [" +
           place + "]}";
}

std::string caseJson(const hostile::Case& c) {
    std::string args;
    for (const std::string& arg : c.args) {
        args += (args.empty() ? "" : ", ") + jsonString(arg);
    }
    return "{\"name\": " + jsonString(c.name) + ", \"args\": [" + args +
           "], \"readOnlyFolder\": " + (c.readOnlyFolder ? "true" : "false") +
           ", \"fileLimitAfterStart\": " + std::to_string(c.fileLimitAfterStart) +
           ", \"exitStatus\": " + (c.err.empty() ? "0" : "1") + ", \"at\": " + atJson(c) + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lido_hostile_export FOLDER | --list\n");
        return 64;
    }
    if (std::string(argv[1]) == "--list") {
        for (const hostile::Case& c : hostile::cases()) {
            std::printf("%s\n", c.name.c_str());
        }
        return 0;
    }
    const fs::path out = argv[1];
    if (!fs::create_directories(out)) {
        std::fprintf(stderr, "lido_hostile_export: %s exists\n", argv[1]);
        return 64;
    }
    std::string manifest = "[\n";
    bool first = true;
    for (const hostile::Case& c : hostile::cases()) {
        const fs::path dir = out / c.name;
        fs::create_directories(dir / "folder");
        fs::create_directories(dir / "scripts");
        hostile::populate(dir / "folder", c);
        writeFile(dir / "answers", c.answers);
        writeFile(dir / "out", hostile::expectedOutput(c));
        writeFile(dir / "err", c.err);
        for (const auto& [name, bytes] : c.scripts) {
            writeFile(dir / "scripts" / name, bytes);
        }
        manifest += (first ? "  " : ",\n  ") + caseJson(c);
        first = false;
    }
    writeFile(out / "cases.json", manifest + "\n]\n");
    return 0;
}
