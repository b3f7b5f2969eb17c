#include "core/stain/symmetric_eigen.h"

#include <algorithm>
#include <cmath>

namespace tintara {

SymmetricEigen EigenOfSymmetric(const std::array<std::array<double, 3>, 3>& matrix)
{
    std::array<std::array<double, 3>, 3> a = matrix;
    std::array<std::array<double, 3>, 3> v{};
    for (size_t i = 0; i < 3; ++i)
        v[i][i] = 1;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-30 * diagonal || off == 0)
            break;
        for (size_t p = 0; p < 2; ++p)
            for (size_t q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0)
                    continue;
                // The rotation that zeroes a[p][q].
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (size_t k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (size_t k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (size_t k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    std::array<size_t, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) { return a[i][i] > a[j][j]; });
    SymmetricEigen result;
    for (size_t i = 0; i < 3; ++i) {
        result.values[i] = a[order[i]][order[i]];
        for (size_t k = 0; k < 3; ++k)
            result.vectors[i][k] = v[k][order[i]];
    }
    return result;
}

} // namespace tintara
