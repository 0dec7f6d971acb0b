// The drawing script of a run: "osmode 0", "_pline", one vertex line per coastline point (shore
// position, alongshore distance) and an empty line that ends the polyline.
#pragma once

#include <string>
#include <string_view>

#include "model/model.h"
#include "records/fields.h"
#include "records/reader.h"

namespace lido::output {

inline constexpr int kScriptChannel = 50;

// The layouts of the script's lines.
extern const records::LineLayout kScriptHeader1;  // "osmode 0" in a text field of width 8
extern const records::LineLayout kScriptHeader2;  // "_pline" in a text field of width 6
// integer (first supplied width), real (3, 2), ",", integer (second supplied width), real (3, 2)
extern const records::LineLayout kVertexLine;

class DrawingScript {
  public:
    // Creates the script named by the fixed-length name text (or empties an existing one) and
    // writes its two header lines.
    void open(records::Io& io, std::string_view nameText);
    // The same for a name already resolved for the file system.
    void openNamed(io::Folder& folder, std::string name);
    // The same into a sink instead of a file (tests).
    void openSink(records::BlockSink& sink, std::string name);
    // Writes the vertex lines and the closing empty line, then closes the script. A failure
    // carries the point whose vertex could not be written.
    void finish(const model::Coastline& coastline, float dx);

    records::RecordFile& file() { return file_; }

  private:
    void writeHeader();

    records::RecordFile file_;
};

}  // namespace lido::output
