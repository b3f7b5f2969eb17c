#pragma once
// A CSV table read from its file record by record, a piece at a time, without holding it whole or
// splitting every record into cells: a run looks up its own pictures' rows in a table of a whole
// study, and copies the others as they stand.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

class TableReader {
public:
    // Reads the open file fd from its start (a byte order mark is passed over). mapped: through a
    // window of the file mapped into memory, which spares the copy of every byte; only for a file
    // no one shortens meanwhile (one read under its lock), as a mapped page cut away faults.
    explicit TableReader(int fd, size_t piece = size_t{1} << 20, bool mapped = false);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    enum Result { Record, End, OpenQuote, Unreadable };
    // The next record; blank lines are records of one empty cell.
    Result next();

    // The record's text as it stands, without its line end; valid until the next call.
    std::string_view raw() const { return raw_; }
    // Whether it is one line without quotes: its cells are then its text split at its commas.
    bool plain() const { return plain_; }
    // Whether the bytes of a cell of the record (a view into raw()) may hold a "/." or "//": known
    // for a plain record's first 128 bytes, said to be so elsewhere.
    bool mayHoldOddSlash(std::string_view cell) const
    {
        const auto at = reinterpret_cast<uintptr_t>(cell.data()), start = reinterpret_cast<uintptr_t>(raw_.data());
        if (!plain_ || at < start || at + cell.size() > start + std::min<size_t>(raw_.size(), 128))
            return true;
        const size_t from = at - start;
        return firstOddSlash_ != SIZE_MAX && firstOddSlash_ >= from && firstOddSlash_ < from + cell.size();
    }
    // Its first cell, quotes undone.
    std::string_view first() const { return first_; }
    // How many cells it has.
    size_t cells() const { return cells_; }
    // Its cells, quotes undone (split on demand).
    const std::vector<std::string>& split();
    // Where it starts in the file, and where the next one starts (after its line end).
    uint64_t offset() const { return offset_; }
    uint64_t next_offset() const { return nextOffset_; }
    // The line it starts on, 1 up (lines inside its quotes counted).
    size_t line() const { return line_; }
    // Whether a line end follows it (false only for a file's last record without one).
    bool endsLine() const { return endsLine_; }
    // Whether the file starts with a byte order mark.
    bool byteOrderMark() const { return byteOrderMark_; }

private:
    bool fill();
    bool fillMapped();

    int fd_;
    size_t piece_;
    std::unique_ptr<char[]> data_; // what was read and not yet passed
    size_t capacity_ = 0;
    const char* bytes_ = nullptr; // data_, or the mapped window
    size_t size_ = 0;             // the bytes there
    bool mapped_ = false;
    uint64_t fileSize_ = 0;
    void* window_ = nullptr;
    size_t windowLength_ = 0;
    uint64_t mapLength_ = uint64_t{4} << 20;
    uint64_t bufferStart_ = 0; // the file offset of data_[0]
    size_t pos_ = 0;           // the next record's place in data_
    bool eof_ = false;
    bool failed_ = false;
    bool started_ = false;
    bool byteOrderMark_ = false;
    size_t nextLine_ = 1;

    std::string_view raw_, first_;
    std::string firstQuoted_;
    std::vector<std::string> split_;
    bool splitDone_ = false;
    size_t cells_ = 0, line_ = 0;
    uint64_t offset_ = 0, nextOffset_ = 0;
    bool endsLine_ = false;
    bool plain_ = false;
    size_t firstOddSlash_ = SIZE_MAX; // of a plain record, in its first 128 bytes
};

} // namespace tintara
