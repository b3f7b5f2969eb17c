#include "core/whitebalance/white_balance_setup_file.h"

#include "core/base/atomic_file.h"
#include "core/base/ini_profile.h"
#include "core/program/shared_procedures.h"
#include "core/base/numbers.h"

#include <cctype>

namespace tintara {

namespace {

std::string keyOf(int i) { return "HSBRGB" + std::to_string(i); }

bool startsWithNumber(const std::string& t)
{
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
}

} // namespace

bool WriteWhiteBalanceSetup(const std::string& path, const std::array<int, 3>& rgb, std::string* error)
{
    IniDocument doc = IniDocument::parse(ReadWholeFile(path));
    for (int i = 0; i < 3; ++i)
        doc.setValue(kWhiteBalanceSection, keyOf(i), std::to_string(rgb[static_cast<size_t>(i)]));
    return writeFileAtomic(path, doc.text(), error);
}

std::array<int, 3> ReadWhiteBalanceSetup(const std::string& path)
{
    std::array<int, 3> rgb{255, 255, 255};
    for (int i = 0; i < 3; ++i) {
        std::string value = TextBeforeControlChar(GetPrivateProfileString(kWhiteBalanceSection, keyOf(i), "", 25, path));
        const size_t a = value.find_first_not_of(' ');
        value = a == std::string::npos ? "" : value.substr(a, value.find_last_not_of(' ') - a + 1);
        if (!value.empty() && startsWithNumber(value))
            rgb[static_cast<size_t>(i)] = clampChannel(leadingInteger(value));
    }
    return rgb;
}

} // namespace tintara
