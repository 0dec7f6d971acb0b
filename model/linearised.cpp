// The linearised update of the active stretch and its eigenvalues: where the explicit step of
// the stretch itself, closed at both ends, stops damping every disturbance.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/diagnostics.h"

namespace lido::model {

namespace {

// A square matrix in rows, indexed from 0.
class Square {
  public:
    Square(std::vector<double> values, std::size_t n) : a_(std::move(values)), n_(n) {}
    double& operator()(std::size_t i, std::size_t j) { return a_[i * n_ + j]; }
    std::size_t size() const { return n_; }

  private:
    std::vector<double> a_;
    std::size_t n_;
};

double signOf(double magnitude, double sign) {
    return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Scales rows and columns by powers of two until their norms are comparable: the eigenvalues
// stay, and the rounding of the QR steps falls on every entry alike.
void balance(Square& a) {
    const std::size_t n = a.size();
    constexpr double kRadix = 2.0;
    for (bool done = false; !done;) {
        done = true;
        for (std::size_t i = 0; i < n; ++i) {
            double column = 0;
            double row = 0;
            for (std::size_t j = 0; j < n; ++j) {
                if (j != i) {
                    column += std::fabs(a(j, i));
                    row += std::fabs(a(i, j));
                }
            }
            if (column == 0 || row == 0) {
                continue;
            }
            double f = 1;
            const double sum = column + row;
            while (column < row / kRadix) {
                f *= kRadix;
                column *= kRadix * kRadix;
            }
            while (column > row * kRadix) {
                f /= kRadix;
                column /= kRadix * kRadix;
            }
            if ((column + row) / f < 0.95 * sum) {
                done = false;
                for (std::size_t j = 0; j < n; ++j) {
                    a(i, j) /= f;
                    a(j, i) *= f;
                }
            }
        }
    }
}

// Reduces the matrix to upper Hessenberg form by elimination with partial pivoting, a
// similarity transform; the entries below the subdiagonal are left zero.
void toHessenberg(Square& a) {
    const std::size_t n = a.size();
    for (std::size_t m = 1; m + 1 < n; ++m) {
        double pivot = 0;
        std::size_t p = m;
        for (std::size_t j = m; j < n; ++j) {
            if (std::fabs(a(j, m - 1)) > std::fabs(pivot)) {
                pivot = a(j, m - 1);
                p = j;
            }
        }
        if (p != m) {
            for (std::size_t j = m - 1; j < n; ++j) {
                std::swap(a(p, j), a(m, j));
            }
            for (std::size_t j = 0; j < n; ++j) {
                std::swap(a(j, p), a(j, m));
            }
        }
        if (pivot == 0) {
            continue;
        }
        for (std::size_t i = m + 1; i < n; ++i) {
            const double y = a(i, m - 1) / pivot;
            if (y == 0) {
                continue;
            }
            a(i, m - 1) = 0;
            for (std::size_t j = m; j < n; ++j) {
                a(i, j) -= y * a(m, j);
            }
            for (std::size_t j = 0; j < n; ++j) {
                a(j, m) += y * a(j, i);
            }
        }
    }
}

// A Hessenberg matrix addressed by signed indices, as the QR steps count them.
class Hessenberg {
  public:
    explicit Hessenberg(Square& a) : a_(a) {}
    double& operator()(long i, long j) {
        return a_(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
    }
    long size() const { return static_cast<long>(a_.size()); }

  private:
    Square& a_;
};

// The last l at or below nn whose subdiagonal entry is negligible (zeroed), or 0.
long splitAt(Hessenberg& a, long nn, double norm) {
    long l = nn;
    for (; l >= 1; --l) {
        double s = std::fabs(a(l - 1, l - 1)) + std::fabs(a(l, l));
        if (s == 0) {
            s = norm;
        }
        if (std::fabs(a(l, l - 1)) + s == s) {
            a(l, l - 1) = 0;
            break;
        }
    }
    return std::max(l, 0L);
}

// Where the double step starts: the highest m from which two consecutive small subdiagonal
// entries leave the shifts' first column (p, q, r) to act on rows m to nn.
long stepStart(Hessenberg& a, long l, long nn, double x, double y, double w, double& p, double& q,
               double& r) {
    long m = nn - 2;
    for (; m >= l; --m) {
        const double z = a(m, m);
        const double rr = x - z;
        const double ss = y - z;
        p = (rr * ss - w) / a(m + 1, m) + a(m, m + 1);
        q = a(m + 1, m + 1) - z - rr - ss;
        r = a(m + 2, m + 1);
        const double scale = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= scale;
        q /= scale;
        r /= scale;
        if (m == l) {
            break;
        }
        const double u = std::fabs(a(m, m - 1)) * (std::fabs(q) + std::fabs(r));
        const double v =
            std::fabs(p) * (std::fabs(a(m - 1, m - 1)) + std::fabs(z) + std::fabs(a(m + 1, m + 1)));
        if (u + v == v) {
            break;
        }
    }
    return m;
}

// Francis's double QR step on rows and columns l to nn, from m, as Householder reflections.
void doubleStep(Hessenberg& a, long l, long nn, long m, double p, double q, double r) {
    for (long i = m + 2; i <= nn; ++i) {
        a(i, i - 2) = 0;
        if (i != m + 2) {
            a(i, i - 3) = 0;
        }
    }
    for (long k = m; k <= nn - 1; ++k) {
        double x = 0;
        if (k != m) {
            p = a(k, k - 1);
            q = a(k + 1, k - 1);
            r = k != nn - 1 ? a(k + 2, k - 1) : 0.0;
            x = std::fabs(p) + std::fabs(q) + std::fabs(r);
            if (x != 0) {
                p /= x;
                q /= x;
                r /= x;
            }
        }
        const double s = signOf(std::sqrt(p * p + q * q + r * r), p);
        if (s == 0) {
            continue;
        }
        if (k == m) {
            if (l != m) {
                a(k, k - 1) = -a(k, k - 1);
            }
        } else {
            a(k, k - 1) = -s * x;
        }
        p += s;
        x = p / s;
        const double y = q / s;
        const double z = r / s;
        q /= p;
        r /= p;
        for (long j = k; j <= nn; ++j) {
            double t = a(k, j) + q * a(k + 1, j);
            if (k != nn - 1) {
                t += r * a(k + 2, j);
                a(k + 2, j) -= t * z;
            }
            a(k + 1, j) -= t * y;
            a(k, j) -= t * x;
        }
        const long last = std::min(nn, k + 3);
        for (long i = l; i <= last; ++i) {
            double t = x * a(i, k) + y * a(i, k + 1);
            if (k != nn - 1) {
                t += z * a(i, k + 2);
                a(i, k + 2) -= t * r;
            }
            a(i, k + 1) -= t * q;
            a(i, k) -= t;
        }
    }
}

// The eigenvalues of an upper Hessenberg matrix by the shifted QR algorithm with Francis's
// double shift, deflating one or two eigenvalues at a time from the bottom; false when an
// eigenvalue does not settle within 30 iterations.
bool hessenbergEigenvalues(Square& matrix, std::vector<std::complex<double>>& out) {
    Hessenberg a(matrix);
    const long n = a.size();
    double norm = 0;
    for (long i = 0; i < n; ++i) {
        for (long j = std::max(i - 1, 0L); j < n; ++j) {
            norm += std::fabs(a(i, j));
        }
    }
    long nn = n - 1;
    double shift = 0;  // the exceptional shifts taken so far
    int iterations = 0;
    while (nn >= 0) {
        const long l = splitAt(a, nn, norm);
        double x = a(nn, nn);
        if (l == nn) {  // one eigenvalue
            out.emplace_back(x + shift, 0.0);
            --nn;
            iterations = 0;
            continue;
        }
        double y = a(nn - 1, nn - 1);
        double w = a(nn, nn - 1) * a(nn - 1, nn);
        if (l == nn - 1) {  // two: a real pair or a complex conjugate pair
            const double p = 0.5 * (y - x);
            const double q = p * p + w;
            const double z = std::sqrt(std::fabs(q));
            x += shift;
            if (q >= 0) {
                const double zz = p + signOf(z, p);
                out.emplace_back(x + zz, 0.0);
                out.emplace_back(zz != 0 ? x - w / zz : x + zz, 0.0);
            } else {
                out.emplace_back(x + p, z);
                out.emplace_back(x + p, -z);
            }
            nn -= 2;
            iterations = 0;
            continue;
        }
        if (iterations == 30) {
            return false;
        }
        if (iterations == 10 || iterations == 20) {  // an exceptional shift
            shift += x;
            for (long i = 0; i <= nn; ++i) {
                a(i, i) -= x;
            }
            const double s = std::fabs(a(nn, nn - 1)) + std::fabs(a(nn - 1, nn - 2));
            x = y = 0.75 * s;
            w = -0.4375 * s * s;
        }
        ++iterations;
        double p = 0, q = 0, r = 0;
        const long m = stepStart(a, l, nn, x, y, w, p, q, r);
        doubleStep(a, l, nn, m, p, q, r);
    }
    return true;
}

}  // namespace

std::vector<std::complex<double>> eigenvalues(std::vector<double> matrix, std::size_t n) {
    std::vector<std::complex<double>> values;
    if (n == 0 || matrix.size() != n * n ||
        !std::all_of(matrix.begin(), matrix.end(), [](double v) { return std::isfinite(v); })) {
        return values;
    }
    Square a(std::move(matrix), n);
    balance(a);
    toHessenberg(a);
    if (!hessenbergEigenvalues(a, values)) {
        values.clear();
    }
    return values;
}

std::vector<double> linearisedUpdate(std::span<const Face> faces, const WaveClimate& climate,
                                     const RunWindow& window) {
    const std::int32_t first = window.activeFirst;
    const std::int32_t last = window.activeLast;
    if (first > last) {
        return {};
    }
    const std::size_t n = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
    const double dx = static_cast<double>(climate.dx);
    std::vector<double> a(n * n, 0.0);
    auto entry = [&](std::int32_t row, std::int32_t column) -> double& {
        return a[static_cast<std::size_t>(row - first) * n +
                 static_cast<std::size_t>(column - first)];
    };
    // Face i + 1 carries Q = K sin 2(w - atan s), s = (y[i+1] - y[i-1]) / (2 dx): a change of
    // y[i+1] changes it by -g, one of y[i-1] by +g, with g = K cos(2 alpha) / (dx (1 + s^2)).
    // Point j moves by -(Q[j+1] - Q[j]) dt / (D[j] dx); the points outside the stretch do not
    // move, and the faces before and after it carry nothing.
    for (const Face& face : faces) {
        const std::int32_t i = face.point;
        const double g =
            face.factor * std::cos(2.0 * face.angle) / (dx * (1.0 + face.slope * face.slope));
        for (const std::int32_t j : {i, i + 1}) {
            // Face i + 1 is the right face of point i and the left face of point i + 1.
            const double sign = j == i ? 1.0 : -1.0;
            const double scale =
                sign / (static_cast<double>(climate.activeDepth[static_cast<std::size_t>(j)]) * dx);
            if (i + 1 <= last) {
                entry(j, i + 1) += -g * scale;
            }
            if (i - 1 >= first) {
                entry(j, i - 1) += g * scale;
            }
        }
    }
    return a;
}

double stretchStepLimit(std::span<const Face> faces, const WaveClimate& climate,
                        const RunWindow& window) {
    const std::vector<double> a = linearisedUpdate(faces, climate, window);
    const auto n =
        static_cast<std::size_t>(std::max(0, window.activeLast - window.activeFirst + 1));
    double norm = 0;
    for (const double v : a) {
        norm = std::max(norm, std::fabs(v));
    }
    if (n < 2 || !(norm > 0)) {
        return std::numeric_limits<double>::infinity();
    }
    const std::vector<std::complex<double>> values = eigenvalues(a, n);
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The step multiplies each eigenvector by 1 - dt lambda: within the unit circle for
    // dt <= 2 Re(lambda) / |lambda|^2. The zero eigenvalue is the volume, which the step keeps.
    double limit = std::numeric_limits<double>::infinity();
    for (const std::complex<double>& lambda : values) {
        if (std::abs(lambda) <= 1e-9 * norm) {
            continue;
        }
        limit = std::min(limit, std::max(0.0, 2.0 * lambda.real() / std::norm(lambda)));
    }
    return limit;
}

}  // namespace lido::model
