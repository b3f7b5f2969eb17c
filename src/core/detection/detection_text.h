#pragma once
// Detection with every group kept as a text: point texts "x;y" joined by backslashes, counted
// and cut with CountOccurrences and GetFieldRange and searched as texts. It is slow on large
// pictures and is kept because its results are the definition the fast detection must meet.
#include "core/detection/detection_engine.h"

namespace tintara {

class TextGroupDetection : public ObjectDetection {
public:
    using ObjectDetection::ObjectDetection;

    bool GroupListEmpty() const override { return groups_.size() <= 1; }
    void EmptyGroupList() override { groups_.assign(1, std::string()); }
    std::vector<std::string> GroupTexts() const override { return groups_; }
    void LoadGroupTexts(const std::vector<std::string>& texts) override { groups_ = texts; }

    long CountNearbyGroups(int x) override;
    void AddScanPoint(int x, int y) override;
    bool MergeGroupList() override { return MergeGroups(groups_); }
    void FilterAndSplitGroups(bool drawMarkers) override;

    bool GroupsTouch(const std::string& a, const std::string& b);
    // Joins touching groups of list in two passes; true when stopped.
    bool MergeGroups(std::vector<std::string>& list);
    void AddPiecePoint(int x, int y);
    const std::vector<std::string>& PieceList() const { return pieces_; }

    // The text operations on groups and points.
    static long PointCount(const std::string& group); // backslashes, that is points - 1
    static std::string GroupPoint(const std::string& group, int i);
    static int PointColumn(const std::string& point);
    static int PointRow(const std::string& point);
    static bool GroupContains(const std::string& group, const std::string& point);

private:
    bool ContainsNeighbour(const std::string& group, const std::string& point) const;
    bool ContainsAllNeighbours(const std::string& group, const std::string& point) const;
    void Accept(std::string& group, bool drawMarkers);

    std::vector<std::string> groups_{std::string()};
    std::vector<std::string> pieces_{std::string()};
};

} // namespace tintara
