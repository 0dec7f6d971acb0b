#include "model/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "odd_even_fit.h"

namespace lido::model {
namespace {

std::vector<double> shoreline(int n, double (*shape)(int)) {
    std::vector<double> y;
    y.reserve(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        y.push_back(shape(j));
    }
    return y;
}

double zigzag(int j) {
    return j % 2 == 0 ? 1.0 : -1.0;
}

TEST(OddEvenMode, MeasuresAZigZagAndNothingElse) {
    struct Case {
        const char* what;
        double (*shape)(int);
        double amplitude;
    } cases[] = {
        {"a zig-zag of 0.3", [](int j) { return 100 + 0.3 * zigzag(j); }, 0.3},
        {"a zig-zag on a sloping shore", [](int j) { return 50 + 0.5 * j + 2.0 * zigzag(j); }, 2.0},
        // y'' dx^2 = 1.25: second differences would lose 1.25 / 4 of the zig-zag's 0.2.
        {"a zig-zag of 0.2 on a parabola",
         [](int j) { return 100 + 0.625 * (j - 22) * (j - 22) + 0.2 * zigzag(j); }, 0.2},
        {"a zig-zag of 0.5 on a cubic",
         [](int j) {
             const double t = (j - 22) / 10.0;
             return 150 + 40 * t * t * t - 12 * t + 0.5 * zigzag(j);
         },
         0.5},
        {"a smooth bay", [](int j) { return 100 + 10 * std::sin(j / 5.0); }, 0},
        {"a straight shore", [](int) { return 100.0; }, 0},
        {"a step", [](int j) { return j < 20 ? 100.0 : 110.0; }, 0},
        {"a step of 54 m on a curved shore, as beside a groyne",
         [](int j) { return 170 + 0.03 * (j - 20) * (j - 20) + (j < 20 ? 0.0 : 54.0); }, 0},
        {"a spike", [](int j) { return j == 20 ? 130.0 : 100.0; }, 0},
        {"a rectangular fill", [](int j) { return j >= 10 && j < 20 ? 120.0 : 100.0; }, 0},
        {"a kink", [](int j) { return 100.0 + 3.0 * std::abs(j - 20); }, 0},
        // One point held on its limit on a shore curving away from it, and a pair of points
        // out of line: the shapes beside a seawall's end.
        {"a point held beside free ones",
         [](int j) { return j == 9 ? 198.0 : 197.6 + 0.02 * (j - 6) * (j - 6); }, 0},
        {"a pair of points out of line", [](int j) { return j == 20 || j == 21 ? 99.0 : 100.0; },
         0},
        {"three points held below a sloping shore",
         [](int j) { return 100.0 + 0.5 * j + (j >= 20 && j < 23 ? 4.0 : 0.0); }, 0},
        // Compartments of eight points between groynes, each a fillet sloping into the next
        // groyne, the shore stepping across each.
        {"a groyne field", [](int j) { return 200.0 - 0.4 * (j % 8) + 3.0 * std::floor(j / 8.0); },
         0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(oddEvenMode(shoreline(45, c.shape)).amplitude, c.amplitude, 1e-9) << c.what;
    }
}

// The measure is the fit's: on random shores, each window's alternating part less twice its
// misfit, the largest of them (a real sawtooth of the classic scheme measures close to its size
// this way: the bundled example's 2 m next to its seawall, the guide's beach's 26 m).
TEST(OddEvenMode, IsTheLocalFitOfACubicAndTheMode) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> y(20);
        const double size = trial % 2 == 0 ? 0.1 : 10.0;
        for (std::size_t j = 0; j < y.size(); ++j) {
            y[j] = 100 + size * value(random) + (trial % 3) * zigzag(static_cast<int>(j));
        }
        const testing::OddEvenReference reference = testing::oddEvenReference(y);
        const OddEven mode = oddEvenMode(y);
        EXPECT_NEAR(mode.amplitude, reference.amplitude, 1e-9);
        if (reference.amplitude > 1e-6) {
            EXPECT_EQ(mode.centre, reference.centre);
        }
    }
}

TEST(OddEvenMode, FindsWhereItIsLargest) {
    std::vector<double> y(45, 100.0);
    for (int j = 30; j < 40; ++j) {
        y[static_cast<std::size_t>(j)] += 0.8 * zigzag(j) * (1 - std::abs(j - 35) / 6.0);
    }
    const OddEven mode = oddEvenMode(y);
    // A burst of ten points whose envelope peaks at 0.8 at point 35, measured over seven points.
    EXPECT_GT(mode.amplitude, 0.3);
    EXPECT_LT(mode.amplitude, 0.8);
    EXPECT_NEAR(static_cast<double>(mode.centre), 35, 1.5);
    // A zig-zag of three spacings (the unstable step's waves) is not the mode.
    std::vector<double> waves(45);
    for (std::size_t j = 0; j < waves.size(); ++j) {
        waves[j] = 100 + std::cos(2 * 3.141592653589793 * static_cast<double>(j) / 3);
    }
    EXPECT_EQ(oddEvenMode(waves).amplitude, 0);
    EXPECT_EQ(oddEvenMode(std::vector<double>{1, -1, 1, -1, 1, -1}).amplitude, 0);  // too short
    EXPECT_EQ(oddEvenMode(std::vector<double>{1, -1, 1, -1, 1, -1, 1}).amplitude, 1);
}

// The script's positions lie within a spread of w of the model's (less a fixed offset): the
// measure then moves by at most the tolerance, whose misfit part is the largest rms misfit over
// the corners of the box of changes, found here by trying all 128 of them.
TEST(OddEvenMode, HundredthsMoveItByLessThanTheTolerance) {
    double corner = 0;
    for (int signs = 0; signs < 128; ++signs) {
        double v[7];
        for (int i = 0; i < 7; ++i) {
            v[i] = (signs >> i & 1) != 0 ? 1.0 : -1.0;
        }
        corner = std::max(corner, testing::fitOddEven(v).rms);
    }
    EXPECT_NEAR(oddEvenScriptTolerance(110), (1 + 2 * corner) * 0.01 / 2, 1e-8);
    EXPECT_NEAR(oddEvenScriptTolerance(140000), (1 + 2 * corner) * 0.024375 / 2, 1e-8);

    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> below(0.0, 0.01);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<double> exact, shown;
        for (int j = 0; j < 45; ++j) {
            const double y = 100 + 3 * std::sin(j / 4.0) + 0.237 * (trial % 7) / 6 * zigzag(j) +
                             0.0013 * j + (j > 20 + trial % 5 ? 0.05 * (trial % 3) : 0.0);
            exact.push_back(y);
            shown.push_back(trial % 2 == 0 ? std::trunc(y * 100) / 100 : y - below(random));
        }
        EXPECT_LE(std::fabs(oddEvenMode(shown).amplitude - oddEvenMode(exact).amplitude),
                  oddEvenScriptTolerance(110));
    }
    // Seven points of a zig-zag, each shown 0 or 0.01 low: the worst of the 128 ways moves the
    // measure by twice the alternating part's own w / 2, towards the bound.
    std::vector<double> exact(7);
    for (std::size_t j = 0; j < 7; ++j) {
        exact[j] = 100 + 0.3 * zigzag(static_cast<int>(j));
    }
    double largestGap = 0;
    for (int low = 0; low < 128; ++low) {
        std::vector<double> shown = exact;
        for (std::size_t j = 0; j < 7; ++j) {
            shown[j] -= (low >> j & 1) != 0 ? 0.01 : 0.0;
        }
        largestGap = std::max(
            largestGap, std::fabs(oddEvenMode(shown).amplitude - oddEvenMode(exact).amplitude));
    }
    EXPECT_GT(largestGap, 0.01);
    EXPECT_LE(largestGap, oddEvenScriptTolerance(110));
    EXPECT_LT(oddEvenScriptTolerance(110), oddEvenScriptTolerance(140000));
}

