#pragma once
// Eigenvalues and eigenvectors of a symmetric 3 x 3 matrix, by Jacobi rotations: small, exact to
// rounding, and free of the special cases of the closed-form solution.
#include <array>

namespace tintara {

struct SymmetricEigen {
    std::array<double, 3> values{};                // largest first
    std::array<std::array<double, 3>, 3> vectors{}; // unit vectors, vectors[i] belongs to values[i]
};

SymmetricEigen EigenOfSymmetric(const std::array<std::array<double, 3>, 3>& matrix);

} // namespace tintara
