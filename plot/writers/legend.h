// The legend on the right of every figure: lines, swatches and markers with their labels, and
// notes wrapped to the legend's width. Internal to the writers.
#pragma once

#include <string>
#include <vector>

#include "panels.h"

namespace lido::plot::svg {

// Splits a text into lines of at most `width` characters (not bytes) at blanks.
std::vector<std::string> wrapped(const std::string& text, std::size_t width);

// A marker of a data point: a small circle, or a diamond, with its title.
enum class MarkerShape { Circle, Diamond };
void appendMarker(Writer& svg, const std::string& cssClass, double x, double y,
                  const std::string& colour, MarkerShape shape, const std::string& title);

// Writes the legend's entries from the top down, in a group that finish() closes.
class Legend {
  public:
    Legend(Writer& svg, double top);
    Legend(const Legend&) = delete;
    Legend& operator=(const Legend&) = delete;
    ~Legend() = default;

    // A short line in a colour and style.
    void line(const std::string& colour, const Attributes& style, const std::string& label,
              const std::string& cssClass = "");
    // A rectangle with the attributes given (its fill).
    void swatch(const Attributes& attributes, const std::string& label);
    // A dot, as the plan view marks points.
    void dot(const std::string& colour, const std::string& label);
    // A data marker, with the label as its title too.
    void marker(const std::string& colour, MarkerShape shape, const std::string& label);
    // A warning sign in the gap left of the entry just written.
    void flag(const std::string& cssClass, const std::string& colour);
    void gap(double pixels) { y_ += pixels; }
    // A note, wrapped to the legend's width.
    void note(const std::string& text, const std::string& cssClass = "");
    // Closes the legend's group.
    void finish();

  private:
    void label(const std::string& text);

    Writer& svg_;
    double y_;
};

}  // namespace lido::plot::svg
