// The drawing script of a run: "osmode 0", "_pline", one vertex line per coastline point (shore
// position, alongshore distance) and an empty line that ends the polyline.
#pragma once

#include <string_view>

#include "input/input.h"
#include "records/records.h"

namespace lido::output {

inline constexpr int kScriptChannel = 50;

class DrawingScript {
  public:
    // Creates the named script (or empties an existing one) and writes its two header lines.
    void open(std::string_view nameText);
    // Writes the vertex lines and the closing empty line, then closes the script.
    void finish(const input::Coastline& coastline, float dx);

    records::RecordFile& file() { return file_; }

  private:
    records::RecordFile file_;
};

}  // namespace lido::output
