/*
 * Builds the names of numbered wave files and reads a run of them into plain records for plotting.
 * Both entry points form a name from the same blank-padded base, so the name shown matches the one
 * read. The reader goes through the model's own input routine and copies the results out file by
 * file, turning folder and run-time errors into WaveFileError.
 */
#include "plot/climate.h"

#include <array>
#include <memory>
#include <system_error>

#include "driver/driver.h"
#include "input/input.h"
#include "model/diagnostics.h"
#include "model/model.h"
#include "records/console.h"
#include "records/reader.h"
#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::plot {

namespace {

// The blanks go in first because the copy writes only the characters the base has; a longer base
// is cut at kBaseNameLength without an error.
std::array<char, driver::kBaseNameLength> baseText(std::string_view base) {
    std::array<char, driver::kBaseNameLength> text;
    text.fill(' ');
    base.copy(text.data(), base.size() < text.size() ? base.size() : text.size());
    return text;
}

// The composed name as the file system is given it: lido trims the blanks of its 25 characters.
std::string resolvedName(const std::array<char, driver::kNameLength>& text) {
    std::string_view name(text.data(), text.size());
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return std::string(name);
}

}  // namespace

std::string waveFileName(std::string_view base, int file) {
    return resolvedName(driver::waveFileText(baseText(base), file));
}

std::vector<WaveFile> readWaveFiles(const std::filesystem::path& folder, std::string_view base,
                                    int count) {
    std::vector<WaveFile> files;
    // Declared outside the try block so the folder outlives it: the overlay below is built on the
    // object it points to.
    std::unique_ptr<io::RealFolder> real;
    try {
        real =
            std::make_unique<io::RealFolder>(folder.empty() ? std::string(".") : folder.string());
    } catch (const std::system_error& error) {
        throw WaveFileError(folder.string() + ": cannot read the folder: " + error.what());
    }
    // Read as lido reads, through a folder that keeps any write in memory: the folder is never
    // changed. The keyboard is never read, since a composed name is never empty.
    io::OverlayFolder overlay(*real);
    io::MemoryStreams streams;
    records::ConsoleWriter console(streams, false);
    records::InputSource keyboard(streams, records::SourceKind::File, "CON", &console);
    records::FileNames names;
    records::Io io{overlay, console, keyboard, names};
    // One climate serves every pass, so anything a read leaves unset still holds the previous
    // file's value. Copy out what is needed before the next read.
    auto climate = std::make_unique<model::WaveClimate>();
    const auto baseName = baseText(base);
    // Files are numbered from 1, and a count of zero or less gives an empty result.
    for (int file = 1; file <= count; ++file) {
        const auto nameText = driver::waveFileText(baseName, file);
        WaveFile wave;
        wave.file = file;
        wave.name = resolvedName(nameText);
        model::RunWindow window;
        try {
            input::readWaveClimate(io, std::string_view(nameText.data(), nameText.size()), *climate,
                                   window);
        } catch (const RunTimeError& error) {
            // One failing file ends the whole call, and the waves already gathered are dropped.
            throw WaveFileError(wave.name + ": " + std::string(error.message()) + " (" +
                                errorCode(error.error()) + ")");
        }
        wave.dx = climate->dx;
        wave.pointTerm = climate->pointTerm;
        wave.dt = climate->dt;
        wave.endTime = climate->endTime;
        wave.duration = model::runDuration(climate->dt, climate->endTime);
        wave.activeFirst = window.activeFirst;
        wave.activeLast = window.activeLast;
        wave.sourceIndex = window.sourceIndex;
        // Both ends are included and depth restarts at 0: a window of 3 to 5 gives three depths,
        // with depth[0] taken from activeDepth[3].
        for (std::int32_t j = window.activeFirst; j <= window.activeLast; ++j) {
            wave.depth.push_back(climate->activeDepth[static_cast<std::size_t>(j)]);
        }
        files.push_back(std::move(wave));
    }
    return files;
}

}  // namespace lido::plot
