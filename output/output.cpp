#include "output/output.h"

#include <stdexcept>

namespace lido::output {
void DrawingScript::open(std::string_view) {
    throw std::logic_error("script not built yet");
}
void DrawingScript::finish(const input::Coastline&, float) {
    throw std::logic_error("script not built yet");
}
}  // namespace lido::output
