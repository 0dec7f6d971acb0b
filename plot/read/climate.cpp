/*
 * Reads the wave-climate files of a base name into plain WaveFile records and reports a failure
 * with lido's message and error code. readWaveFiles goes through files 1 to count in order and
 * lets the first WaveFileError end the whole read, so no partial list comes back. One WaveClimate
 * serves as the working store for all of them. anyWaveFile only looks whether one of those files
 * is there.
 */
#include "plot/climate.h"

#include <cerrno>
#include <memory>

#include "driver/driver.h"
#include "input/input.h"
#include "model/diagnostics.h"
#include "model/model.h"
#include "records/reader.h"
#include "runtime/errors.h"

namespace lido::plot {

namespace {

// The reason lido would give for a file it cannot open or read, with its error number.
std::string refusal(Error error) {
    return std::string(errorInfo(error).message) + " (" + errorCode(error) + ")";
}

// The file's bytes, opened as lido opens an input file: a file that opens only for writing is
// opened, and then cannot be read.
std::string fileBytes(io::Folder& folder, const std::string& name) {
    io::WholeFile whole = io::readWhole(folder, name);
    if (whole.error == 0) {
        return std::move(whole.bytes);
    }
    Error error = Error::CannotRead;
    // Opening the file again tells a failed open from a failed read. If it opens for reading, or
    // at least for writing, the reason stays CannotRead; otherwise it comes from the error of the
    // read-only attempt, not of the write-only one.
    const io::Opened opened = folder.open(name, io::Access::ReadOnly, false);
    if (opened.handle >= 0) {
        folder.close(opened.handle);  // opened, so the read failed
    } else {
        const io::Opened writeOnly = folder.open(name, io::Access::WriteOnly, false);
        if (writeOnly.handle >= 0) {
            folder.close(writeOnly.handle);
        } else {
            error = openError(opened.error);
        }
    }
    throw WaveFileError(name, refusal(error));
}

WaveFile readWaveFile(io::Folder& folder, const std::string& name, int file,
                      model::WaveClimate& climate) {
    WaveFile wave;
    wave.file = file;
    wave.name = name;
    if (name.empty()) {
        throw WaveFileError("wave-climate file " + std::to_string(file),
                            "its composed name is empty (the base name starts with a zero byte), "
                            "so lido would take the name from its command line");
    }
    const std::string bytes = fileBytes(folder, name);
    records::InputSource source(bytes, name);
    model::RunWindow window;
    try {
        input::readWaveClimate(source, climate, window);
    } catch (const RunTimeError& error) {
        throw WaveFileError(name,
                            std::string(error.message()) + " (" + errorCode(error.error()) + ")");
    }
    // The next file is read into the same climate, so the values have to be copied out before this
    // returns.
    wave.dx = climate.dx;
    wave.pointTerm = climate.pointTerm;
    wave.dt = climate.dt;
    wave.endTime = climate.endTime;
    wave.duration = model::runDuration(climate.dt, climate.endTime);
    wave.activeFirst = window.activeFirst;
    wave.activeLast = window.activeLast;
    wave.sourceIndex = window.sourceIndex;
    // Both ends of the window belong to it: 3 to 5 gives three depths, and depth[0] is the one at
    // activeFirst. A last index below the first leaves the list empty.
    for (std::int32_t j = window.activeFirst; j <= window.activeLast; ++j) {
        wave.depth.push_back(climate.activeDepth[static_cast<std::size_t>(j)]);
    }
    return wave;
}

}  // namespace

std::string waveFileName(std::string_view base, int file) {
    return driver::waveFileName(base, file);
}

bool anyWaveFile(io::Folder& folder, std::string_view base, int count) {
    for (int file = 1; file <= count; ++file) {
        const std::string name = waveFileName(base, file);
        if (name.empty()) {
            continue;
        }
        const io::Opened opened = folder.open(name, io::Access::ReadOnly, false);
        if (opened.handle >= 0) {
            folder.close(opened.handle);
            return true;
        }
        // ENOENT and ENOTDIR mean that nothing has this name; another error, such as a refused
        // permission, ends the search with true.
        if (opened.error != ENOENT && opened.error != ENOTDIR) {
            return true;  // there, though it cannot be read
        }
    }
    return false;
}

std::vector<WaveFile> readWaveFiles(io::Folder& folder, std::string_view base, int count) {
    std::vector<WaveFile> files;
    auto climate = std::make_unique<model::WaveClimate>();
    for (int file = 1; file <= count; ++file) {
        files.push_back(readWaveFile(folder, waveFileName(base, file), file, *climate));
    }
    return files;
}

}  // namespace lido::plot
