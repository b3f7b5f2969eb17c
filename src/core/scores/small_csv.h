#pragma once
// The records of the small tables the scores read (a case list, a pathologist's points): fields
// split at the separator, quotes and doubled quotes undone, a UTF-8 byte order mark and blank
// lines skipped, each record with the line it starts on.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

struct CsvRecord {
    size_t line = 0; // 1 up
    std::vector<std::string> cells;
};

// False with the reason (naming the line) when a quote is left open.
bool ReadCsvRecords(std::string_view text, char separator, std::vector<CsvRecord>& records, std::string& error);

// The separator of a table: a tab when its first line holds a tab and no comma, else a comma.
char CsvSeparatorOf(std::string_view text);

// A cell without the blanks around it.
std::string TrimmedCell(std::string_view cell);

} // namespace tintara
