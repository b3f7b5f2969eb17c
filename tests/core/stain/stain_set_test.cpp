/*
 * Tests stain presets, the stain matrix built from a set, and the 3 × 3 symmetric eigen solver.
 * Each preset must give unit rows whose matrix inverts exactly. Two-stain sets must gain a third
 * row named Residual at right angles to both stains. MakeStainMatrix must refuse sets it cannot
 * separate, with a message naming the fault, and must leave the target matrix untouched when it
 * refuses.
 */
#include "core/stain/stain_set.h"
#include "core/stain/symmetric_eigen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tintara;

TEST(StainSet, PresetsInvertAndTakeTheResidualAtRightAngles)
{
    // There are three presets, and the default is the H-DAB one.
    ASSERT_EQ(StainPresets().size(), 3u);
    EXPECT_EQ(DefaultStainSet().name, "H-DAB");
    for (const StainSet& preset : StainPresets()) {
        SCOPED_TRACE(preset.name);
        StainMatrix m;
        std::string error;
        ASSERT_TRUE(MakeStainMatrix(preset, m, error)) << error;
        // Each row, the residual included, must come out normalised.
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(VectorLength(m.rows[static_cast<size_t>(r)]), 1, 1e-12);
        // M M^-1 = I: a pixel of one unit of each stain gives back exactly that.
        for (int s = 0; s < 3; ++s) {
            // Feeding a row back as a pixel's optical density must give one unit of that stain and
            // none of the others, which shows that amounts applies the inverse of the rows.
            const std::array<double, 3> c = m.amounts(m.rows[static_cast<size_t>(s)]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(c[static_cast<size_t>(k)], s == k ? 1.0 : 0.0, 1e-12);
        }
        // Only two-stain presets get a made-up third row. Its name and its 90° angle to both real
        // stains are checked.
        if (preset.stains.size() == 2) {
            EXPECT_EQ(m.names[2], "Residual");
            EXPECT_NEAR(AngleDegrees(m.rows[2], m.rows[0]), 90, 1e-9);
            EXPECT_NEAR(AngleDegrees(m.rows[2], m.rows[1]), 90, 1e-9);
        }
    }
    // The preset lookup here matches a lower-case spelling, and scored is a 0-based index: 2 is
    // DAB in the three-stain set and 1 is the second stain of H-E.
    EXPECT_EQ(FindStainPreset("h-e-dab")->stains[2].name, "DAB");
    EXPECT_EQ(FindStainPreset("h-e-dab")->scored, 2);
    EXPECT_EQ(FindStainPreset("H-E")->scored, 1);
    EXPECT_FALSE(FindStainPreset("Masson"));
    // Column names are the stain names lower-cased, with the space turned into an underscore.
    EXPECT_EQ(StainColumnName("Fast Red"), "fast_red");
    EXPECT_EQ(StainColumnName("DAB"), "dab");
}

TEST(StainSet, RefusesSetsThatCannotBeSeparatedNamingTheStains)
{
    const Stain h{"Hematoxylin", {0.65, 0.70, 0.29}};
    const Stain dab{"DAB", {0.27, 0.57, 0.78}};
    struct Case {
        const char* what;
        StainSet set;
        const char* expected; // a part of the message
    };
    const StainVector nearH = {0.65, 0.70, 0.33}; // about 2.5 degrees from hematoxylin
    // Each set must fail with the quoted fragment. The count must be two or three. Stains must be
    // under 5° apart to fail. Y = R + G lies in the plane of R and G. Names equal apart from case
    // clash as columns. "Residual" is taken. A nameless stain is named by its 1-based position.
    // Scored 2 is out of range for two stains.
    const Case cases[] = {
        {"one stain", {"x", {h}, 0}, "two or three"},
        {"four stains", {"x", {h, dab, {"A", {1, 0, 0}}, {"B", {0, 1, 0}}}, 1}, "two or three"},
        {"a zero vector", {"x", {h, {"Blank", {0, 0, 0}}}, 1}, "Blank has a zero vector"},
        {"a negative component", {"x", {h, {"Odd", {0.5, -0.1, 0.8}}}, 1}, "Odd has a negative component"},
        {"two close stains", {"x", {h, {"Blue", nearH}}, 1}, "Hematoxylin and Blue are only 2."},
        {"a dependent third stain", {"x", {{"R", {1, 0, 0}}, {"G", {0, 1, 0}}, {"Y", {1, 1, 0}}}, 1}, "R, G and Y"},
        {"two stains of one name", {"x", {h, {"hematoxylin", {0.27, 0.57, 0.78}}}, 1}, "share the table column"},
        {"a stain called residual", {"x", {h, {"Residual", {0.27, 0.57, 0.78}}}, 1}, "Residual"},
        {"a nameless stain", {"x", {h, {"", {0.27, 0.57, 0.78}}}, 1}, "Stain 2 has no name"},
        {"a scored stain beyond the set", {"x", {h, dab}, 2}, "scored stain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StainMatrix m;
        // The sentinel 99 shows that a refusal writes nothing into the matrix.
        m.scored = 99;
        std::string error;
        EXPECT_FALSE(MakeStainMatrix(c.set, m, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(m.scored, 99) << "a refused set leaves the matrix alone";
    }
    // Just over 5 degrees apart is accepted; unnormalised vectors are normalised.
    StainMatrix m;
    std::string error;
    EXPECT_TRUE(MakeStainMatrix({"x", {h, {"Blue", {0.62, 0.70, 0.39}}}, 1}, m, error)) << error;
    EXPECT_GT(AngleDegrees(h.vector, {0.62, 0.70, 0.39}), 5);
    // Vectors of length 2 and 3 are scaled to unit length. For this pair the residual comes out as
    // (0, -1, 0), the cross product of the first row with the second.
    ASSERT_TRUE(MakeStainMatrix({"x", {{"A", {2, 0, 0}}, {"B", {0, 0, 3}}}, 0}, m, error)) << error;
    EXPECT_EQ(m.rows[0], (StainVector{1, 0, 0}));
    EXPECT_EQ(m.rows[2], (StainVector{0, -1, 0}));
}

TEST(StainSet, EigenvectorsOfASymmetricMatrix)
{
    const std::array<std::array<double, 3>, 3> a{{{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 1}}};
    const SymmetricEigen e = EigenOfSymmetric(a);
    // The eigenvalues come sorted from largest to smallest.
    EXPECT_GE(e.values[0], e.values[1]);
    EXPECT_GE(e.values[1], e.values[2]);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(VectorLength(e.vectors[i]), 1, 1e-12);
        for (size_t r = 0; r < 3; ++r) {
            // This checks A v = λ v one row at a time for each eigenpair.
            const double av = a[r][0] * e.vectors[i][0] + a[r][1] * e.vectors[i][1] + a[r][2] * e.vectors[i][2];
            EXPECT_NEAR(av, e.values[i] * e.vectors[i][r], 1e-10);
        }
    }
    // A diagonal matrix gives back its diagonal sorted as 5, 2, 1. The first vector is the y axis,
    // and only its absolute value is checked because the sign is free.
    const SymmetricEigen diagonal = EigenOfSymmetric({{{1, 0, 0}, {0, 5, 0}, {0, 0, 2}}});
    EXPECT_EQ(diagonal.values, (std::array<double, 3>{5, 2, 1}));
    EXPECT_EQ(std::fabs(diagonal.vectors[0][1]), 1);
}
