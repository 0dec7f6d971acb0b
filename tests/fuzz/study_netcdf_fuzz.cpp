// Fuzz target: the study layer's CF NetCDF wave-series reader on arbitrary bytes, opened in
// memory as the reader opens every file (nc_open_mem). It either returns a series that keeps its
// promises (tests/fuzz/study_series_check.h, and at least one location) or throws StudyError; a
// crash, a hang, an unbounded allocation or any other exception is a fault.
//
// The classic formats (CDF-1, CDF-2, CDF-5) only: a netCDF-4 file is an HDF5 file, which the HDF5
// library parses, and mutated HDF5 files send that library into minutes-long loops that are not
// the reader's to fix. The reader's own logic after the open is the same for both.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "study/error.h"
#include "study/series.h"
#include "study_series_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find("HDF") < 8) {
        return 0;
    }
    try {
        const lido::study::WaveSeries series =
            lido::study::readNetcdfWavesFromMemory(bytes, "waves.nc");
        lido::fuzz::checkSeries(series);
        if (series.locations.empty()) {
            std::abort();
        }
    } catch (const lido::study::StudyError&) {
        // a clear refusal is a normal outcome
    }
    return 0;
}
