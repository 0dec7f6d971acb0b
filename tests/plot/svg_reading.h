// Reading lido-plot's SVG in the tests: the attributes of elements by class, the texts shown and
// the vertices of a path.
#pragma once

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace lido::plot {

// The attributes of every <tag> whose class attribute holds `cssClass` (every <tag> for "").
inline std::vector<std::map<std::string, std::string>> elements(const std::string& svg,
                                                                const std::string& tag,
                                                                const std::string& cssClass = "") {
    std::vector<std::map<std::string, std::string>> found;
    const std::regex element("<" + tag + "(\\s[^>]*)?>");
    const std::regex attribute("([a-z0-9-]+)=\"([^\"]*)\"");
    for (auto e = std::sregex_iterator(svg.begin(), svg.end(), element);
         e != std::sregex_iterator(); ++e) {
        std::map<std::string, std::string> attributes;
        std::string text = (*e)[1];
        for (auto a = std::sregex_iterator(text.begin(), text.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            attributes[(*a)[1]] = (*a)[2];
        }
        std::string classes = " " + attributes["class"] + " ";
        if (cssClass.empty() || classes.find(" " + cssClass + " ") != std::string::npos) {
            found.push_back(attributes);
        }
    }
    return found;
}

// The text of every <text> element, in order.
inline std::vector<std::string> texts(const std::string& svg) {
    std::vector<std::string> found;
    const std::regex text("<text[^>]*>([^<]*)<");
    for (auto t = std::sregex_iterator(svg.begin(), svg.end(), text); t != std::sregex_iterator();
         ++t) {
        found.push_back((*t)[1]);
    }
    return found;
}

// The vertices of a path's data ("M90,455.2 280,455.2 M...").
inline std::vector<std::pair<double, double>> vertices(const std::string& d) {
    std::vector<std::pair<double, double>> points;
    const std::regex vertex("(-?[0-9.]+),(-?[0-9.]+)");
    for (auto v = std::sregex_iterator(d.begin(), d.end(), vertex); v != std::sregex_iterator();
         ++v) {
        points.emplace_back(std::stod((*v)[1]), std::stod((*v)[2]));
    }
    return points;
}

}  // namespace lido::plot
