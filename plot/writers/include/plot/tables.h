// lido-plot's tables (CSV, CR LF line ends): the shorelines, the transects and the sand budget.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plot/analysis.h"
#include "plot/budget.h"
#include "plot/calendar.h"
#include "plot/evolution.h"

namespace lido::plot {

// One row per point: distance, limit, initial position and one column per run, the script
// numbers as the scripts write them and an empty cell where a script shows asterisks. A run's
// column header carries its elapsed time in the files' unit when it is known:
// "Y001_F002 (4380 h)".
// With a calendar (of the files' unit) the header carries the run's date too:
// "Y001_F002 (4380 h, 2021-07-01 12:00)", and the other tables gain a date column.
void writeCsv(const Evolution& evolution, std::ostream& out, const std::string& timeUnit = "h",
              const std::optional<Calendar>& calendar = std::nullopt);

// One row per run (after a row for the initial shoreline): its name, its elapsed time when known
// and the script's number at each transect.
void writeTransectCsv(const Evolution& evolution, const std::vector<Transect>& transects,
                      std::ostream& out, const std::string& timeUnit = "h",
                      const std::string& unit = "m",
                      const std::optional<Calendar>& calendar = std::nullopt);

// One row per run: elapsed time, the stretch, the volume change, the point terms' total, their
// difference, what the scripts' truncation can hide (its bound, its average shift), the model's
// imbalance with its bound, the held points and whether the model's budget closes.
void writeBudgetCsv(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                    std::ostream& out, const std::string& timeUnit = "h",
                    const std::string& unit = "m",
                    const std::optional<Calendar>& calendar = std::nullopt);

// A face-centred session's budget, one row per run: its start and duration, its volumes as the
// description gives them (through each end, added, removed, stored, and the residual), its steps,
// sub-steps, the most sub-steps of one step, the stability number and where it was met.
void writeSchemeBudgetCsv(const Evolution& evolution, std::ostream& out,
                          const std::string& timeUnit = "s", const std::string& unit = "m",
                          const std::optional<Calendar>& calendar = std::nullopt);

}  // namespace lido::plot
