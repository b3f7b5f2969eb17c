#pragma once
// Detection built for speed: groups are lists of points, and a grid over the sampled positions
// records which group (or piece) owns each point, so neighbour and membership questions are
// answered by looking at eight cells instead of searching texts. It follows the same steps in
// the same order as TextGroupDetection and gives the same results, markers and drawings.
#include "core/detection/detection_engine.h"

#include <cstddef>
#include <cstdint>

namespace tintara {

class GridGroupDetection : public ObjectDetection {
public:
    using ObjectDetection::ObjectDetection;

    bool GroupListEmpty() const override { return groups_.size() <= 1; }
    void EmptyGroupList() override;
    std::vector<std::string> GroupTexts() const override;
    void LoadGroupTexts(const std::vector<std::string>& texts) override;

    long CountNearbyGroups(int x) override;
    void AddScanPoint(int x, int y) override;
    bool MergeGroupList() override;
    void FilterAndSplitGroups(bool drawMarkers) override;
    void AddPiecePoint(int x, int y);

    // Joins groups by looking at every point of a group each time it is visited, and splits them
    // going through each point's picture position, the way the results were first worked out;
    // slower, and kept to compare the union-find join and the split over cells against.
    bool joinByPoints = false;

private:
    struct Group {
        std::vector<DetectionPoint> points;
        // What the last digit search in this group found, for column digitColumn: whether one
        // of the first `digitChecked` points holds the digits.
        int digitColumn = -1;
        size_t digitChecked = 0;
        bool digitFound = false;
        bool empty() const { return points.empty(); }
    };
    // Owner cells hold +k for group k of the group list and -k for piece k of the piece list.
    static constexpr int kGroupOwner = 1;
    static constexpr int kPieceOwner = -1;

    void BeginScan(int width, int height) override;
    // Lays the owner grid out again when the step is no longer the one it was laid out for.
    void LayOutForStep();
    // Joins touching groups of list in two passes; true when stopped. The groups are joined
    // through a union-find over their numbers, each keeping the numbers of the groups beside
    // it, so a join costs what the smaller neighbour list holds instead of the joined points.
    bool MergeGroups(std::vector<Group>& list, int sign);
    // The same join by looking at the neighbours of every point of a group each time it is
    // visited; taken when the owner grid does not say which group holds each point.
    bool MergeGroupsByPoints(std::vector<Group>& list, int sign);
    // Every point of every group lies on the grid and its cell names that group.
    bool OwnersMatch(const std::vector<Group>& list, int sign);
    bool ColumnsApart(const Group& a, const Group& b) const;
    bool ColumnsApart(const Group& a, int x) const;
    // The owner cell of a grid point, or null for a position off the grid.
    int32_t* Cell(int x, int y)
    {
        if (Step() != cellStep_)
            return CellAfterStepChange(x, y);
        if (x < 1 || y < 1 || static_cast<size_t>(x) >= cellColumn_.size() || static_cast<size_t>(y) >= cellRow_.size())
            return nullptr;
        const size_t column = cellColumn_[static_cast<size_t>(x)], row = cellRow_[static_cast<size_t>(y)];
        return column && row ? &owners_[row + column] : nullptr;
    }
    // Cell for a step other than the one the grid was laid out with, by division.
    int32_t* CellAfterStepChange(int x, int y);
    int32_t OwnerAt(int x, int y) const;
    // The owners of the eight neighbours of (x, y) at distance step, in the order of
    // kNeighbourDx/Dy; 0 for a position off the grid.
    void NeighbourOwners(int x, int y, int32_t (&owners)[8]) const;
    void SetOwner(const std::vector<DetectionPoint>& points, int32_t owner);
    void Empty(Group& group);
    void Accept(Group& group, bool drawMarkers);
    bool ContainsAllNeighbours(int32_t owner, const DetectionPoint& p) const;
    // Whether a point text of the group holds the decimal digits of x - s or of x.
    bool HoldsColumnDigits(Group& group, int x);
    bool NumberHoldsDigits(int value);

    // The filter and split over owner cells (detection_grid_split.cpp): the same steps, with
    // every point kept as the offset of its cell, so that its neighbours are read at fixed
    // offsets and nothing is looked up by picture position. Taken when every point of the groups
    // and pieces lies on the grid in a cell that names its group, and nothing is drawn.
    using Cells = std::vector<uint32_t>;
    bool CanSplitByCells();
    void FilterAndSplitByCells(bool drawMarkers);
    bool MergePieces(std::vector<Cells>& list, std::vector<std::vector<int32_t>>& beside);
    Cells CellsOf(const std::vector<DetectionPoint>& points) const;
    DetectionPoint PointOf(uint32_t cell) const;
    std::vector<DetectionPoint> PointsOf(const Cells& cells) const;
    void SetCellOwner(const Cells& cells, int32_t owner)
    {
        for (const uint32_t c : cells)
            owners_[c] = owner;
    }

    std::vector<Group> groups_{Group{}};
    std::vector<Group> pieces_{Group{}};
    int gridWidth_ = 0, gridHeight_ = 0;
    // The owner grid, column by column as the scan goes, with a border of one cell that always
    // holds 0, so that the neighbours of a grid point are read at fixed offsets
    // (neighbourOffsets_) without looking at the edges.
    size_t stride_ = 2; // cells per column
    std::vector<int32_t> owners_;
    std::ptrdiff_t neighbourOffsets_[8] = {};
    // For the step the grid was laid out with: the offset of the column of each picture column
    // and the row (from 1) of each picture row, 0 for one between grid points.
    int cellStep_ = 0;
    std::vector<size_t> cellColumn_, cellRow_;
    // Digit search state for one column: which numbers' texts hold the digits.
    int digitColumn_ = -1;
    std::string digitsBefore_, digitsHere_;
    std::vector<int8_t> numberHolds_; // -1 unknown, 0 no, 1 yes
    // Counts each change to the groups other than a scan point joining a group that ends in
    // column x - s or x, or starting one; the last count of nearby groups holds while it stays.
    uint64_t listGeneration_ = 0;
    struct NearbyCount {
        int column = -1, step = 0;
        long count = 0;
        size_t groups = 0;
        uint64_t generation = 0;
    } nearby_;
};

} // namespace tintara
