// Vertex lines that lido will write as asterisks: their numbers are lost from the script.
#include <algorithm>

#include "findings.h"
#include "words.h"

namespace lido::check {

// Reads the script's bytes back line by line and matches each vertex line to its point, so that
// the message can set the lost number beside what was written. Returns nothing when no vertex line
// holds an asterisk.
std::optional<Finding> asteriskFinding(const model::SessionRecords& model, RunPlace place,
                                       const std::string& script, const std::string& bytes) {
    const model::Coastline& coast = model.coastline;
    const double dx = static_cast<double>(model.climate.dx);
    std::vector<std::int64_t> points;
    std::string examples;
    bool negative = false;
    bool negativeDistance = false;
    std::size_t start = 0;
    for (std::int64_t line = 1; start < bytes.size(); ++line) {
        // A last line without its line end is taken up to the end of the bytes; start then lands
        // beyond the size and the loop ends.
        const std::size_t end = std::min(bytes.find("\r\n", start), bytes.size());
        const std::string_view vertex(bytes.data() + start, end - start);
        start = end + 2;
        const std::int64_t j = line - 2;
        if (j < 1 || j > coast.pointCount || vertex.find('*') == std::string_view::npos) {
            continue;
        }
        points.push_back(j);
        const double y = static_cast<double>(coast.shore[static_cast<std::size_t>(j)]);
        negative = negative || y < 0;
        negativeDistance = negativeDistance || distanceOf(j, dx) < 0;
        // The message quotes only the first few points, while the list keeps counting all of them
        // for the total.
        if (points.size() <= kExamples) {
            examples += std::string(points.size() == 1 ? "" : "; ") + "point " + std::to_string(j) +
                        " (x = " + words::number(distanceOf(j, dx)) + ") at " +
                        words::number(y, 9) + " is written " + words::quoted(vertex);
        }
    }
    if (points.empty()) {
        return std::nullopt;
    }
    // The place is that of the first point hit, turned back into a script line by adding 2. A
    // negative shore anywhere among the points decides the remedy before a negative distance does.
    return Finding{
        .severity = Severity::Warning,
        .kind = "asterisks",
        .year = place.year,
        .file = place.file,
        .source = script,
        .line = points.front() + 2,
        .point = static_cast<std::int32_t>(points.front()),
        .distance = distanceOf(points.front(), dx),
        .message = std::to_string(points.size()) + " vertex " +
                   (points.size() == 1 ? "line" : "lines") +
                   " of the script will show asterisks, so " +
                   (points.size() == 1 ? "its numbers are" : "their numbers are") +
                   " lost from it: " + examples + ".",
        .remedy = negative ? "Move the survey baseline landward: add the same length to every "
                             "shore and limit position in costa.inp, so that every shore position "
                             "stays positive."
                  : negativeDistance ? "Give a positive dx."
                                     : "Check the shoreline for a runaway value (an unstable step "
                                       "or a huge input).",
        .data = {{"points", capped(points)}},
    };
}

}  // namespace lido::check
