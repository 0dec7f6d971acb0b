// The drawing script of a run: "osmode 0", "_pline", one vertex line per coastline point (shore
// position, alongshore distance) and an empty line that ends the polyline.
#pragma once

#include <string>
#include <string_view>

#include "input/input.h"
#include "records/records.h"

namespace lido::output {

inline constexpr int kScriptChannel = 50;

class DrawingScript {
  public:
    // Creates the script named by the fixed-length name text (or empties an existing one) and
    // writes its two header lines.
    void open(std::string_view nameText);
    // The same for a name already resolved for the file system.
    void openNamed(std::string name);
    // The same into a sink instead of a file (tests).
    void openSink(records::BlockSink& sink, std::string name);
    // Writes the vertex lines and the closing empty line, then closes the script.
    void finish(const input::Coastline& coastline, float dx);

    records::RecordFile& file() { return file_; }

  private:
    void writeHeader();

    records::RecordFile file_;
};

}  // namespace lido::output
