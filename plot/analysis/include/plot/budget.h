// The sand budget of each run: the volume change its scripts show against its point terms, what
// the scripts' truncation can hide, and the model's own imbalance.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plot/analysis.h"
#include "plot/evolution.h"

namespace lido::plot {

struct RunBudget {
    // False when the run's wave-climate file was not read, the run before it has no script, or
    // a position of the stretch shows asterisks.
    bool known = false;
    Stretch stretch;
    // D * dy * dx summed over the stretch, dy from the scripts' positions (the run before's, or
    // the initial shoreline as a script would show it, to this run's), D each point's depth.
    double volumeChange = 0;
    // The point term's total over the run: -pointTerm times the run's model time when the point
    // term's point lies in the stretch (a positive point term removes sand), else 0.
    double pointTerms = 0;
    double difference = 0;  // volumeChange - pointTerms
    // What the scripts' truncation can hide. Each position a script shows lies 0 to 0.01 below
    // the model's, so each dy is off by less than 0.01: the truncation hides at most `bound`, D *
    // dx * 0.01 summed. Taking each truncation as uniform on [0, 0.01) and independent from point
    // to point, the model's volume change is the scripts' plus `truncationShift` (nonzero for a
    // run that starts from the initial shoreline, known exactly, and ends truncated), give or
    // take `imbalanceBound`, which the truncation exceeds by chance in fewer than one run in a
    // million.
    double bound = 0;
    double truncationShift = 0;
    double imbalanceBound = 0;
    // What the model itself gained (or, negative, lost) besides its point terms, estimated:
    // volumeChange + truncationShift - pointTerms. Where no limit takes part, the sand its
    // single-precision arithmetic lost.
    double imbalance = 0;
    std::size_t held = 0;            // points of the stretch on their limit after the run
    bool pointTermHeld = false;      // the point term's point among them
    bool beyondCoast = false;        // the stretch reaches past the last point of costa.inp
    bool startedBelowLimit = false;  // a point of the stretch began the run below its limit
    // The model's balance closes when its imbalance lies within what the truncation leaves.
    bool closes() const {
        return known && !(imbalance > imbalanceBound || imbalance < -imbalanceBound);
    }
    // Why the run's budget may not close, for tables and figures ("" when nothing applies).
    std::string note() const;
};

// The budget of every run, in the evolution's order. A face-centred session (Evolution::scheme)
// has none of these (every run's is unknown): its budget is its description's.
std::vector<RunBudget> sandBudget(const Evolution& evolution);

}  // namespace lido::plot
