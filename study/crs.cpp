// The map's coordinate reference system, checked by lido-plot's own rule.
#include "plot/gis.h"
#include "study/site.h"

namespace lido::study {

int mapCrsCode(const std::string& text, std::string& problem) {
    const plot::CrsCheck check = plot::checkCrs(text);
    problem = check.problem;
    return check.code;
}

}  // namespace lido::study
