/*
 * Builds the HTML study page of a batch run's summary table: the rows are parsed from CSV text,
 * drawn as two inline SVG charts, a strip of slide overviews and a sortable table linking to each
 * picture's files. StudyPage keeps those pages and the pictures' thumbnails in step with the table
 * in the output folder. update() reads the table in pages of rowsPerPage_ rows, rewrites only the
 * pages whose rows or changed pictures differ from the fingerprint they hold, writes the first
 * page last and removes pages a shorter table no longer reaches. changed() is how the jobs mark a
 * picture analysed anew, both for its thumbnail and for the page showing its row. A file in a
 * page's place that lacks the generator mark is never replaced.
 */
#include "io/batch/study_page.h"

#include "core/analysis/batch_csv.h"
#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/table_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/stat.h>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tintara {

namespace {

// Replaces the five characters that matter in HTML, so the result can stand in element text and in
// attributes quoted with either quote.
std::string escaped(const std::string& text)
{
    // Most text has none of them, so the input's length is a fair first reserve.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A file name of the folder as a relative link: every byte but the unreserved ones
// percent-encoded, so that no name is taken for a scheme, a query or a fragment.
std::string link(const std::string& fileName)
{
    // Example: "a b.png" becomes "./a%20b.png"; a name in UTF-8 has each of its bytes above 127
    // encoded on its own, two or more per character.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : fileName) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    // A name starting with "." stays relative as it is; "./" keeps one with a colon from reading
    // as a scheme (it is encoded anyway, but a reader of the page sees a plain path).
    return "./" + out;
}

// Accepts only a cell that is a whole finite number: "12.5" gives 12.5, while "", "12.5%", " 12"
// and "nan" (which parses, but is not finite) all give nothing.
std::optional<double> number(const std::string& cell)
{
    double value = 0;
    const char* end = cell.data() + cell.size();
    const auto [ptr, ec] = std::from_chars(cell.data(), end, value);
    if (cell.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string integer(long long value) { return std::to_string(value); }

// One table row keyed by column name; a duplicated header name keeps the cell of its last column.
struct PageRow {
    std::map<std::string, std::string> cells;
    // A missing column gives a reference to one static empty string, so a lookup never inserts
    // into cells and the returned reference stays valid.
    const std::string& operator[](const std::string& column) const
    {
        static const std::string none;
        const auto at = cells.find(column);
        return at == cells.end() ? none : at->second;
    }
};

// The rows of a summary table's text, their text cells unguarded; none when it is no table.
std::vector<PageRow> pageRows(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::string body = text;
    // A leading UTF-8 byte-order mark would otherwise become part of the first header name.
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        body.erase(0, 3);
    if (!SplitCsv(body, records) || records.empty())
        return {};
    const std::vector<std::string> header = records.front();
    std::vector<PageRow> rows;
    for (size_t k = 1; k < records.size(); ++k) {
        // A record with more or fewer cells than the header is skipped rather than shifted into
        // the wrong columns.
        if (records[k].size() != header.size())
            continue;
        PageRow row;
        for (size_t c = 0; c < header.size(); ++c)
            row.cells[header[c]] = SummaryTextColumn(header[c]) ? FileNameOfCell(records[k][c]) : records[k][c];
        // Tables without a name column, or with that cell empty, take the picture stem of the file
        // cell.
        if (row["name"].empty())
            row.cells["name"] = PictureStem(row["file"]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The order is that of preference: firstOf returns a png before a tif of the same name and kind.
const char* const kPictureFormats[] = {"png", "jpg", "gif", "bmp", "tif"};

// The first of NAME.KIND.FORMAT that is in the folder, or nothing.
std::string firstOf(const std::string& name, const std::string& kind, const FolderHas& has)
{
    for (const char* format : kPictureFormats) {
        const std::string file = name + "." + kind + "." + format;
        if (has(file))
            return file;
    }
    return {};
}

// The tint of a positive share, as the slide overviews show it.
std::string shareColour(double percent)
{
    // The share is turned into a fraction and held to 0..1, so a cell above 100 or below 0 still
    // gets an end colour.
    const QColor c = PositiveShareColour(std::clamp(percent / 100.0, 0.0, 1.0));
    return c.name().toStdString();
}

// The bar chart of the positive share of each measured picture, in the table's order.
std::string positiveChart(const std::vector<const PageRow*>& rows)
{
    // Names under the bars, slanted, while there are few enough to read.
    const bool named = rows.size() <= 100;
    // Past 100 pictures the bottom margin for the slanted names shrinks to the top margin's 12.
    const int bar = 18, gap = 6, left = 44, top = 12, plot = 200, bottom = named ? 90 : 12;
    // Example: 3 bars give 44 + 3 × 24 + 6 = 122, which the svg width and the grid lines widen to
    // at least 240.
    const int width = left + static_cast<int>(rows.size()) * (bar + gap) + gap;
    const int height = top + plot + bottom;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"positive-chart\" role=\"img\" width=\"" +
                      integer(std::max(width, 240)) + "\" height=\"" + integer(height) +
                      "\" aria-label=\"Positive share per picture\">";
    // Grid lines and labels every 25 %: for 25 the line sits at y = 12 + 200 − 50 = 162.
    for (int percent = 0; percent <= 100; percent += 25) {
        const int y = top + plot - plot * percent / 100;
        svg += "<line class=\"grid\" x1=\"" + integer(left) + "\" x2=\"" + integer(std::max(width, 240)) +
               "\" y1=\"" + integer(y) + "\" y2=\"" + integer(y) + "\"/>";
        svg += "<text class=\"axis\" x=\"" + integer(left - 6) + "\" y=\"" + integer(y + 4) +
               "\" text-anchor=\"end\">" + integer(percent) + " %</text>";
    }
    int x = left + gap;
    for (const PageRow* row : rows) {
        // A missing or non-numeric positive cell draws as 0 %.
        const double percent = std::clamp(number((*row)["positive"]).value_or(0), 0.0, 100.0);
        // A bar is at least 1 pixel high, so a picture with no positive share still shows.
        const int h = static_cast<int>(std::lround(plot * percent / 100.0));
        svg += "<rect class=\"bar\" x=\"" + integer(x) + "\" y=\"" + integer(top + plot - h) + "\" width=\"" +
               integer(bar) + "\" height=\"" + integer(std::max(h, 1)) + "\" fill=\"" + shareColour(percent) +
               "\"><title>" + escaped((*row)["name"]) + ": " + escaped((*row)["positive"]) + " % positive</title></rect>";
        if (named) {
            std::string label = (*row)["name"];
            // The length is in bytes: a longer name keeps at most its first 15 bytes, backed off
            // past UTF-8 continuation bytes, and gains an ellipsis.
            if (label.size() > 16) {
                size_t cut = 15;
                while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80)
                    --cut; // never inside a character
                label = label.substr(0, cut) + "\xE2\x80\xA6";
            }
            const int cx = x + bar / 2, cy = top + plot + 8;
            svg += "<text class=\"axis\" text-anchor=\"end\" transform=\"translate(" + integer(cx) + "," + integer(cy) +
                   ") rotate(-60)\">" + escaped(label) + "</text>";
        }
        x += bar + gap;
    }
    return svg + "</svg>";
}

// The histogram of the targets per measured picture: about ten bins of whole numbers.
std::string targetsHistogram(const std::vector<const PageRow*>& rows)
{
    long long most = 0;
    std::vector<long long> targets;
    for (const PageRow* row : rows) {
        // Target counts are rounded to whole numbers and negatives, as well as non-numbers, count
        // as 0.
        const long long n = std::max<long long>(0, std::llround(number((*row)["targets"]).value_or(0)));
        targets.push_back(n);
        most = std::max(most, n);
    }
    // Example: a largest count of 95 gives bins of width 10 and 95 / 10 + 1 = 10 bins; a largest
    // of 9 gives width 1 and 10 bins; no rows at all gives one bin of 0 holding nothing.
    const long long binWidth = std::max<long long>(1, (most + 10) / 10);
    const size_t bins = static_cast<size_t>(most / binWidth + 1);
    std::vector<long long> counts(bins, 0);
    for (const long long n : targets)
        ++counts[static_cast<size_t>(n / binWidth)];
    // Counts is never empty, since there is always at least one bin; the floor of 1 keeps the
    // divisions below from dividing by zero.
    const long long tallest = std::max<long long>(1, *std::max_element(counts.begin(), counts.end()));
    const int bar = 56, gap = 4, left = 44, top = 12, plot = 160, bottom = 34;
    const int width = left + static_cast<int>(bins) * (bar + gap) + gap;
    const int height = top + plot + bottom;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"targets-histogram\" role=\"img\" width=\"" +
                      integer(width) + "\" height=\"" + integer(height) +
                      "\" aria-label=\"Histogram of targets per picture\">";
    for (int step = 0; step <= 4; ++step) {
        // Quarter steps rounded up: a tallest bin of 5 gives labels 0, 2, 3, 4, 5.
        const long long value = (tallest * step + 3) / 4;
        const int y = top + plot - static_cast<int>(plot * value / tallest);
        svg += "<line class=\"grid\" x1=\"" + integer(left) + "\" x2=\"" + integer(width) + "\" y1=\"" + integer(y) +
               "\" y2=\"" + integer(y) + "\"/><text class=\"axis\" x=\"" + integer(left - 6) + "\" y=\"" +
               integer(y + 4) + "\" text-anchor=\"end\">" + integer(value) + "</text>";
    }
    int x = left + gap;
    for (size_t b = 0; b < bins; ++b) {
        const int h = static_cast<int>(plot * counts[b] / tallest);
        const long long from = static_cast<long long>(b) * binWidth, to = from + binWidth - 1;
        // A bin of width 1 is labelled by its single value, a wider one by its first and last
        // values with a dash between.
        const std::string range = binWidth == 1 ? integer(from) : integer(from) + "\xE2\x80\x93" + integer(to);
        svg += "<rect class=\"bin\" x=\"" + integer(x) + "\" y=\"" + integer(top + plot - h) + "\" width=\"" +
               integer(bar) + "\" height=\"" + integer(h) + "\"><title>" + range + " targets: " +
               integer(counts[b]) + (counts[b] == 1 ? " picture" : " pictures") + "</title></rect>";
        svg += "<text class=\"axis\" x=\"" + integer(x + bar / 2) + "\" y=\"" + integer(top + plot + 14) +
               "\" text-anchor=\"middle\">" + range + "</text>";
        x += bar + gap;
    }
    svg += "<text class=\"axis\" x=\"" + integer(left + (width - left) / 2) + "\" y=\"" + integer(height - 4) +
           "\" text-anchor=\"middle\">targets per picture</text>";
    return svg + "</svg>";
}

// The first page's file name; the later pages are named by StudyPageFile.
constexpr const char* kStudyPageFileName = "index.html";

// What tells the folder's study page from another index.html, which is never replaced.
const std::string kGeneratorMark = "<meta name=\"generator\" content=\"tintara-batch study page\">";

// The thumbnail column's width is spelled as its own literal, joined to the raw strings around it.
constexpr const char* kStyle = R"(
body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}
h1{font-size:1.5em;margin:0 0 .3em}
h2{font-size:1.15em;margin:1.2em 0 .4em}
.charts{display:flex;flex-wrap:wrap;gap:2em}
.charts figure{margin:0;max-width:100%}
.scroll{overflow-x:auto;max-width:90vw}
figcaption{font-weight:bold;margin-bottom:.3em}
svg .grid{stroke:#ddd;stroke-width:1}
svg .axis{font-size:11px;fill:#555}
svg .bin{fill:#4a78b5}
table{border-collapse:collapse;margin-top:.5em}
th,td{border:1px solid #ccc;padding:3px 6px;vertical-align:middle}
td.n{text-align:right;font-variant-numeric:tabular-nums}
th{background:#f0f0f0;position:sticky;top:0}
th[data-sort]{cursor:pointer;user-select:none}
th[data-sort]:hover{background:#e2e8f0}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
tr.failed td{background:#fff4f0}
td.thumb{width:)" "160" R"(px;text-align:center}
td.thumb img{max-width:160px;max-height:160px;display:block;margin:auto}
.file{font-size:.8em;color:#666;word-break:break-all}
.slides{display:flex;flex-wrap:wrap;gap:1.5em}
.slides figure{margin:0}
.slides img{max-width:480px;max-height:480px;border:1px solid #ccc}
)";

// Makes the pictures table sortable from its headers by click, Enter or Space: the first sort is
// ascending and each further one reverses it. A cell's data-value is compared before its text; in
// a numeric column a cell that is no number sorts last in both directions, and equal keys keep the
// rows' data-order. data-ready marks that the handlers are in place.
constexpr const char* kScript = R"(
(function () {
  var table = document.getElementById('pictures');
  if (!table) return;
  var heads = table.tHead.rows[0].cells;
  function key(row, col, numeric) {
    var cell = row.cells[col];
    var value = cell.getAttribute('data-value');
    if (value === null) value = cell.textContent;
    if (numeric) { var n = parseFloat(value); return isNaN(n) ? null : n; }
    return value.toLowerCase();
  }
  function sortBy(col, th) {
    var numeric = th.getAttribute('data-sort') === 'number';
    var ascending = th.getAttribute('aria-sort') !== 'ascending';
    for (var k = 0; k < heads.length; k++) heads[k].removeAttribute('aria-sort');
    th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = key(a, col, numeric), y = key(b, col, numeric);
      if (x === y) return a.getAttribute('data-order') - b.getAttribute('data-order');
      if (x === null) return 1;
      if (y === null) return -1;
      var order = x < y ? -1 : 1;
      return ascending ? order : -order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
  }
  Array.prototype.forEach.call(heads, function (th, col) {
    if (!th.hasAttribute('data-sort')) return;
    th.tabIndex = 0;
    th.addEventListener('click', function () { sortBy(col, th); });
    th.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); sortBy(col, th); }
    });
  });
  document.documentElement.setAttribute('data-ready', 'true');
})();
)";

} // namespace

// Pages 0 and 1 both name index.html; page 3 is index-page-3.html.
std::string StudyPageFile(size_t page)
{
    return page <= 1 ? std::string(kStudyPageFileName) : "index-page-" + std::to_string(page) + ".html";
}

std::string StudyPageHtml(const std::string& summaryText, const FolderHas& has, const StudyPagePlace& place)
{
    // measured holds pointers into rows, which is not changed afterwards, so they stay valid for
    // the whole function.
    const std::vector<PageRow> rows = pageRows(summaryText);
    std::vector<const PageRow*> measured;
    size_t failed = 0;
    for (const PageRow& row : rows) {
        if (row["error"].empty())
            measured.push_back(&row);
        else
            ++failed;
    }
    const auto count = [](size_t n, const char* one, const char* many) {
        return integer(static_cast<long long>(n)) + (n == 1 ? one : many);
    };
    // place.rows, when set, is the length of the whole study; otherwise this page's rows are all
    // there is.
    const size_t total = place.rows > 0 ? place.rows : rows.size();
    // A page counts as one of several if it is not the first, if more than one page is known, or
    // if more rows follow it.
    const bool paged = place.page > 1 || place.pages > 1 || !place.last;
    // Example: page 2 with firstRow 100 and 100 rows is titled "pictures 101–200"; page 1 names
    // the whole study's count instead.
    const std::string title =
        place.page == 1 ? "Tintara study: " + count(total, " picture", " pictures")
                        : "Tintara study, page " + integer(static_cast<long long>(place.page)) + ": pictures " +
                              integer(static_cast<long long>(place.firstRow + 1)) + "\xE2\x80\x93" +
                              integer(static_cast<long long>(place.firstRow + rows.size()));
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
                       kGeneratorMark + "\n" +
                       (place.fingerprint.empty() ? std::string()
                                                  : "<meta name=\"tintara-rows\" content=\"" + place.fingerprint + "\">\n") +
                       "<title>" + title + "</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n<h1>" + (place.page == 1 ? std::string("Tintara study") : title) +
                       "</h1>\n<p id=\"counts\">";
    // Here count with empty words gives just the number of rows this first page shows.
    if (place.page == 1 && paged)
        html += count(total, " picture", " pictures") + " in " + count(place.pages, " page", " pages") + "; this one shows the first " +
                count(rows.size(), "", "") + ": ";
    html += count(rows.size(), " picture, ", " pictures, ") + integer(static_cast<long long>(measured.size())) +
            " measured, " + integer(static_cast<long long>(failed)) +
            " with a note or failed (summary.csv holds every column).</p>\n";
    // Page 1 is written once the number of pages is known, so it can list all of them; a later
    // page knows only its neighbours, and links to the next one only when it is not the last.
    if (paged) {
        // The first page links to every page; the others to the first and their neighbours.
        html += "<nav id=\"pages\">Pages:";
        if (place.page == 1) {
            for (size_t k = 1; k <= place.pages; ++k)
                html += k == 1 ? std::string(" <strong>1</strong>")
                               : " <a href=\"" + link(StudyPageFile(k)) + "\">" + integer(static_cast<long long>(k)) + "</a>";
        } else {
            html += " <a href=\"" + link(StudyPageFile(1)) + "\">first</a>";
            html += " <a href=\"" + link(StudyPageFile(place.page - 1)) + "\">previous</a>";
            html += " <strong>" + integer(static_cast<long long>(place.page)) + "</strong>";
            if (!place.last)
                html += " <a href=\"" + link(StudyPageFile(place.page + 1)) + "\">next</a>";
        }
        html += "</nav>\n";
    }

    html += "<div class=\"charts\">\n<figure><figcaption>Positive share per picture</figcaption><div class=\"scroll\">" +
            positiveChart(measured) + "</div></figure>\n<figure><figcaption>Targets per picture</figcaption>" +
            "<div class=\"scroll\">" + targetsHistogram(measured) + "</div></figure>\n</div>\n";

    // The heat-map overviews of the slides.
    std::string slides;
    for (const PageRow& row : rows) {
        const std::string overview = firstOf(row["name"], "overview", has);
        if (overview.empty())
            continue;
        // An overview in tif is linked to but shown by the picture's thumbnail instead.
        const bool shown = overview.substr(overview.size() - 4) != ".tif";
        const std::string image = shown ? overview : row["name"] + ".thumb.png";
        slides += "<figure><a href=\"" + link(overview) + "\"><img class=\"overview\" src=\"" + link(image) +
                  "\" alt=\"overview of " + escaped(row["name"]) + "\"></a><figcaption>" + escaped(row["name"]) +
                  (row["positive"].empty() ? std::string() : ": " + escaped(row["positive"]) + " % positive") +
                  "</figcaption></figure>\n";
    }
    if (!slides.empty())
        html += "<h2>Slides</h2>\n<div class=\"slides\" id=\"slides\">\n" + slides + "</div>\n";

    html += "<h2>Pictures</h2>\n<table id=\"pictures\">\n<thead><tr><th>Picture</th>"
            "<th data-sort=\"text\">Name</th><th data-sort=\"number\">Targets</th>";
    for (int t = 1; t <= 6; ++t)
        html += "<th data-sort=\"number\" title=\"targets of type " + integer(t) + "\">t" + integer(t) + "</th>";
    html += "<th data-sort=\"number\">Unclassified</th><th data-sort=\"number\">Positive %</th>"
            "<th data-sort=\"number\">Score</th><th data-sort=\"text\">Note</th></tr></thead>\n<tbody>\n";
    // data-order continues from the page's first row, so rows keep their place in the whole study
    // across pages.
    size_t order = place.firstRow;
    for (const PageRow& row : rows) {
        const std::string& name = row["name"];
        const std::string annotated = firstOf(name, "annotated", has);
        const std::string overview = firstOf(name, "overview", has);
        // The thumbnail links to the annotated picture where there is one, otherwise to the
        // overview.
        const std::string full = !annotated.empty() ? annotated : overview;
        const std::string report = has(name + ".html") ? name + ".html" : std::string();
        html += std::string("<tr data-order=\"") + integer(static_cast<long long>(order++)) + "\"" +
                (row["error"].empty() ? "" : " class=\"failed\"") + "><td class=\"thumb\">";
        if (has(name + ".thumb.png")) {
            const std::string image = "<img class=\"thumbnail\" src=\"" + link(name + ".thumb.png") + "\" alt=\"" +
                                      escaped(name) + "\" loading=\"eager\">";
            html += full.empty() ? image : "<a href=\"" + link(full) + "\">" + image + "</a>";
        } else if (!full.empty()) {
            html += "<a href=\"" + link(full) + "\">picture</a>";
        }
        html += "</td><td data-value=\"" + escaped(name) + "\">";
        html += report.empty() ? escaped(name) : "<a href=\"" + link(report) + "\">" + escaped(name) + "</a>";
        html += "<div class=\"file\">" + escaped(row["file"]) + "</div></td>";
        // Numeric cells are written as the table has them, only escaped; no rounding or
        // reformatting is done.
        for (const char* column : {"targets", "t1", "t2", "t3", "t4", "t5", "t6", "unclassified", "positive", "score"})
            html += "<td class=\"n\">" + escaped(row[column]) + "</td>";
        html += "<td>" + escaped(row["error"]) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return html;
}

// Gives the PNG bytes of a picture shrunk to fit kThumbnailSide on each side, keeping its shape,
// or nothing when it cannot be read or encoded.
std::string ThumbnailOfFile(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    // Asking the reader for the smaller size up front lets it decode a large picture at that size
    // instead of at full size.
    if (size.isValid() && (size.width() > kThumbnailSide || size.height() > kThumbnailSide))
        reader.setScaledSize(size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Scales again when the reader did not know the size beforehand, or did not honour the scaled
    // size.
    if (image.width() > kThumbnailSide || image.height() > kThumbnailSide)
        image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

namespace {

// The fingerprint a page keeps of its rows and place.
std::string fingerprintOf(const std::vector<std::string>& rows, bool last, size_t rowsPerPage)
{
    // The seed mixes in whether the page is the last and the page length, so the same rows give
    // another fingerprint when a page stops being the last or the rows per page change; each row's
    // std::hash is then folded in by xor and multiply.
    uint64_t h = 1469598103934665603ull ^ (last ? 1 : 2) ^ (static_cast<uint64_t>(rowsPerPage) << 8);
    for (const std::string& row : rows)
        h = (h ^ std::hash<std::string>{}(row)) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Sixteen hexadecimal digits, most significant first.
    for (int shift = 60; shift >= 0; shift -= 4)
        text += digits[(h >> shift) & 15];
    return text;
}

// What the head of a file says: whether it is a page of the tool, and the fingerprint it keeps.
struct PageHead {
    // exists with ours false means a file the tool must not replace.
    bool exists = false, ours = false;
    std::string fingerprint;
};

PageHead headOf(const std::string& path)
{
    PageHead head;
    struct stat info {};
    // lstat, so a symbolic link in the place counts as existing but not as a regular file, and is
    // therefore not taken as the tool's page.
    if (::lstat(path.c_str(), &info) != 0)
        return head;
    head.exists = true;
    if (!S_ISREG(info.st_mode))
        return head;
    OpenedFile file;
    std::uintmax_t size = 0;
    std::string bytes;
    // Only the first 4096 bytes are read, which is where StudyPageHtml puts both the generator
    // mark and the fingerprint.
    if (OpenRegularFile(path, UINTMAX_MAX, file, size) != FileReadStatus::Ok ||
        ReadFileHead(file, 4096, bytes) != FileReadStatus::Ok)
        return head;
    // Known by its head, whatever its length.
    head.ours = bytes.find(kGeneratorMark) != std::string::npos;
    const std::string mark = "<meta name=\"tintara-rows\" content=\"";
    const size_t at = bytes.find(mark);
    if (at != std::string::npos) {
        // The fingerprint runs up to the next double quote; a head with no closing quote keeps
        // none, which matches no page.
        const size_t end = bytes.find('"', at + mark.size());
        if (end != std::string::npos)
            head.fingerprint = bytes.substr(at + mark.size(), end - at - mark.size());
    }
    return head;
}

} // namespace

// At least one row per page, so the paging in update never divides by zero.
StudyPage::StudyPage(std::string outDir, bool overwrite, size_t rowsPerPage)
    : outDir_(std::move(outDir)), overwrite_(overwrite), rowsPerPage_(std::max<size_t>(1, rowsPerPage))
{
}

// Forgetting the name makes makeThumbnails look at its pictures again; remembering the file makes
// update rewrite the page holding its row even when that page's rows look unchanged.
void StudyPage::changed(const std::string& name, const std::string& file)
{
    const std::lock_guard<std::mutex> lock(changedMutex_);
    checked_.erase(name);
    changedFiles_.insert(file);
}

// Only plain names inside the folder are looked for; stat follows links, so a link to a regular
// file counts.
bool StudyPage::has(const std::string& fileName) const
{
    struct stat info {};
    return fileName.find('/') == std::string::npos && ::stat((outDir_ + "/" + fileName).c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// Makes or refreshes the thumbnail of each named row of the table text, each name only once until
// changed() or a missing source forgets it again.
void StudyPage::makeThumbnails(const std::string& pageText)
{
    for (const PageRow& row : pageRows(pageText)) {
        const std::string& name = row["name"];
        // Names that are empty or that contain a slash would point outside the folder, so they get
        // no thumbnail.
        if (name.empty() || name.find('/') != std::string::npos)
            continue;
        {
            const std::lock_guard<std::mutex> lock(changedMutex_);
            // The name is claimed under the lock, so two concurrent updates never make the same
            // thumbnail.
            if (!checked_.insert(name).second)
                continue;
        }
        // The newest annotated picture or overview of the picture is the one of its current result.
        QFileInfo source;
        for (const char* kind : {"annotated", "overview"})
            for (const char* format : kPictureFormats) {
                const QFileInfo info(QString::fromStdString(outDir_ + "/" + name + "." + kind + "." + format));
                if (info.isFile() && (!source.exists() || info.lastModified() > source.lastModified()))
                    source = info;
            }
        if (!source.exists()) {
            // Its row may have come in before its picture was put in place (another job's): it is
            // looked for again at the next update.
            const std::lock_guard<std::mutex> lock(changedMutex_);
            checked_.erase(name);
            continue;
        }
        const std::string thumbnail = outDir_ + "/" + name + ".thumb.png";
        const QFileInfo made(QString::fromStdString(thumbnail));
        // A thumbnail no older than its source is kept as it is.
        if (made.isFile() && made.lastModified() >= source.lastModified())
            continue;
        if (!overwrite_ && IsReadOnlyFile(thumbnail))
            continue; // kept, as its user wishes
        const std::string bytes = ThumbnailOfFile(source.filePath().toStdString());
        // A failing write is not reported: the row then shows without a thumbnail or with its
        // older one.
        if (!bytes.empty())
            writeFileAtomic(thumbnail, bytes, nullptr, false);
    }
}

std::string StudyPage::writePage(const std::string& header, const std::vector<std::string>& rows, StudyPagePlace place)
{
    const std::string path = outDir_ + "/" + StudyPageFile(place.page);
    const PageHead head = headOf(path);
    // The foreign-file check comes before the read-only one, so a page of some other tool is
    // always left alone.
    if (head.exists && !head.ours)
        return path + " is no study page of tintara-batch and is left as it is";
    if (!overwrite_ && IsReadOnlyFile(path))
        return path + " is read-only, which keeps it as it is (--overwrite replaces it)";
    // The rows are joined with CRLF, as the summary table's records are.
    std::string text = header + "\r\n";
    for (const std::string& row : rows)
        text += row + "\r\n";
    // Thumbnails are made first, so has() already sees them when the page decides what to show.
    makeThumbnails(text);
    const std::string html = StudyPageHtml(text, [this](const std::string& fileName) { return has(fileName); }, place);
    std::string error;
    if (!writeFileAtomic(path, html, &error, false))
        return "cannot write " + path + ": " + error;
    return {};
}

std::string StudyPage::update(const std::string& table, const std::function<std::string()>& text, bool force)
{
    // A forced update waits for one under way; any other returns nothing at once when another is
    // running or the last write is more recent than interval_.
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (force)
        lock.lock();
    else if (!lock.try_lock() || (written_ && std::chrono::steady_clock::now() - lastWrite_ < interval_))
        return {};
    const auto started = std::chrono::steady_clock::now();
    const PageHead first = headOf(path());
    if (first.exists && !first.ours)
        return path() + " is no study page of tintara-batch and is left as it is";
    std::set<std::string> changedFiles;
    {
        const std::lock_guard<std::mutex> changedLock(changedMutex_);
        changedFiles = changedFiles_;
    }
    std::string error;
    // Ends every path that writes: the time of this write and the next interval are kept, and,
    // only when nothing failed, the changed files taken in at the start are forgotten, so a failed
    // update tries them again.
    const auto finished = [&] {
        lastWrite_ = std::chrono::steady_clock::now();
        written_ = true;
        // Pages that take long to make (a study of many pictures) are made less often.
        interval_ = std::max(std::chrono::milliseconds(1000),
                             5 * std::chrono::duration_cast<std::chrono::milliseconds>(lastWrite_ - started));
        if (error.empty()) {
            const std::lock_guard<std::mutex> changedLock(changedMutex_);
            for (const std::string& file : changedFiles)
                changedFiles_.erase(file);
        }
        return error;
    };
    OpenedFile file;
    std::uintmax_t size = 0;
    if (table.empty() || OpenRegularFile(table, UINTMAX_MAX, file, size) != FileReadStatus::Ok) {
        // No table file (the standard output's): the whole study on one page.
        const std::string whole = text ? text() : std::string();
        makeThumbnails(whole);
        if (!overwrite_ && IsReadOnlyFile(path()))
            error = path() + " is read-only, which keeps it as it is (--overwrite replaces it)";
        else if (!writeFileAtomic(path(), StudyPageHtml(whole, [this](const std::string& f) { return has(f); }), &error,
                                  force))
            error = "cannot write " + path() + ": " + error;
        return finished();
    }
    // The table a page at a time: a page is written when its rows are not those it holds (or it
    // shows a picture analysed anew), the first page at the end, when the study's length is known.
    TableReader reader(file.descriptor());
    std::string header;
    // The table's first record is its header; a table with none gives an empty header.
    if (reader.next() == TableReader::Record)
        header = std::string(reader.raw());
    std::vector<std::string> firstRows, previous, current;
    size_t rows = 0, page = 1;
    bool previousChanged = false, currentChanged = false;
    // Page 1 is only remembered here, to be written last with the study's length; a later page is
    // skipped when none of its rows is of a changed file and the fingerprint on disk matches.
    const auto settle = [&](std::vector<std::string>& pageRows, size_t number, bool last, bool changedRow) {
        if (number == 1) {
            firstRows = pageRows;
            return;
        }
        StudyPagePlace place;
        place.page = number;
        place.last = last;
        place.firstRow = (number - 1) * rowsPerPage_;
        place.fingerprint = fingerprintOf(pageRows, last, rowsPerPage_);
        if (!changedRow && headOf(outDir_ + "/" + StudyPageFile(number)).fingerprint == place.fingerprint)
            return;
        if (std::string why = writePage(header, pageRows, place); !why.empty() && error.empty())
            error = why;
    };
    TableReader::Result result;
    while ((result = reader.next()) == TableReader::Record) {
        // Blank records neither count as rows nor take a place on a page.
        if (reader.raw().empty())
            continue;
        // A new page starts only when a further row arrives after a full one. Example with 2 rows
        // per page and 5 rows: the third row opens page 2, the fifth opens page 3 and settles page
        // 1, and the end settles page 2 as not last and page 3 as last.
        if (rows > 0 && rows % rowsPerPage_ == 0) {
            // A page is whole: the one before it is known not to be the last.
            if (page > 1)
                settle(previous, page - 1, false, previousChanged);
            previous = std::move(current);
            previousChanged = currentChanged;
            current.clear();
            currentChanged = false;
            ++page;
        }
        current.emplace_back(reader.raw());
        // The record's first cell, unguarded, is what is compared with the files marked by
        // changed().
        currentChanged = currentChanged || changedFiles.count(FileNameOfCell(std::string(reader.first()))) > 0;
        ++rows;
    }
    if (page > 1)
        settle(previous, page - 1, false, previousChanged);
    // With one page only, this just remembers its rows as firstRows.
    settle(current, page, true, currentChanged);
    StudyPagePlace place;
    place.pages = page;
    place.rows = rows;
    // Page 1 is the last page only when the study fits on it.
    place.last = page == 1;
    place.fingerprint = fingerprintOf(firstRows, place.last, rowsPerPage_);
    // Page 1 is written on every update, whatever its fingerprint.
    if (std::string why = writePage(header, page == 1 ? current : firstRows, place); !why.empty() && error.empty())
        error = why;
    // Pages a shorter table no longer has.
    for (size_t k = page + 1;; ++k) {
        // Pages past the new end are removed in order until the first one that is missing or is
        // not the tool's.
        const PageHead gone = headOf(outDir_ + "/" + StudyPageFile(k));
        if (!gone.exists || !gone.ours)
            break;
        ::unlink((outDir_ + "/" + StudyPageFile(k)).c_str());
    }
    return finished();
}

} // namespace tintara
