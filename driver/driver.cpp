#include "driver/driver.h"

#include <csignal>
#include <cstdint>
#include <string>

#include "input/input.h"
#include "model/model.h"
#include "output/output.h"
#include "records/records.h"
#include "runtime/fatal.h"

namespace lido::driver {

namespace {

// Everything the program keeps for its whole life, allocated once.
struct ProgramState {
    std::array<char, kBaseNameLength> baseName{};  // 16 zero bytes until answered
    std::int32_t years = 0;
    std::int32_t files = 0;
    input::Coastline coastline;
    input::WaveClimate climate;
    input::RunWindow window;
    model::ModelState model;
    output::DrawingScript script;
};

ProgramState& state() {
    static ProgramState programState;
    return programState;
}

std::string_view view(const std::array<char, kNameLength>& text) {
    return {text.data(), text.size()};
}

void dialogue(ProgramState& s) {
    records::ConsoleWriter& con = records::console();
    records::InputSource& keys = records::keyboard();
    con.writeLine({"L.I.D.O."});
    con.writeLine({"Programma per la determinazione dell'evoluzione"});
    con.writeLine({"della linea di costa"});
    con.writeLine({"(ver.4 del 29/12/2001)"});
    con.writeLine({"Inserire un nome per i file"});
    records::read(keys, {records::Destination::text(s.baseName)});
    con.writeLine({"Inserire il numero di anni per la simulazione"});
    records::read(keys, {records::Destination::integer(s.years)});
    con.writeLine({"Inserire il numero di file da caricare"});
    records::read(keys, {records::Destination::integer(s.files)});
}

void run(ProgramState& s, std::int32_t year, std::int32_t file) {
    model::resetClock(s.model);
    const std::array<char, 3> fff = threeDigits(file);
    const std::array<char, 3> yyy = threeDigits(year);
    const std::string_view base = trimmedBase(s.baseName);
    const std::string_view f(fff.data(), fff.size());
    const std::string_view y(yyy.data(), yyy.size());
    const auto waveName = composeName({base, "_", f, "_lido.out"});
    const auto scriptName = composeName({base, "_", y, "_", f, ".scr"});

    input::readWaveClimate(view(waveName), s.climate, s.window);
    s.script.open(view(scriptName));
    model::runTimeLoop(s.model, s.coastline, s.climate, s.window);
    s.script.finish(s.coastline, s.climate.dx);

    records::console().writeLine({"Anno", year, "     file", file});
}

}  // namespace

std::array<char, 3> threeDigits(int value) {
    if (value < 0 || value > 999) {
        return {'*', '*', '*'};
    }
    return {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
            static_cast<char>('0' + value % 10)};
}

std::array<char, kNameLength> composeName(std::initializer_list<std::string_view> pieces) {
    std::array<char, kNameLength> name;
    name.fill(' ');
    std::size_t used = 0;
    for (std::string_view piece : pieces) {
        std::size_t room = kNameLength - used;
        used += piece.copy(name.data() + used, piece.size() < room ? piece.size() : room);
    }
    return name;
}

std::string_view trimmedBase(const std::array<char, kBaseNameLength>& base) {
    std::size_t length = base.size();
    while (length > 0 && base[length - 1] == ' ') {
        --length;
    }
    return {base.data(), length};
}

int runProgram(int argc, char** argv) {
    // A closed pipe on standard output becomes a reported write failure rather than a silent
    // kill that would leave an open script without its buffered lines.
    std::signal(SIGPIPE, SIG_IGN);
    records::setCommandLineNames(argc, argv);
    ProgramState& s = state();
    try {
        dialogue(s);
        input::loadCoastline(s.coastline);
        // Each bound is taken once, when its loop starts. The counters are wider than the
        // bounds so that a bound of 2147483647 ends its loop instead of wrapping.
        const std::int64_t years = s.years;
        for (std::int64_t year = 1; year <= years; ++year) {
            const std::int64_t files = s.files;
            for (std::int64_t file = 1; file <= files; ++file) {
                run(s, static_cast<std::int32_t>(year), static_cast<std::int32_t>(file));
            }
        }
        records::console().finishConsole();
        return 0;
    } catch (const RunTimeError& error) {
        std::string report = error.report();
        writeAll(2, report.data(), report.size());
        closeOpenFilesAfterError();
        records::console().finishConsoleAfterError();
        return 1;
    }
}

}  // namespace lido::driver
