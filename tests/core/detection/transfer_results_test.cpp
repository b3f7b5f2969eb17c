#include "core/detection/transfer_results.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(TransferResults, MappingScalesOrShiftsWithHalvesToEven)
{
    TransferMapping scaled{1, 300, 150, 200, 100, 0, 0};
    EXPECT_EQ(MapResultPoint({3, 5}, scaled), (DetectionPoint{4, 8})); // 4.5 and 7.5
    EXPECT_EQ(MapResultPoint({5, 1}, scaled), (DetectionPoint{8, 2})); // 7.5 and 1.5
    TransferMapping shifted{2, 0, 0, 0, 0, 0.5f, 10.5f};
    EXPECT_EQ(MapResultPoint({10, 3}, shifted), (DetectionPoint{10, 14}));
    EXPECT_EQ(MapResultPoint({11, 4}, shifted), (DetectionPoint{12, 14}));
    EXPECT_EQ(MapResultPoint({11, 4}, TransferMapping{3, 1, 1, 1, 1, 5, 5}), (DetectionPoint{0, 0}));
    EXPECT_EQ(MapResultPoint({11, 4}, TransferMapping{1, 300, 150, 0, 0, 0, 0}), (DetectionPoint{0, 0}));
}

TEST(TransferResults, ZeroCoordinatesAreSkippedAndSlotsAreLimited)
{
    std::vector<std::pair<int, int>> added;
    int slots = 230;
    auto add = [&](int x, int y) {
        added.push_back({x, y});
        return ++slots;
    };
    std::vector<DetectionPoint> results;
    for (int i = 1; i <= 20; ++i)
        results.push_back({i, i});
    EXPECT_EQ(TransferResults(results, TransferMapping{2, 0, 0, 0, 0, 0, 0}, add), 8);
    EXPECT_EQ(slots, 238);
    EXPECT_EQ(added.back(), (std::pair{8, 8}));

    added.clear();
    slots = 0;
    const std::vector<DetectionPoint> edge{{0, 5}, {5, 0}, {6, 6}};
    EXPECT_EQ(TransferResults(edge, TransferMapping{2, 0, 0, 0, 0, 0, 0}, add), 1);
    EXPECT_EQ(added, (std::vector<std::pair<int, int>>{{6, 6}}));
    EXPECT_EQ(TransferResults(edge, TransferMapping{0, 1, 1, 1, 1, 0, 0}, add), 0);
}
