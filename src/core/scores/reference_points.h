#pragma once
// A pathologist's own point counts of a picture, read to compare the program's nuclei with:
// - GeoJSON as QuPath exports points (File > Export objects, the Counting tool's points): Point
//   and MultiPoint geometries, each classified by properties.classification (its "name", or the
//   last of its "names"); QuPath's coordinates put a pixel's centre at +0.5, taken off here;
// - a table x,y,class (commas or tabs, the header optional), in the program's own pixel
//   coordinates (a pixel's centre at whole numbers, as the nuclei table writes them).
// Classes are Negative and Positive, or the tiers Negative, 1+, 2+ and 3+, in any case; a
// derived class ("Tumor: Positive") counts by its last part. Points of other classes, without a
// class, or of other geometries are left out with a note naming them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

enum class ReferenceClass { Negative, Positive, Tier1, Tier2, Tier3 };

std::optional<ReferenceClass> ReferenceClassOfName(std::string_view name);
// "Negative", "Positive", "1+", "2+", "3+".
std::string ReferenceClassName(ReferenceClass c);
bool IsPositive(ReferenceClass c);
// 0 for Negative, 1..3 for the tiers; -1 for Positive, which names no tier.
int TierOfClass(ReferenceClass c);

struct ReferencePoint {
    double x = 0; // picture pixels, a pixel's centre at whole numbers
    double y = 0;
    ReferenceClass cls = ReferenceClass::Negative;

    bool operator==(const ReferencePoint&) const = default;
};

struct ReferencePoints {
    std::vector<ReferencePoint> points;
    std::vector<std::string> notes; // what was left out and why
};

// A text beginning with "{" or "[" is read as GeoJSON, any other as a table. False with the reason
// when it is neither, a coordinate is no number, or no point of a known class is left.
bool ParseReferencePoints(std::string_view text, ReferencePoints& reference, std::string& error);

// False with the reason when points lie off a picture of width x height pixels: a file of
// another picture, whose points would match nothing, or the wrong nuclei, and score as if sound.
bool CheckReferenceOnPicture(const std::vector<ReferencePoint>& points, double width, double height,
                             std::string& error);

// The reference file of each picture among the files of a folder (those ending .geojson, .json,
// .csv, .tsv or .txt; others are passed over): the one named after the
// picture's file name ("a.jpg.geojson") or, failing that, after its name without its extension
// ("a.geojson"). fileOf[k] is "" for a picture without one; notes name files that fit no picture
// and pictures two files fit (which then get none).
struct ReferenceFiles {
    std::vector<std::string> fileOf;
    std::vector<std::string> notes;
};
ReferenceFiles MatchReferenceFiles(const std::vector<std::string>& pictures, const std::vector<std::string>& files);

} // namespace tintara
