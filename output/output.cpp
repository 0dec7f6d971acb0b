#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "runtime/checked.h"
#include "runtime/errors.h"

namespace lido::output {

namespace {

using fp::real;
using fp::wide;

constexpr records::FieldSpec kScriptHeader1Fields[] = {records::FieldSpec::text(8)};
constexpr records::FieldSpec kScriptHeader2Fields[] = {records::FieldSpec::text(6)};
constexpr records::FieldSpec kVertexLineFields[] = {
    records::FieldSpec::integerSupplied(), records::FieldSpec::realField(3, 2),
    records::FieldSpec::literalText(","), records::FieldSpec::integerSupplied(),
    records::FieldSpec::realField(3, 2)};

// The width a value is written in: 1, plus 1 for each division by 10 (each quotient stored as
// single) that a value of 10 or more takes; zero and negative values have 1.
int digitCount(real value) {
    int count = 1;
    for (real t = value; t >= 10.0F; ++count) {
        t = fp::store(static_cast<wide>(t) / 10.0);
    }
    return count;
}

// Truncation to hundredths: v × 100 in double, its fraction dropped (toward zero) before any
// rounding to single, then divided by 100 and stored. So 9.999 gives 9.99, and the single nearest
// 0.29 (slightly below it) gives 0.28.
real hundredths(real value) {
    return fp::store(fp::truncate(static_cast<wide>(value) * 100.0) / 100.0);
}

}  // namespace

constinit const records::LineLayout kScriptHeader1{kScriptHeader1Fields};
constinit const records::LineLayout kScriptHeader2{kScriptHeader2Fields};
constinit const records::LineLayout kVertexLine{kVertexLineFields};

void DrawingScript::open(records::Io& io, std::string_view nameText) {
    openNamed(io.folder, io.resolveName(nameText, kScriptChannel));
}

void DrawingScript::openNamed(io::Folder& folder, std::string name) {
    io::Opened opened = folder.open(name, io::Access::ReadWrite, true);
    bool readOnly = false;
    if (opened.handle < 0) {
        // An existing file that may be read but not written is kept open for reading; its first
        // write then fails with access denied and leaves it as it was.
        const int refusal = opened.error;
        if (refusal == EACCES || refusal == EPERM || refusal == EROFS) {
            opened = folder.open(name, io::Access::ReadOnly, false);
            readOnly = opened.handle >= 0;
        }
        if (opened.handle < 0) {
            failIo(openError(refusal), IoAction::Open, name);
        }
    }
    // An existing regular file is emptied at the first write; a device (a link to /dev/full,
    // for example) is written as it is.
    const bool regular = folder.isRegularFile(opened.handle);
    file_.attach(folder, opened.handle, std::move(name), readOnly, regular && !readOnly);
    writeHeader();
}

void DrawingScript::openSink(records::BlockSink& sink, std::string name) {
    file_.attach(sink, std::move(name));
    writeHeader();
}

void DrawingScript::writeHeader() {
    records::writeRecord(file_, kScriptHeader1, {std::string_view("osmode 0")});
    records::writeRecord(file_, kScriptHeader2, {std::string_view("_pline")});
}

void DrawingScript::finish(const model::Coastline& coastline, float dx) {
    const std::int32_t count = std::min(coastline.pointCount, model::kMaxPoints);
    std::int32_t j = 1;
    try {
        for (; j <= count; ++j) {
            // First coordinate the shore position, second the alongshore distance (j - 1) × dx.
            const real x = fp::store(static_cast<wide>(j - 1) * static_cast<wide>(dx));
            const real y = coastline.shore[static_cast<std::size_t>(j)];
            const int ny = digitCount(y);
            const int nx = digitCount(x);
            const real yr = hundredths(y);
            const real xr = hundredths(x);
            // Integer parts by truncation; the fractions yr - iy and xr - ix stored as single.
            const std::int32_t iy = fp::toInt32(static_cast<wide>(yr));
            const real fy = fp::store(static_cast<wide>(yr) - static_cast<wide>(iy));
            const std::int32_t ix = fp::toInt32(static_cast<wide>(xr));
            const real fx = fp::store(static_cast<wide>(xr) - static_cast<wide>(ix));
            records::writeRecord(file_, kVertexLine, {iy, fy, ix, fx}, {ny, nx});
        }
    } catch (RunTimeError& error) {
        error.place().point = j;
        throw;
    }
    // The empty line that ends the polyline: the vertex layout with no values.
    records::writeRecord(file_, kVertexLine, {});
    records::closeFile(file_);
}

}  // namespace lido::output
