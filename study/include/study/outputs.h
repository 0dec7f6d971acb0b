// The study's outputs, made in memory first and then written so that nothing half-written is
// ever left behind: each file goes to a temporary name created with O_CREAT | O_EXCL |
// O_NOFOLLOW relative to the output folder, and is renamed into place once every file is written.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "study/study.h"

namespace lido::study {

// The volume change per reach and the drift across faces, per period; on the face-centred
// scheme also what the shore terms brought to each reach and the stretch's whole budget.
struct PeriodBudget {
    Time start = 0, end = 0;
    std::vector<double> net, positive, negative;  // per face, m³ (positive: to higher points)
    std::vector<double> volume;                   // per reach, m³
    std::vector<double> exchange;                 // per reach, m³ (face-centred)
    model::Budget stretch;                        // m³ (face-centred)
};
std::vector<PeriodBudget> budgets(const Study& study, const RunResult& result);

// Every output file the study names, by name, with its bytes.
std::map<std::string, std::string> makeOutputs(const Study& study, const RunResult& result,
                                               const std::optional<Score>& score,
                                               const std::optional<Calibration>& calibration);

// Writes the files into `folder` (made when missing, not through a symbolic link): all or, on a
// failure, none of them, the temporary files removed. Throws StudyError naming the file.
void writeOutputs(const std::string& folder, const std::map<std::string, std::string>& files);

// Pieces, for tests and tools.
std::string shorelineCsv(const Study& study, const RunResult& result);
std::string transectCsv(const Study& study, const RunResult& result);
std::string metricsCsv(const Score& score);
std::string shorelineNetcdf(const Study& study, const RunResult& result);
std::string taylorSvg(const Score& score);
std::string timeSeriesSvg(const Study& study, const RunResult& result, const Score* score,
                          std::size_t transect);
std::string lossSvg(const Calibration& calibration);
std::string calibrationCsv(const Calibration& calibration);
std::string sensitivityCsv(const Calibration& calibration);
std::string gisLayers(const Study& study, const RunResult& result);

}  // namespace lido::study
