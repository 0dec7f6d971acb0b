// The odd-even mode worked out the long way, for tests: the least-squares fit of a cubic plus
// a (-1)^i to seven points by the normal equations, and the largest fitted alternation less twice
// its misfit over every window of a shoreline.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace lido::testing {

struct OddEvenFit {
    double alternating = 0;  // |a| of the fitted a (-1)^i
    double rms = 0;          // the misfit's root mean square over the seven points
};

inline OddEvenFit fitOddEven(const double* y) {
    constexpr int n = 7;
    constexpr int m = 5;
    double basis[n][m];
    for (int i = 0; i < n; ++i) {
        const double t = i - 3;
        basis[i][0] = 1;
        basis[i][1] = t;
        basis[i][2] = t * t;
        basis[i][3] = t * t * t;
        basis[i][4] = i % 2 == 0 ? 1.0 : -1.0;
    }
    double normal[m][m + 1] = {};
    for (int r = 0; r < m; ++r) {
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < m; ++c) {
                normal[r][c] += basis[i][r] * basis[i][c];
            }
            normal[r][m] += basis[i][r] * y[i];
        }
    }
    for (int p = 0; p < m; ++p) {  // Gauss-Jordan; the matrix is positive definite
        for (int r = 0; r < m; ++r) {
            if (r != p) {
                const double f = normal[r][p] / normal[p][p];
                for (int c = 0; c <= m; ++c) {
                    normal[r][c] -= f * normal[p][c];
                }
            }
        }
    }
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        double value = 0;
        for (int c = 0; c < m; ++c) {
            value += basis[i][c] * normal[c][m] / normal[c][c];
        }
        squares += (y[i] - value) * (y[i] - value);
    }
    return {std::fabs(normal[4][m] / normal[4][4]), std::sqrt(squares / n)};
}

struct OddEvenReference {
    double amplitude = 0;
    std::size_t centre = 0;  // the centre of the window where it is largest
};

inline OddEvenReference oddEvenReference(const std::vector<double>& shore) {
    OddEvenReference largest;
    for (std::size_t first = 0; first + 7 <= shore.size(); ++first) {
        const OddEvenFit fit = fitOddEven(&shore[first]);
        if (fit.alternating - 2 * fit.rms > largest.amplitude) {
            largest = {fit.alternating - 2 * fit.rms, first + 3};
        }
    }
    return largest;
}

}  // namespace lido::testing
