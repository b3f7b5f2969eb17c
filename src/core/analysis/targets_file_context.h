#pragma once
// What reading a targets file needs to know beyond its text (the picture the centres are for, a
// pixel size, a companion table), and what it tells beyond the centres (notes, classes, the
// pictures a table of many names). How each is used: ParseTargetCentres in batch_csv.h.
#include <string>
#include <vector>

namespace tintara {

struct TargetsFileContext {
    double micronsPerPixel = 0;
    std::string picture;    // the picture the centres are for (its path), or empty for every row
    std::string imageTable; // CellProfiler's Image.csv, its text; empty when not found
    // Told back by the reading:
    std::vector<std::string> notes;         // what was left out, and why
    std::vector<std::string> classes;       // each centre's class, when the file gives any; else empty
    std::string pictureColumn;              // the column naming each row's picture; empty when none
    std::vector<std::string> namedPictures; // the pictures that column names, each once
};

} // namespace tintara
