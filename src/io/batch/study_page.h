#pragma once
// The study page of an output folder, OUT/index.html (tintara-batch --report): one row per
// picture of the summary table, with a thumbnail of its annotated picture (or a slide's overview)
// linking to the full one and to its report, its counts, positive share and score; a bar chart
// of the positive share per picture, a histogram of the targets per picture, and the overviews of
// the slides. The page needs nothing but the folder: its style, script and charts are in it, and
// the thumbnails are small files beside it (NAME.thumb.png).
//
// A study of many pictures is shown in pages of kStudyPageRows rows in the table's order: index.html
// holds the first, with links to every page, and index-page-2.html and so on the others. A page
// records a fingerprint of its rows, so an update rewrites only the pages whose rows changed (and
// the first, which counts them all): a run's cost follows its own rows, not the study's length.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tintara {

// The longest side of a thumbnail, in pixels.
inline constexpr int kThumbnailSide = 160;

// What the page links to for the picture of output name NAME: the files of the folder that are
// there (given by name, such as "NAME.annotated.png").
using FolderHas = std::function<bool(const std::string& fileName)>;

// The rows a study page shows.
inline constexpr size_t kStudyPageRows = 1000;

// Where a page stands among the study's pages: its number (1 up), whether it is the last, the
// number of the study's first row on it, and, on the first page, how many pages and rows the study
// has; the fingerprint of its rows, kept in it.
struct StudyPagePlace {
    size_t page = 1;
    bool last = true;
    size_t firstRow = 0;
    size_t pages = 1;
    size_t rows = 0; // on the first page: the study's rows (0: those of the text given)
    std::string fingerprint;
};

// The file name of a page: index.html, index-page-2.html, ...
std::string StudyPageFile(size_t page);

// The page of a summary table's text (as the tool writes it; rows of earlier runs and versions
// too): by default the whole study on one page. Every text from the table is escaped, and every
// link is percent-encoded.
std::string StudyPageHtml(const std::string& summaryText, const FolderHas& has, const StudyPagePlace& place = {});

// The pages of one output folder, each rewritten in one step as rows come in.
class StudyPage {
public:
    explicit StudyPage(std::string outDir, bool overwrite = false, size_t rowsPerPage = kStudyPageRows);

    // Makes the thumbnails of the rows of the pages it writes that are missing or older than their
    // picture, and writes the pages whose rows changed (and the first) from the table in the file
    // table, read a page at a time; with table empty, the whole study from text(). Unless force,
    // it is left for later when it was written less than a second ago or is being written by
    // another thread. An error text, empty on success.
    std::string update(const std::string& table, const std::function<std::string()>& text, bool force);

    std::string path() const { return outDir_ + "/index.html"; }

    // The picture of output name (its file as the table names it) was analysed anew: its page is
    // written again and its thumbnail looked at again.
    void changed(const std::string& name, const std::string& file);

private:
    void makeThumbnails(const std::string& pageText);
    std::string writePage(const std::string& header, const std::vector<std::string>& rows, StudyPagePlace place);
    bool has(const std::string& fileName) const;

    std::string outDir_;
    bool overwrite_;
    size_t rowsPerPage_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point lastWrite_{};
    std::chrono::milliseconds interval_{1000};
    bool written_ = false;
    std::mutex changedMutex_;
    std::set<std::string> checked_; // names whose thumbnail is known to be up to date
    std::set<std::string> changedFiles_; // files of rows analysed anew, whose pages are written again
};

// Encodes the thumbnail of a picture file: PNG bytes of at most kThumbnailSide pixels on its long
// side, or nothing when the file cannot be read as a picture.
std::string ThumbnailOfFile(const std::string& path);

} // namespace tintara
