/*
 * Holds helpers used across the program: recent-file bookkeeping over three settings keys, path
 * and text clean-up built on a local replaceAll and field splitter, file reading capped at the
 * kept-file size, and a Pause that waits on a clock while letting events run. The recent-file
 * procedures work as a set. A caller can take RecentFiles, call AddRecentFile, and put the old
 * entries back with RestoreRecentFiles when the picture fails to open. Pause reads its hooks from
 * one function-local instance that setPauseHooks replaces, so installed hooks hold for every later
 * call.
 */
#include "core/program/shared_procedures.h"

#include "core/base/kept_file.h"
#include "core/base/settings_store.h"

#include <sstream>
#include <thread>

namespace tintara {

namespace {

std::string replaceAll(std::string text, const std::string& find, const std::string& with)
{
    // An empty pattern would match at every position without advancing, so the text is returned
    // unchanged.
    if (find.empty())
        return text;
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(find, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += with;
        // Searching resumes after the whole match, so matches never overlap.
        pos = hit + find.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string fieldOf(const std::string& text, char sep, int index)
{
    int current = 0;
    size_t start = 0;
    while (current < index) {
        const size_t next = text.find(sep, start);
        // Fewer separators than index gives the empty field. Example: field 1 of "a~b" is "b", and
        // field 2 is empty.
        if (next == std::string::npos)
            return {};
        start = next + 1;
        ++current;
    }
    const size_t end = text.find(sep, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

PauseHooks& pauseHooks()
{
    // One instance is shared by every Pause call and created on first use.
    static PauseHooks hooks;
    return hooks;
}

} // namespace

void AddRecentFile(SettingsStore& s, const std::string& path)
{
    if (path.empty())
        return;
    const std::string joined = s.dia("cdOpenAsFile1Setting") + "~" + s.dia("cdOpenAsFile2Setting") + "~" +
                               s.dia("cdOpenAsFile3Setting");
    // Example: entries a, b, c and path b give "b~a~~c", which collapses to "b~a~c", so b moves to
    // the front. A new path d gives "d~a~b~c", and c drops off because only three fields are
    // stored.
    std::string list = path + "~" + replaceAll(joined, path, "");
    list = replaceAll(list, "~~", "~");
    s.setDia("cdOpenAsFile1Setting", fieldOf(list, '~', 0));
    s.setDia("cdOpenAsFile2Setting", fieldOf(list, '~', 1));
    s.setDia("cdOpenAsFile3Setting", fieldOf(list, '~', 2));
}

std::array<std::string, 3> RecentFiles(const SettingsStore& s)
{
    return {s.dia("cdOpenAsFile1Setting"), s.dia("cdOpenAsFile2Setting"), s.dia("cdOpenAsFile3Setting")};
}

void RestoreRecentFiles(SettingsStore& s, const std::array<std::string, 3>& entries)
{
    // Nothing is written when the stored entries already match.
    if (entries == RecentFiles(s))
        return;
    s.setDia("cdOpenAsFile1Setting", entries[0]);
    s.setDia("cdOpenAsFile2Setting", entries[1]);
    s.setDia("cdOpenAsFile3Setting", entries[2]);
}

void ResetTargetArrays(AppState& state)
{
    // Each array is left holding one zeroed element rather than being emptied.
    state.TargetColors.assign(1, 0);
    state.ParamValues.assign(1, 0.0);
    state.SortedValues.assign(1, 0.0);
    state.TargetRecords.assign(1, std::string());
}

std::string NormalizePath(const std::string& path)
{
    // Example: "//srv/a//b" collapses to "/srv/a/b" and then gets its leading "/" back, giving
    // "//srv/a/b".
    std::string result = replaceAll(replaceAll(path, "\\\\", "\\"), "//", "/");
    if (path.rfind("\\\\", 0) == 0)
        result = "\\" + result;
    else if (path.rfind("//", 0) == 0)
        result = "/" + result;
    return result;
}

std::string TextBeforeControlChar(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    // n is the length after trimming spaces at both ends. Example: "ab\tc" has n = 4 and the tab
    // at k = 2, giving "ab". A text without such a character gives its first n characters.
    const size_t n = last - first;
    for (size_t k = 0; k < n && k < text.size(); ++k) {
        if (static_cast<unsigned char>(text[k]) <= 30)
            return text.substr(0, k);
    }
    return text.substr(0, n);
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    // The result of ReadRegularFile is not checked, so the text is whatever that call left in
    // bytes.
    ReadRegularFile(path, kMaxKeptFileBytes, bytes);
    return bytes;
}

std::string ReadTextJoined(const std::string& path)
{
    std::istringstream in(ReadWholeFile(path));
    std::string result;
    std::string line;
    while (std::getline(in, line)) {
        // Dropping a trailing carriage return makes CRLF files join the same way as LF ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result += line;
    }
    return result;
}

long CountOccurrences(const std::string& text, const std::string& find)
{
    if (text.empty() || find.empty())
        return 0;
    long count = 0;
    size_t pos = 0;
    while ((pos = text.find(find, pos)) != std::string::npos) {
        ++count;
        // Skipping past the whole match makes counts non-overlapping: "aaaa" holds "aa" twice, and
        // "aaa" holds it once.
        pos += find.size();
    }
    return count;
}

std::string GetFieldRange(const std::string& text, int first, int separatorCode, int& last)
{
    // first is checked before last is raised, so a first of 32767 or more returns without changing
    // last.
    if (first >= 32767)
        return {};
    if (last < first + 1)
        last = first + 1;
    const char sep = static_cast<char>(separatorCode);
    // Start of field first (0-based) and end of field last - 1 (0-based).
    size_t start = 0;
    for (int f = 0; f < first; ++f) {
        const size_t next = text.find(sep, start);
        if (next == std::string::npos)
            return {};
        start = next + 1;
    }
    size_t end = start;
    for (int f = first; f < last; ++f) {
        const size_t next = text.find(sep, end);
        if (next == std::string::npos) {
            // When the text ends before field last, the range runs to the end of the text.
            end = text.size();
            break;
        }
        // Inner separators are stepped over and kept, while the final field ends just before its
        // separator. Example: "a,b,c,d" with first 1, last 3 and separator code 44 gives "b,c".
        end = (f + 1 < last) ? next + 1 : next;
    }
    return text.substr(start, end - start);
}

void setPauseHooks(PauseHooks hooks) { pauseHooks() = std::move(hooks); }

void Pause(int seconds)
{
    const PauseHooks& hooks = pauseHooks();
    // Without an installed clock, the seconds of steady_clock are used, which never go backwards.
    auto now = hooks.secondsNow ? hooks.secondsNow : [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    const double until = now() + seconds;
    // A zero or negative wait ends at the first check. Without a pump, the thread sleeps in 10 ms
    // steps.
    while (until > now()) {
        if (hooks.pumpEvents)
            hooks.pumpEvents();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace tintara
