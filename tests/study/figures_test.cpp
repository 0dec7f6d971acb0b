// The study's figures as a person sees them: drawn through lido-plot's writers, each as SVG and
// PNG, the observations of a transect as markers at their dates and values (and in the PNG's
// pixels there), the time axis in calendar dates.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "../plot/png_image.h"
#include "study/outputs.h"
#include "synthetic.h"

namespace lido::study {
namespace {

using plot::testing::Image;
using plot::testing::readPng;
using plot::testing::Rgb;

// The numbers of every <circle class="observation">'s cx and cy, in order.
std::vector<std::pair<double, double>> observationMarkers(const std::string& svg) {
    std::vector<std::pair<double, double>> found;
    const std::regex circle("<circle class=\"observation\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
    for (auto c = std::sregex_iterator(svg.begin(), svg.end(), circle); c != std::sregex_iterator();
         ++c) {
        found.emplace_back(std::stod((*c)[1]), std::stod((*c)[2]));
    }
    return found;
}

TEST(StudyFigures, ObservationsAreMarkedOnEachTransectsTimeSeries) {
    synthetic::SyntheticOptions options;
    options.transects = 2;
    options.days = 365;
    StudyConfig config = synthetic::syntheticCalibration(options);
    config.figures = true;
    const Study study(config);
    const RunResult result = study.run();
    const Score score = study.score(result);
    const auto files = makeOutputs(study, result, score, std::nullopt);
    for (const char* name : {"taylor.svg", "taylor.png", "timeseries_T1.svg", "timeseries_T1.png",
                             "timeseries_T2.png"}) {
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    const std::string& svg = files.at("timeseries_T1.svg");
    const Observations& observed = *study.config().observations;
    std::size_t finite = 0;
    for (std::size_t t = 0; t < observed.times.size(); ++t) {
        finite += std::isfinite(observed.at(t, 0)) ? 1 : 0;
    }
    const auto markers = observationMarkers(svg);
    ASSERT_EQ(markers.size(), finite);
    ASSERT_GT(finite, 10u);
    // Later dates lie further right, evenly as the surveys are (every 10 days).
    const double step = markers[1].first - markers[0].first;
    EXPECT_GT(step, 0);
    EXPECT_NEAR(markers[finite - 1].first - markers[0].first,
                step * static_cast<double>(finite - 1), 0.2 * static_cast<double>(finite));
    // The time axis is in calendar months of the synthetic year.
    EXPECT_NE(svg.find(">2000-07</text>"), std::string::npos);
    EXPECT_NE(svg.find("Date (UTC)"), std::string::npos);

    // In the picture, each marker's centre has the observations' colour.
    const std::filesystem::path png =
        std::filesystem::temp_directory_path() / ("study_figures_" + std::to_string(::getpid()));
    std::ofstream(png, std::ios::binary) << files.at("timeseries_T1.png");
    const Image image = readPng(png.string());
    std::filesystem::remove(png);
    for (const auto& [x, y] : markers) {
        const Rgb pixel = plot::testing::pixelAt(image, x, y);
        EXPECT_EQ(pixel, (Rgb{0x00, 0x72, 0xb2})) << x << "," << y;
    }
}

}  // namespace
}  // namespace lido::study