// Known spectra, each hidden by a similarity transform of fixed random entries.
TEST(Eigenvalues, KnownSpectra) {
    struct Case {
        const char* what;
        std::vector<std::complex<double>> spectrum;  // the matrix is block diagonal in them
    } const cases[] = {
        {"real, distinct", {{3, 0}, {-1, 0}, {0.5, 0}, {7, 0}, {2, 0}}},
        {"complex pairs", {{1, 2}, {1, -2}, {-0.5, 0.25}, {-0.5, -0.25}, {4, 0}}},
        {"a zero and a repeated value", {{0, 0}, {2, 0}, {2, 0}, {1e-3, 5}, {1e-3, -5}, {9, 0}}},
    };
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t n = c.spectrum.size();
        std::vector<double> block(n * n, 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            const std::complex<double> v = c.spectrum[k];
            if (v.imag() > 0) {  // [[a, b], [-b, a]] for a +- ib
                block[k * n + k] = block[(k + 1) * n + k + 1] = v.real();
                block[k * n + k + 1] = v.imag();
                block[(k + 1) * n + k] = -v.imag();
                ++k;
            } else {
                block[k * n + k] = v.real();
            }
        }
        // S B S^-1 with S = I + a small random matrix, its inverse by Gauss-Jordan.
        std::vector<double> s(n * n), inverse(n * n, 0.0), work(n * n);
        for (std::size_t k = 0; k < n * n; ++k) {
            s[k] = (k % (n + 1) == 0 ? 1.0 : 0.0) + 0.3 * entry(random);
        }
        work = s;
        for (std::size_t k = 0; k < n; ++k) {
            inverse[k * n + k] = 1;
        }
        for (std::size_t p = 0; p < n; ++p) {
            const double pivot = work[p * n + p];
            for (std::size_t c2 = 0; c2 < n; ++c2) {
                work[p * n + c2] /= pivot;
                inverse[p * n + c2] /= pivot;
            }
            for (std::size_t r = 0; r < n; ++r) {
                const double f = r == p ? 0.0 : work[r * n + p];
                for (std::size_t c2 = 0; c2 < n; ++c2) {
                    work[r * n + c2] -= f * work[p * n + c2];
                    inverse[r * n + c2] -= f * inverse[p * n + c2];
                }
            }
        }
        std::vector<double> m(n * n, 0.0), product(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                for (std::size_t k = 0; k < n; ++k) {
                    product[i * n + j] += s[i * n + k] * block[k * n + j];
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                for (std::size_t k = 0; k < n; ++k) {
                    m[i * n + j] += product[i * n + k] * inverse[k * n + j];
                }
            }
        }
        std::vector<std::complex<double>> found = eigenvalues(m, n);
        ASSERT_EQ(found.size(), n);
        for (const std::complex<double>& v : c.spectrum) {
            const auto near = std::min_element(found.begin(), found.end(), [&](auto a, auto b) {
                return std::abs(a - v) < std::abs(b - v);
            });
            EXPECT_LT(std::abs(*near - v), 1e-7) << v;
            found.erase(near);
        }
    }
    // The second difference of 40 points: 2 - 2 cos(k pi / 41).
    const std::size_t n = 40;
    std::vector<double> tridiagonal(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        tridiagonal[k * n + k] = 2;
        if (k + 1 < n) {
            tridiagonal[k * n + k + 1] = tridiagonal[(k + 1) * n + k] = -1;
        }
    }
    std::vector<double> real;
    for (const auto& v : eigenvalues(tridiagonal, n)) {
        EXPECT_LT(std::fabs(v.imag()), 1e-9);
        real.push_back(v.real());
    }
    std::sort(real.begin(), real.end());
    ASSERT_EQ(real.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(real[k], 2 - 2 * std::cos(static_cast<double>(k + 1) * 3.141592653589793 / 41),
                    1e-9);
    }
    EXPECT_TRUE(eigenvalues({1.0, std::nan("")}, 1).empty());
}

