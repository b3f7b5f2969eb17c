#pragma once
// The study page of an output folder, OUT/index.html (tintara-batch --report): one row per
// picture of the summary table, with a thumbnail of its annotated picture (or a slide's overview)
// linking to the full one and to its report, its counts, positive share and score; a bar chart
// of the positive share per picture, a histogram of the targets per picture, and the overviews of
// the slides. The page needs nothing but the folder: its style, script and charts are in it, and
// the thumbnails are small files beside it (NAME.thumb.png).
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace tintara {

// The longest side of a thumbnail, in pixels.
inline constexpr int kThumbnailSide = 160;

// What the page links to for the picture of output name NAME: the files of the folder that are
// there (given by name, such as "NAME.annotated.png").
using FolderHas = std::function<bool(const std::string& fileName)>;

// The page of a summary table's text (as the tool writes it; rows of earlier runs and versions
// too). Every text from the table is escaped, and every link is percent-encoded.
std::string StudyPageHtml(const std::string& summaryText, const FolderHas& has);

// The page of one output folder, rewritten in one step as rows come in.
class StudyPage {
public:
    explicit StudyPage(std::string outDir);

    // Makes the thumbnails that are missing or older than their picture, and writes the page
    // from the table's text. Unless force, it is left for later when it was written less than a
    // second ago or is being written by another thread. An error text, empty on success.
    std::string update(const std::function<std::string()>& summaryText, bool force);

    std::string path() const { return outDir_ + "/index.html"; }

    // The picture of output name was analysed anew: its thumbnail is looked at again.
    void changed(const std::string& name);

private:
    void makeThumbnails(const std::string& summaryText, std::set<std::string>& files);

    std::string outDir_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point lastWrite_{};
    std::chrono::milliseconds interval_{1000};
    bool written_ = false;
    std::mutex changedMutex_;
    std::set<std::string> checked_; // names whose thumbnail is known to be up to date
};

// Encodes the thumbnail of a picture file: PNG bytes of at most kThumbnailSide pixels on its long
// side, or nothing when the file cannot be read as a picture.
std::string ThumbnailOfFile(const std::string& path);

} // namespace tintara
