#include "model/model.h"

namespace lido::model {
void resetClock(ModelState& state) {
    state.clock = 0;
}
void runTimeLoop(ModelState&, input::Coastline&, const input::WaveClimate&,
                 const input::RunWindow&) {}
}  // namespace lido::model
