// lido-plot's outputs read by real programs: the SVG by an XML parser and an SVG renderer, the
// DXF by a CAD program. A test whose program is missing fails and names the Debian package that
// installs it (./run-tests.sh installs them all, from .ci/packages.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "plot/layout.h"
#include "plot_fixtures.h"
#include "png_image.h"

namespace lido::plot::testing {
namespace {

// Plots a fixture in a fresh folder.
void plotFixture(const std::string& fixture, const std::string& base, const TempDir& dir) {
    copyFixture(fixture, dir);
    RunResult result = runPlot({base}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
}

// NOLINTBEGIN(bugprone-macro-parentheses): `variable` names the variable declared
#define REQUIRE_TOOL(variable, name, package)                                            \
    const std::string variable = findTool(name);                                         \
    ASSERT_FALSE(variable.empty()) << (name) << " is not installed: install the Debian " \
                                   << "package " << (package) << " (./run-tests.sh installs it)"
// NOLINTEND(bugprone-macro-parentheses)

TEST(PlotRendering, SvgParsesAsXmlWithOneLinePerRun) {
    REQUIRE_TOOL(xmllint, "xmllint", "libxml2-utils");
    TempDir dir;
    plotFixture("small", "prova", dir);
    runTool(xmllint, {"--noout", "prova_evolution.svg"}, dir);
    struct Query {
        const char* path;
        const char* count;
    };
    const Query queries[] = {
        {"/*[local-name()='svg']", "1"},
        {"//*[local-name()='g'][@id='plan']/*[local-name()='path'][@class='run']", "4"},
        {"//*[local-name()='g'][@id='plan']/*[local-name()='path'][@class='limit']", "1"},
        {"//*[local-name()='g'][@id='plan']/*[local-name()='path'][@class='initial']", "1"},
        {"//*[local-name()='g'][@id='change']/*[local-name()='path'][@class='change']", "4"},
        {"//*[local-name()='g'][@class='legend']/*[local-name()='text']"
         "[starts-with(., 'year ')]",
         "4"},
        {"//*[local-name()='image' or local-name()='script' or local-name()='use']", "0"},
    };
    for (const Query& q : queries) {
        RunResult result = runTool(
            xmllint, {"--xpath", std::string("count(") + q.path + ")", "prova_evolution.svg"}, dir);
        EXPECT_EQ(lines(result.out), std::vector<std::string>{q.count}) << q.path;
    }
    // The runs are coloured from the first to the last, each differently.
    RunResult colours =
        runTool(xmllint,
                {"--xpath", "//*[local-name()='g'][@id='plan']/*[@class='run']/@stroke",
                 "prova_evolution.svg"},
                dir);
    EXPECT_EQ(lines(colours.out),
              (std::vector<std::string>{" stroke=\"#440154\"", " stroke=\"#38558b\"",
                                        " stroke=\"#219889\"", " stroke=\"#79d151\""}));
}

// Any bytes lido takes in a base name (here one that is not UTF-8, and a non-character) and in the
// units give figures and a page that parse as XML, and PNG and PDF pictures of them.
TEST(PlotRendering, NamesAndUnitsOfAnyBytesGiveValidXmlAndPictures) {
    REQUIRE_TOOL(xmllint, "xmllint", "libxml2-utils");
    TempDir dir;
    copyFixture("small", dir);
    const std::string base = "b\xe9\xef\xbf\xbe<&";
    for (const std::string& name : dir.entries()) {
        if (name.starts_with("prova_")) {
            std::filesystem::rename(dir.path() / name, dir.path() / (base + name.substr(5)));
        }
    }
    RunResult result = runPlot(
        {base, "-u", "\xff\"", "-t", "h\xfe", "--format", "svg,png,pdf", "--gis-format", "none"},
        dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const char* suffix : {"_evolution.svg", "_transects.svg", "_evolution.html"}) {
        runTool(xmllint, {"--noout", base + suffix}, dir);
    }
    // The bytes outside UTF-8 are shown as U+FFFD, the markup's own characters escaped.
    const std::string svg = dir.read(base + "_evolution.svg");
    EXPECT_NE(svg.find("<title>b\xef\xbf\xbd\xef\xbf\xbd&lt;&amp;: shoreline evolution</title>"),
              std::string::npos);
    EXPECT_NE(svg.find("Shore position (\xef\xbf\xbd&quot;)"), std::string::npos);
    const Image png = readPng((dir.path() / (base + "_evolution.png")).string());
    EXPECT_EQ(png.width, layout::kWidth);
    EXPECT_GT(coverage(png).drawn, 0.01);
    EXPECT_EQ(dir.read(base + "_evolution.pdf").rfind("%PDF-", 0), 0u);
}

TEST(PlotRendering, SvgRendersToAPictureThatIsNotBlank) {
    REQUIRE_TOOL(rsvg, "rsvg-convert", "librsvg2-bin");
    TempDir dir;
    plotFixture("baia", "baia", dir);
    runTool(rsvg, {"--background-color=white", "-o", "baia.png", "baia_evolution.svg"}, dir);
    Image image = readPng((dir.path() / "baia.png").string());
    EXPECT_EQ(image.width, layout::kWidth);
    Coverage shown = coverage(image);
    EXPECT_GT(shown.drawn, 0.02);
    EXPECT_GT(shown.coloured, 0.002);  // the coloured run lines, not only black axes
}

TEST(PlotRendering, DxfOpensInLibreCad) {
    REQUIRE_TOOL(librecad, "librecad", "librecad");
    REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
    const std::string env = findTool("env");
    TempDir dir;
    plotFixture("baia", "baia", dir);
    // LibreCAD prints the drawing to a PDF of the same name, without a display.
    RunResult printed = runTool(
        env, {"QT_QPA_PLATFORM=offscreen", librecad, "dxf2pdf", "-a", "baia_evolution.dxf"}, dir);
    ASSERT_TRUE(dir.exists("baia_evolution.pdf")) << printed.out << printed.err;
    runTool(pdftoppm, {"-png", "-r", "50", "-singlefile", "baia_evolution.pdf", "baia"}, dir);
    Image image = readPng((dir.path() / "baia.png").string());
    Coverage shown = coverage(image);
    EXPECT_GT(shown.drawn, 0.002);
    EXPECT_GT(shown.coloured, 0.001);  // the year layers' colours
}

TEST(PlotRendering, DxfInMapCoordinatesOpensInLibreCad) {
    REQUIRE_TOOL(librecad, "librecad", "librecad");
    REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
    const std::string env = findTool("env");
    // A coast on a UTM grid at an oblique azimuth, and the same exaggerated tenfold.
    const std::vector<std::vector<std::string>> placements = {
        {"--origin", "512345.67,4581234.5", "--azimuth", "237.5"},
        {"--origin", "512345.67,4581234.5", "--azimuth", "237.5", "--dxf-exaggeration", "10"}};
    for (const std::vector<std::string>& placement : placements) {
        SCOPED_TRACE(placement.size());
        TempDir dir;
        copyFixture("baia", dir);
        std::vector<std::string> args = {"baia"};
        args.insert(args.end(), placement.begin(), placement.end());
        RunResult plotted = runPlot(args, dir.path());
        ASSERT_EQ(plotted.exitStatus, 0) << plotted.err;
        RunResult printed = runTool(
            env, {"QT_QPA_PLATFORM=offscreen", librecad, "dxf2pdf", "-a", "baia_evolution.dxf"},
            dir);
        ASSERT_TRUE(dir.exists("baia_evolution.pdf")) << printed.out << printed.err;
        runTool(pdftoppm, {"-png", "-r", "50", "-singlefile", "baia_evolution.pdf", "baia"}, dir);
        Image image = readPng((dir.path() / "baia.png").string());
        Coverage shown = coverage(image);
        EXPECT_GT(shown.drawn, 0.002);
        EXPECT_GT(shown.coloured, 0.001);
    }
}

// The bundled example run by lido, then drawn in every format.
void plotExample(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(examplePath("beach"))) {
        std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    RunResult lido = lido::testing::runLidoIn(dir, dir.read("answers.txt"));
    ASSERT_EQ(lido.exitStatus, 0) << lido.err;
    RunResult result =
        runPlot({"--answers", "answers.txt", "spiaggia", "--format", "svg,png,pdf"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
}

// The PNG and the PDF that lido-plot draws in-process show the picture that rsvg-convert draws
// from its SVG. The PNG comes from the same renderer: pixel for pixel the same. The PDF is
// rasterised by another program (poppler's pdftoppm), whose antialiasing and glyph placement
// differ by a pixel here and there: its pixels are compared allowing one pixel of displacement,
// and its 16-pixel squares as a reader sees them. Its text stays text.
TEST(PlotRendering, PngAndPdfShowWhatTheSvgShows) {
    REQUIRE_TOOL(rsvg, "rsvg-convert", "librsvg2-bin");
    REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
    REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
    TempDir dir;
    plotExample(dir);
    for (const char* figure : {"evolution", "transects", "budget"}) {
        SCOPED_TRACE(figure);
        const std::string base = std::string("spiaggia_") + figure;
        runTool(rsvg, {"-o", base + "_reference.png", base + ".svg"}, dir);
        runTool(pdftoppm, {"-png", "-r", "96", "-singlefile", base + ".pdf", base + "_pdf"}, dir);
        Image reference = readPng((dir.path() / (base + "_reference.png")).string());
        Image png = readPng((dir.path() / (base + ".png")).string());
        Image pdf = readPng((dir.path() / (base + "_pdf.png")).string());
        EXPECT_EQ(png.width, layout::kWidth);
        for (const Image* image : {&reference, &png, &pdf}) {
            Coverage shown = coverage(*image);
            EXPECT_GT(shown.drawn, 0.02);
            EXPECT_GT(shown.coloured, 0.001);
        }
        Difference fromPng = compareImages(png, reference, 32);
        Difference fromPdf = compareImages(pdf, reference, 32);
        Difference fromPdfShifted = compareImages(pdf, reference, 64, 1);
        double blocks = blockDifference(pdf, reference, 16);
        std::printf(
            "%s: PNG against rsvg-convert: mean %.4f, %.4f%% of pixels above 32, largest "
            "%d; PDF: mean %.3f, %.3f%% above 32, %.3f%% above 64 within a pixel, "
            "16-pixel squares within %.1f\n",
            figure, fromPng.mean, 100 * fromPng.shareAbove, fromPng.largest, fromPdf.mean,
            100 * fromPdf.shareAbove, 100 * fromPdfShifted.shareAbove, blocks);
        EXPECT_LT(fromPng.mean, 0.1);
        EXPECT_LT(fromPng.shareAbove, 0.0001);
        EXPECT_LT(fromPdfShifted.shareAbove, 0.02);
        EXPECT_LT(blocks, 24);
    }
    RunResult text = runTool(pdftotext, {"spiaggia_evolution.pdf", "-"}, dir);
    for (const char* shown :
         {"spiaggia: shoreline evolution over 3 years", "year 2, file 4 \u2014 2 years",
          "Held on the limit at the end", "Never moved by the model"}) {
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;
    }
}

}  // namespace
}  // namespace lido::plot::testing