// A straight stretch of n points under waves square to it, closed at both ends: its own limit in
// r = eps dt / dx^2, from the eigenvalues of its linearised update, lies above the endless coast's
// 1/2; a slope s raises it by 1 + s^2.
TEST(StretchStepLimit, ClosedStraightStretches) {
    struct Case {
        std::int32_t first;
        std::int32_t last;
        double r;  // the limit, to the digits it is known to
        double digits;
    } const cases[] = {{4, 48, 0.8156, 5e-5}, {4, 23, 0.828, 5e-4}, {4, 13, 0.876, 5e-4}};
    for (const Case& c : cases) {
        for (const double slope : {0.0, 0.5}) {
            auto records = std::make_unique<SessionRecords>();
            records->climate.dx = 10;
            records->window = {c.first, c.last, 0};
            records->coastline.pointCount = 50;
            for (std::size_t j = 0; j <= 50; ++j) {
                records->coastline.shore[j] =
                    static_cast<float>(100.0 + slope * 10.0 * static_cast<double>(j));
                records->climate.waveHeight[j] = 1;
                records->climate.activeDepth[j] = 5;
                records->climate.waveAngle[j] = static_cast<float>(std::atan(slope));
            }
            const std::vector<Face> faces = stretchFaces(*records);
            const double limit = stretchStepLimit(faces, records->climate, records->window);
            const double r = stabilityNumber(faces[faces.size() / 2], limit, 10);
            EXPECT_NEAR(r, c.r, c.digits) << c.last - c.first + 1 << " points, slope " << slope;
            // Square to the shore: the dt that makes r 1/2 there, and the one that holds whatever
            // the shore turns to.
            EXPECT_NEAR(largestStableDt(faces[faces.size() / 2], 10),
                        safeDt(faces[faces.size() / 2], 10) * (1 + slope * slope), 1e-9 * limit);
        }
    }
}

