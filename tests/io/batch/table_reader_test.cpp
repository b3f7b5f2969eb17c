// The table read record by record from its file, a piece at a time and through a mapped window,
// must read every table as the table's own reader does: each record's text, cells and line, across
// the ends of pieces, with quotes over several lines, lone carriage returns and long records.
#include "io/batch/table_reader.h"
#include "core/analysis/summary_rows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

struct Read {
    std::vector<std::string> raw;
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> lines;
    std::vector<bool> plainSlashes; // of each plain record's first cell: no "/." nor "//"
    bool openQuote = false;
};

Read byTableReader(const std::string& path, size_t piece, bool mapped)
{
    Read read;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    {
        TableReader reader(fd, piece, mapped);
        TableReader::Result result;
        while ((result = reader.next()) == TableReader::Record) {
            read.raw.emplace_back(reader.raw());
            const std::vector<std::string>& cells = reader.split();
            EXPECT_EQ(reader.cells(), cells.size()) << read.raw.back();
            EXPECT_EQ(std::string(reader.first()), cells.front()) << read.raw.back();
            read.cells.push_back(cells);
            read.lines.push_back(reader.line());
            read.plainSlashes.push_back(!reader.mayHoldOddSlash(reader.first()));
        }
        read.openQuote = result == TableReader::OpenQuote;
    }
    ::close(fd);
    return read;
}

Read byCsvRecords(std::string text)
{
    Read read;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    CsvRecords records(text);
    std::vector<std::string> cells;
    std::string_view raw;
    CsvRecords::Result result;
    while ((result = records.next(cells, raw)) == CsvRecords::Record) {
        read.raw.emplace_back(raw);
        read.cells.push_back(cells);
        read.lines.push_back(records.line());
    }
    read.openQuote = result == CsvRecords::OpenQuote;
    return read;
}

// A table of the kinds of records a summary holds, and those a hand or a spreadsheet makes.
std::string generated(std::mt19937& random)
{
    const std::vector<std::string> cells = {"/data/study/slides/case00012/field0000123.jpg",
                                            "12",
                                            "",
                                            "0.25",
                                            "\"a, quoted\"",
                                            "\"two\r\nlines\"",
                                            "\"a \"\"quote\"\"\"",
                                            "/a/./b.bmp",
                                            "/a//b.bmp",
                                            "relative/b.bmp",
                                            "lone\rreturn",
                                            std::string(300, 'x'),
                                            "H\xc3\xa4matoxylin"};
    std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    const int rows = 1 + static_cast<int>(random() % 40);
    for (int r = 0; r < rows; ++r) {
        const int n = 1 + static_cast<int>(random() % 45);
        for (int c = 0; c < n; ++c)
            text += (c ? "," : "") + cells[random() % cells.size()];
        const unsigned end = random() % 8;
        text += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
        if (random() % 10 == 0)
            text += "\r\n"; // a blank line
    }
    if (random() % 3 == 0)
        text.resize(text.size() - 1 - random() % 3); // the last line without its end, or cut short
    return text;
}

} // namespace

TEST(TableReaderRead, EveryTableIsReadAsTheTablesOwnReaderReadsIt)
{
    TempFolder dir;
    const std::string path = dir.file("table.csv");
    std::mt19937 random(1234);
    for (int k = 0; k < 150; ++k) {
        const std::string text = generated(random);
        TempFolder::write(path, text);
        const Read expected = byCsvRecords(text);
        // Pieces smaller than a record make every record cross their ends somewhere.
        for (const size_t piece : {size_t{7}, size_t{64}, size_t{1} << 20})
            for (const bool mapped : {false, true}) {
                SCOPED_TRACE("table " + std::to_string(k) + ", piece " + std::to_string(piece) + (mapped ? ", mapped" : ""));
                const Read read = byTableReader(path, piece, mapped);
                ASSERT_EQ(read.raw, expected.raw);
                ASSERT_EQ(read.cells, expected.cells);
                ASSERT_EQ(read.lines, expected.lines);
                ASSERT_EQ(read.openQuote, expected.openQuote);
                for (size_t r = 0; r < read.raw.size(); ++r) {
                    const std::string& first = read.cells[r].front();
                    if (read.plainSlashes[r]) {
                        EXPECT_EQ(first.find("/."), std::string::npos) << first;
                        EXPECT_EQ(first.find("//"), std::string::npos) << first;
                    }
                }
            }
    }
}

// The plain records of a summary, as the tool writes them, are known to hold plain paths without
// a second look, and a path that is not plain is told from them.
TEST(TableReaderRead, PathsThatAreNotPlainAreToldInPlainRecords)
{
    TempFolder dir;
    const std::string path = dir.file("table.csv");
    TempFolder::write(path, "/a/b.bmp,1,2\r\n/a/./b.bmp,1\r\n/a//b.bmp,1\r\n/a/../b.bmp\r\n/a/.hidden/b.bmp,1,/x/./y\r\n" +
                                std::string(200, 'y') + "/./,1\r\n");
    const Read read = byTableReader(path, 1 << 20, true);
    ASSERT_EQ(read.plainSlashes.size(), 6u);
    EXPECT_EQ(read.plainSlashes, (std::vector<bool>{true, false, false, false, false, false}));
}
