// Fuzz target: the face-centred scheme's structures and sources readers, and the reader of
// <base>_scheme.json.
//
// Input: byte 0 chooses the reader (0 structures, 1 sources, 2 the scheme description, modulo
// 3); the rest is the file's text. A reader either returns or refuses with the error of its kind
// (model::OptionError, output::SchemeFileError); anything else aborts. What it returns must hold:
// - tables: the rows pass model::checkOptions; written into a description and read back, they
//   are the same; and where they fit a coast of 60 points, a few steps of the scheme run with
//   them, balance their volumes and leave no point below its limit;
// - a description: written again and read back, it gives the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "input/scheme_files.h"
#include "model/face_centred.h"
#include "output/scheme_file.h"
#include "runtime/errors.h"

namespace {

using namespace lido;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "scheme_files fuzz: %s\n", what);
    std::abort();
}

bool sameStructures(const std::vector<model::Structure>& a,
                    const std::vector<model::Structure>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].kind != b[k].kind || a[k].face != b[k].face || a[k].bypass != b[k].bypass ||
            a[k].length != b[k].length || a[k].permeability != b[k].permeability) {
            return false;
        }
    }
    return true;
}

bool sameSources(const std::vector<model::Source>& a, const std::vector<model::Source>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].name != b[k].name || a[k].first != b[k].first || a[k].last != b[k].last ||
            a[k].rate != b[k].rate || a[k].start != b[k].start || a[k].end != b[k].end) {
            return false;
        }
    }
    return true;
}

// A few steps on a 60-point coast, where the rows fit it.
void runOn60(const model::FaceCentredOptions& options) {
    try {
        model::checkOptions(options, 60);
    } catch (const model::OptionError&) {
        return;
    }
    std::vector<double> shore(61), limit(61), height(61, 1.2), angle(61, 0.1), depth(61, 6);
    for (std::size_t j = 1; j <= 60; ++j) {
        shore[j] = 100 + 5 * std::sin(static_cast<double>(j) / 3);
        limit[j] = j % 7 == 0 ? shore[j] : 90;
    }
    model::FaceCentredModel m(options, shore, limit);
    m.setWaves({25, height, angle, depth});
    // Each step's volumes balance (their sum over the steps may pass the double range where a
    // step's own do not: a source of 6e304 m3/s over 1000 s a step), to round-off of the volumes
    // moved and of the sand the stretch holds (after a large source, positions of 20 km).
    for (int step = 0; step < 4; ++step) {
        model::Budget budget;
        try {
            budget = m.advance(step * 1000.0, 1000).budget;
        } catch (const RunTimeError&) {
            return;  // a sub-step count beyond the cap is refused as an overflow
        }
        double held = 0;
        for (std::size_t j = 1; j <= 60; ++j) {
            held += 6 * 25 * std::fabs(m.shore()[j]);
        }
        const double scale = 1 + std::fabs(budget.lowEnd) + std::fabs(budget.highEnd) +
                             budget.added + budget.removed + std::fabs(budget.stored);
        if (!(std::fabs(budget.residual()) <= 1e-9 * scale + 1e-12 * held)) {
            fault("the volumes do not balance");
        }
    }
    for (std::size_t j = 1; j <= 60; ++j) {
        if (!(m.shore()[j] >= std::min(limit[j], shore[j]) - 1e-9)) {
            fault("a point ended below its limit");
        }
    }
}

void tables(int which, std::string_view text) {
    model::FaceCentredOptions options;
    try {
        if (which == 0) {
            options.structures = input::readStructures(text, "fuzz.csv");
        } else {
            options.sources = input::readSources(text, "fuzz.csv");
        }
    } catch (const model::OptionError& error) {
        if (error.option() != (which == 0 ? "structures" : "sources")) {
            fault("a table's refusal names another option");
        }
        return;
    }
    model::checkOptions(options);  // must not throw: the reader checked the values
    runOn60(options);
    try {
        model::checkOptions(options, 10000);
    } catch (const model::OptionError&) {
        return;
    }
    output::SchemeDescription d;
    d.scheme.kind = model::SchemeKind::FaceCentred;
    d.scheme.faceCentred = options;
    d.pointCount = 10000;
    const output::SchemeDescription back = output::readSchemeJson(output::schemeJson(d));
    if (!sameStructures(back.scheme.faceCentred.structures, options.structures) ||
        !sameSources(back.scheme.faceCentred.sources, options.sources)) {
        fault("the description does not give back the rows");
    }
}

void description(std::string_view text) {
    output::SchemeDescription d;
    try {
        d = output::readSchemeJson(text);
    } catch (const output::SchemeFileError&) {
        return;
    }
    const std::string once = output::schemeJson(d);
    const std::string twice = output::schemeJson(output::readSchemeJson(once));
    if (once != twice) {
        fault("a description read back writes another text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int which = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (which == 2) {
        description(text);
    } else {
        tables(which, text);
    }
    return 0;
}
