#include "check_fixtures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "fixtures.h"
#include "input/scheme_files.h"
#include "input/scheme_options.h"

namespace lido::testing {

namespace {

// Line `number` (from 1) of the text replaced.
std::string withLine(const std::string& text, int number, const std::string& line) {
    std::size_t start = 0;
    for (int k = 1; k < number; ++k) {
        start = text.find('\n', start) + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(0, start) + line + text.substr(end);
}

// 50 points at shore 100 over a limit of 95; waves 1 m high over an active depth of 5 m at 0.1
// rad on every row of points 1 to 50, dx 10, dt 1, eleven steps.
WaveFile plainWaves(int rows = 50, float angle = 0.1f) {
    WaveFile wave;
    wave.dt = 1;
    wave.endTime = 10;
    wave.uniformRows(rows, 1, 5, angle);
    return wave;
}
Fixture plain(std::string name) {
    return {std::move(name),
            {{"costa.inp", uniformCosta(50, 100, 95)}, {"p_001_lido.out", plainWaves().text()}}};
}

// The user guide's straight beach: 2 km at 20 m (101 points), shore 200, a seawall reach at
// points 15 to 25 whose toe lies 2 m behind the shore, oblique waves of 1.5 m at 0.15 rad over
// an active depth of 7 m, a year of 12-hour steps (the guide's stability limit is about 41 h).
Fixture seawallBeach(std::string name, float dt) {
    std::vector<std::pair<float, float>> points;
    for (int j = 1; j <= 101; ++j) {
        points.emplace_back(200.0f, j >= 15 && j <= 25 ? 198.0f : 100.0f);
    }
    WaveFile wave;
    wave.dx = 20;
    wave.dt = dt;
    wave.endTime = 8760;
    wave.uniformRows(101, 1.5f, 7, 0.15f);
    return {std::move(name),
            {{"costa.inp", costaFile(points)}, {"beach_001_lido.out", wave.text()}},
            {},
            "beach\n1\n1\n"};
}

// The fillet against a closed high end under oblique waves: 50 points at 20 m, depth 5, waves of
// 1 m at 0.6 rad, the low end fed with its drift through the point term, 50 steps of `dt` (the
// largest stable dt of the straight shore at the start, D dx^2 / (4 K cos 2 a0), is 323.4).
Fixture fillet(std::string name, float dt) {
    const double k = 4.266666889190674;
    WaveFile wave;
    wave.dx = 20;
    wave.dt = dt;
    wave.endTime = 49.5f * dt;
    wave.pointTerm = static_cast<float>(-std::sin(1.2) * k);
    wave.pointTermPos = 80;
    wave.uniformRows(50, 1, 5, 0.6f);
    return {std::move(name),
            {{"costa.inp", uniformCosta(50, 100, 0)}, {"f_001_lido.out", wave.text()}},
            {},
            "f\n1\n1\n"};
}

// The face-centred scheme's fixtures, each run as lido-run runs it with its scheme's options.
void faceCentredFixtures(std::vector<Fixture>& list) {
    const std::vector<std::string> fc = {"--scheme", "face-centred"};
    auto on = [&](Fixture f, std::string name, std::vector<std::string> more = {}) {
        f.name = std::move(name);
        f.scheme = fc;
        f.scheme.insert(f.scheme.end(), more.begin(), more.end());
        return f;
    };
    // Nothing to report: the plain beach, its waves at 0.1 rad; and the guide's seawall beach,
    // whose sawtooth the classic scheme grows.
    list.push_back(on(plain(""), "fc-clean"));
    list.push_back(on(seawallBeach("", 12), "fc-seawall-beach"));
    {
        // The second file gives rows for points 1 to 30 only: points 31 to 49 of the stretch
        // keep the first file's waves.
        Fixture f = on(plain(""), "fc-points-without-rows");
        f.files["p_002_lido.out"] = plainWaves(30).text();
        f.answers = "p\n1\n2\n";
        list.push_back(f);
        // With only that file, they have a depth of 0.
        Fixture zero = on(plain(""), "fc-zero-depth-points");
        zero.files["p_001_lido.out"] = plainWaves(30).text();
        list.push_back(zero);
    }
    {
        // A groyne bypassed wholly, one wholly permeable, and one that blocks the drift.
        Fixture f = on(plain(""), "fc-bypassed-structures", {"--structures", "g.csv"});
        f.files["g.csv"] =
            "kind,face,bypass,length,permeability\ngroyne,20,1,,0\n"
            "jetty,30,,40,1\ngroyne,40,,40,0\n";
        list.push_back(f);
    }
    {
        // A fill whose window opens after the session's 11 steps of 1, and a river that flows
        // from 5 to 50.
        Fixture f = on(plain(""), "fc-source-outside-time", {"--sources", "s.csv"});
        f.files["s.csv"] =
            "name,first,last,rate,start,end\nfill,20,25,0.5,100,200\n"
            "river,10,,0.1,5,50\n";
        list.push_back(f);
    }
    {
        // dt in seconds where the lido law's coefficient was calibrated to hours: 2048 sub-steps
        // a step.
        Fixture f = on(plain(""), "fc-many-sub-steps");
        WaveFile wave = plainWaves();
        wave.dt = 60000;
        wave.endTime = 90000;
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        // A groyne beyond the coast's 50 points: lido-run refuses it once costa.inp is read.
        Fixture f = on(plain(""), "fc-options-do-not-fit", {"--structures", "far.csv"});
        f.files["far.csv"] = "face,length\n70,40\n";
        list.push_back(f);
    }
    {
        // costa.inp zig-zags by 0.5 over points 10 to 40: the scheme damps it, but not within
        // the run's eleven steps.
        std::vector<std::pair<float, float>> points;
        for (int j = 1; j <= 50; ++j) {
            const float zigzag = j >= 10 && j <= 40 ? (j % 2 == 0 ? 0.5f : -0.5f) : 0.0f;
            points.emplace_back(100.0f + zigzag, 95.0f);
        }
        Fixture f = on(plain(""), "fc-sawtooth-in-costa");
        f.files["costa.inp"] = costaFile(points);
        list.push_back(f);
    }
    {
        Fixture f = on(plain(""), "fc-high-angle");
        f.files["p_001_lido.out"] = plainWaves(50, 0.9f).text();
        list.push_back(f);
    }
    {
        // A stretch of points 5 to 45, open at its low end and fed at its high end.
        list.push_back(on(plain(""), "fc-stretch-chosen",
                          {"--stretch", "5,45", "--low-end", "open", "--high-end", "rate:0.2"}));
    }
}

std::vector<Fixture> build() {
    std::vector<Fixture> list;

    {
        // Nothing to report: 48 points, the rows 4 to 48 of the moving stretch, a smooth beach
        // fill (a raised cosine 2 m high over 11 points) spreading under waves square to the
        // shore, no held point.
        std::vector<std::pair<float, float>> points;
        for (int j = 1; j <= 48; ++j) {
            const double s = (j - 26) / 6.0;
            const double fill = std::abs(s) < 1 ? 1.0 + std::cos(3.141592653589793 * s) : 0.0;
            points.emplace_back(static_cast<float>(100.0 + fill), 0.0f);
        }
        WaveFile wave;
        wave.firstRow = 4;
        wave.dt = 1;
        wave.endTime = 99;
        wave.uniformRows(45, 1, 5, 0);
        list.push_back(
            {"clean", {{"costa.inp", costaFile(points)}, {"p_001_lido.out", wave.text()}}});
    }
    list.push_back(seawallBeach("sawtooth", 12));
    list.push_back(seawallBeach("unstable-step", 100));
    // r about 0.6: above the 0.5 of an endless coast, within the stretch's own limit.
    list.push_back(seawallBeach("step-may-amplify", 50));
    {
        // Small steps on a shore 2000 m from its baseline: 2000 steps of 0.01, each moving the
        // positions by a few units in their last place.
        std::vector<std::pair<float, float>> points;
        for (int j = 1; j <= 50; ++j) {
            points.emplace_back(static_cast<float>(2000.0 + 5.0 * std::sin(j / 3.0)), 1950.0f);
        }
        WaveFile wave;
        wave.dt = 0.01f;
        wave.endTime = 19.995f;
        wave.uniformRows(50, 1, 5, 0.1f);
        list.push_back(
            {"small-steps", {{"costa.inp", costaFile(points)}, {"p_001_lido.out", wave.text()}}});
    }
    {
        Fixture f = plain("high-angle");
        f.files["p_001_lido.out"] = plainWaves(50, 0.9f).text();
        list.push_back(f);
    }
    {
        // Row 4 (line 12) written with a decimal comma in its depth.
        Fixture f = plain("decimal-comma");
        f.files["p_001_lido.out"] = withLine(plainWaves().text(), 12, "4 1 0 7,0 0.1");
        list.push_back(f);
    }
    {
        // Rows 20 to 22 (lines 28 to 30) with their angles in degrees.
        Fixture f = plain("degrees");
        WaveFile wave = plainWaves();
        for (int r = 20; r <= 22; ++r) {
            wave.rows[static_cast<std::size_t>(r - 1)][4] = 5.7f;
        }
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        // Answers saved with a byte-order mark: the base name takes it, and p_001_lido.out is
        // "not found".
        Fixture f = plain("byte-order-mark");
        f.answers = "\xEF\xBB\xBFp\n1\n1\n";
        list.push_back(f);
    }
    {
        // pointTermPos 600 at dx 10 is point 60, beyond the moving stretch.
        Fixture f = plain("point-term-outside");
        WaveFile wave = plainWaves();
        wave.pointTerm = 2;
        wave.pointTermPos = 600;
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        // A file whose rows start at point 10: pointTermPos 250 is point 25 + 1 - 10 = 16.
        Fixture f = plain("point-term-inside");
        WaveFile wave = plainWaves(41);
        wave.firstRow = 10;
        wave.pointTerm = -0.5f;
        wave.pointTermPos = 250;
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        Fixture f = plain("zero-depth");
        WaveFile wave = plainWaves();
        wave.rows[19][3] = 0;  // row 20, line 28
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        Fixture f = plain("negative-height");
        WaveFile wave = plainWaves();
        wave.rows[19][1] = -3;  // row 20: the face between points 19 and 20 has h = -1
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        // Three files a year, the third missing: lido writes two scripts first.
        Fixture f = plain("missing-third-file");
        f.files["p_002_lido.out"] = plainWaves(50, -0.05f).text();
        f.answers = "p\n1\n3\n";
        list.push_back(f);
    }
    {
        // An earlier session of two years and two files left its scripts.
        Fixture f = plain("stale-scripts");
        for (const char* name : {"p_001_001.scr", "p_001_002.scr", "p_002_001.scr"}) {
            f.files[name] = "osmode 0\r\n_pline\r\n\r\n";
        }
        list.push_back(f);
    }
    {
        // Point 7 ends the run at a negative shore position, which its field cannot show.
        Fixture f = plain("asterisks");
        std::vector<std::pair<float, float>> points(50, {100.0f, 95.0f});
        points[6] = {-3.25f, -10.0f};
        f.files["costa.inp"] = costaFile(points);
        list.push_back(f);
    }
    {
        Fixture f = plain("shore-below-limit");
        std::vector<std::pair<float, float>> points(50, {100.0f, 95.0f});
        points[9] = {90.0f, 95.0f};  // point 10, line 11
        f.files["costa.inp"] = costaFile(points);
        list.push_back(f);
    }
    {
        Fixture f = plain("rows-beyond-coastline");
        f.files["costa.inp"] = uniformCosta(30, 100, 95);
        list.push_back(f);
    }
    {
        Fixture f = plain("empty-stretch");
        WaveFile wave = plainWaves(5);
        wave.firstRow = 60;
        f.files["costa.inp"] = uniformCosta(70, 100, 95);
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        // Point 2's limit mistyped (line 3, column 5).
        Fixture f = plain("malformed-value");
        f.files["costa.inp"] = withLine(uniformCosta(50, 100, 95), 3, "100 x5");
        list.push_back(f);
    }
    {
        Fixture f = plain("no-steps");
        WaveFile wave = plainWaves();
        wave.endTime = -1;
        f.files["p_001_lido.out"] = wave.text();
        list.push_back(f);
    }
    {
        // A base name of 13 characters: lido reads "abcdefghijklm_001_lido.ou".
        Fixture f{"names-cut",
                  {{"costa.inp", uniformCosta(50, 100, 95)},
                   {"abcdefghijklm_001_lido.ou", plainWaves().text()}},
                  {},
                  "abcdefghijklm\n1\n1\n"};
        list.push_back(f);
    }
    {
        Fixture f = plain("no-runs");
        f.answers = "p\n0\n1\n";
        list.push_back(f);
    }
    {
        Fixture f = plain("numbers-as-asterisks");
        f.answers = "p\n1000\n0\n";
        list.push_back(f);
    }
    {
        // A null base name: both names come from lido's command line.
        Fixture f = plain("names-from-command-line");
        f.answers = ",\n1\n1\n";
        f.args = {"p_001_lido.out", "out.scr"};
        list.push_back(f);
    }
    {
        Fixture f = plain("costa-is-a-folder");
        f.files.erase("costa.inp");
        f.folders = {"costa.inp"};
        list.push_back(f);
    }
    {
        // The answers end before the third question is answered.
        Fixture f = plain("answers-end-early");
        f.answers = "p\n1\n";
        list.push_back(f);
    }
    {
        // The second answer line holds two values.
        Fixture f = plain("answer-with-two-values");
        f.answers = "p\n1 2\n1\n";
        list.push_back(f);
    }
    {
        Fixture f = plain("unused-wave-file");
        f.files["p_002_lido.out"] = plainWaves().text();
        list.push_back(f);
    }
    {
        // A zero byte inside a shore position (line 5).
        Fixture f = plain("zero-byte");
        f.files["costa.inp"] = withLine(uniformCosta(50, 100, 95), 5,
                                        std::string("10\0"
                                                    "0 95",
                                                    7));
        list.push_back(f);
    }
    list.push_back(fillet("fillet-rough", 323.4f));
    list.push_back(fillet("fillet-safe", 117.0f));
    {
        // A straight beach closed at both ends, waves at -0.2 rad driving the sand towards the
        // low end: 60 points at 25 m, 1.2 m waves over 8 m, a season of 6-hour steps.
        WaveFile wave;
        wave.dx = 25;
        wave.dt = 6;
        wave.endTime = 2187;
        wave.uniformRows(60, 1.2f, 8, -0.2f);
        list.push_back(
            {"drift-towards-low-end",
             {{"costa.inp", uniformCosta(60, 200, 100)}, {"d_001_lido.out", wave.text()}},
             {},
             "d\n1\n1\n"});
    }
    {
        // A zig-zag of 0.2 on a parabola whose second difference is 1.25, read with no step.
        std::vector<std::pair<float, float>> points;
        for (int j = 1; j <= 60; ++j) {
            const double y = 100.0 + 0.625 * (j - 30) * (j - 30) + (j % 2 == 0 ? 0.2 : -0.2);
            points.emplace_back(static_cast<float>(y), 0.0f);
        }
        WaveFile wave;
        wave.uniformRows(60, 1, 5, 0);
        list.push_back({"zig-zag-on-a-parabola",
                        {{"costa.inp", costaFile(points)}, {"p_001_lido.out", wave.text()}}});
    }
    {
        // A pocket beach whose drift reverses from season to season: waves at +0.15 and -0.15
        // rad, two seasons a year for two years.
        WaveFile east;
        east.dx = 25;
        east.dt = 6;
        east.endTime = 2187;
        east.uniformRows(50, 1.2f, 8, 0.15f);
        WaveFile west = east;
        west.uniformRows(50, 1.2f, 8, -0.15f);
        list.push_back({"pocket-beach",
                        {{"costa.inp", uniformCosta(50, 200, 100)},
                         {"b_001_lido.out", east.text()},
                         {"b_002_lido.out", west.text()}},
                        {},
                        "b\n2\n2\n"});
    }
    {
        // Decimal commas: in a header value (dx 12,5), in a row's last value, and all through a
        // file exported with them.
        Fixture header = plain("decimal-comma-header");
        header.files["p_001_lido.out"] = withLine(plainWaves().text(), 3, "12,5");
        list.push_back(header);
        Fixture last = plain("decimal-comma-last-column");
        last.files["p_001_lido.out"] = withLine(plainWaves().text(), 20, "12 1 0 5 0,1");
        list.push_back(last);
        Fixture whole = plain("decimal-comma-whole-file");
        std::string exported = plainWaves().text();
        std::replace(exported.begin(), exported.end(), '.', ',');
        whole.files["p_001_lido.out"] = exported;
        list.push_back(whole);
    }
    faceCentredFixtures(list);
    return list;
}

}  // namespace

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = build();
    return all;
}

const Fixture& fixture(const std::string& name) {
    for (const Fixture& f : fixtures()) {
        if (f.name == name) {
            return f;
        }
    }
    throw std::invalid_argument("no fixture " + name);
}

check::SchemeChoice schemeOf(const Fixture& fixture) {
    input::SchemeArguments arguments;
    for (std::size_t k = 0; k + 1 < fixture.scheme.size(); k += 2) {
        input::takeSchemeOption(fixture.scheme[k].substr(2), fixture.scheme[k + 1], arguments);
    }
    input::finishSchemeOptions(arguments);
    model::FaceCentredOptions& o = arguments.options.faceCentred;
    if (arguments.structuresFile) {
        o.structures = input::readStructures(fixture.files.at(*arguments.structuresFile),
                                             *arguments.structuresFile);
    }
    if (arguments.sourcesFile) {
        o.sources =
            input::readSources(fixture.files.at(*arguments.sourcesFile), *arguments.sourcesFile);
    }
    return check::SchemeChoice{.options = arguments.options};
}

std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (any) {
        words.push_back(word);
    }
    return words;
}

void lay(const Fixture& fixture, const TempDir& dir) {
    for (const auto& [name, bytes] : fixture.files) {
        dir.write(name, bytes);
    }
    for (const std::string& name : fixture.folders) {
        std::filesystem::create_directory(dir.path() / name);
    }
}

}  // namespace lido::testing