TEST(ShortWaves, NoneOnCubicsOrTheZigZagAndLargestNearThreeSpacings) {
    std::vector<double> cubic, zigzag, wave3, wave10;
    for (int j = 0; j < 45; ++j) {
        const double t = j / 10.0;
        cubic.push_back(100 + 3 * t * t * t - t);
        zigzag.push_back(100 + (j % 2 == 0 ? 1 : -1));
        wave3.push_back(100 + 0.1 * std::sin(2 * 3.141592653589793 * j / 3.3));
        wave10.push_back(100 + 0.1 * std::sin(2 * 3.141592653589793 * j / 10));
    }
    EXPECT_LT(shortWaves(cubic).size, 1e-9);
    EXPECT_LT(shortWaves(zigzag).size, 1e-12);
    EXPECT_GT(shortWaves(wave3).size, 10 * shortWaves(wave10).size);
    EXPECT_NEAR(shortWaves(wave3).size, 0.1 * 2.3, 0.05);
}

// A step whose changes fall below half a unit in the last place of the positions: the point term
// it removes is lost whole, and the rounding volume says so.
TEST(StepRoundingVolume, TheSandABelowUlpChangeLoses) {
    for (const float shore : {0.01f, 1.0e6f}) {
        auto records = std::make_unique<SessionRecords>();
        records->coastline.pointCount = 50;
        records->window = {4, 48, 20};
        records->climate.dx = 10;
        records->climate.dt = 1;
        records->climate.pointTerm = 0.0001f;  // moves point 20 by 2e-6, below ulp(1e6) / 2
        for (std::size_t j = 0; j <= 50; ++j) {
            records->coastline.shore[j] = shore;
            records->climate.waveHeight[j] = 1;
            records->climate.activeDepth[j] = 5;
        }
        prepareRun(*records);
        runStep(*records);
        const double volume = stepRoundingVolume(*records);
        const double term = static_cast<double>(0.0001f);
        if (shore > 1000) {
            EXPECT_NEAR(volume, term, 1e-12);  // the removal did not happen
        } else {
            EXPECT_LT(std::fabs(volume), 0.01 * term);
        }
    }
}

TEST(RunDuration, StepsTimesTheStep) {
    EXPECT_EQ(runDuration(1, 3), 4);  // clock values 0, 1, 2, 3
    EXPECT_EQ(runDuration(6, 2184), 6 * 365);
    EXPECT_EQ(runDuration(0.1f, 1), 10 * static_cast<double>(0.1f));
    EXPECT_EQ(runDuration(1, -1), 0);  // no step
    EXPECT_EQ(runDuration(0, 5), 0);   // the clock never passes its end
}

}  // namespace
}  // namespace lido::model
