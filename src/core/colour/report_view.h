#pragma once
// The report page as the program's HTML view shows it (the file on disk stays as written): the
// fixed column widths go, so every column (the separator's label with the balance border among
// them) fits the view, and the text of each row is black or white, whichever reads on the row's
// own colour.
#include <string>

namespace tintara {

std::string ReportForView(const std::string& html);

// Whether black text reads on a background of #RRGGBB (else white does).
bool DarkTextReadsOn(const std::string& rrggbb);

} // namespace tintara
