#include "core/base/file_settings_store.h"

#include "core/base/kept_file.h"
#include "core/base/notices.h"


namespace tintara {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

FileSettingsStore::FileSettingsStore(std::string path, NoticeService& notices)
    : path_(std::move(path)), notices_(notices)
{
    load(ReadKeptFile(path_).value_or(std::string()));
}

std::string FileSettingsStore::cacheKey(const std::string& section, const std::string& key)
{
    // Names compare without regard to case, as in the file.
    std::string joined;
    joined.reserve(section.size() + key.size() + 1);
    for (char c : section)
        joined += lowerAscii(c);
    joined += '\n';
    for (char c : key)
        joined += lowerAscii(c);
    return joined;
}

void FileSettingsStore::load(std::string bytes)
{
    onDisk_ = std::move(bytes);
    document_ = IniDocument::parse(onDisk_);
    std::unordered_map<std::string, std::string> fromFile;
    for (const char* section : {kDiaSection, kColorSection})
        for (const auto& [key, stored] : document_.entries(section))
            fromFile.emplace(cacheKey(section, key), decodeValue(stored));
    // Values of other sections are looked up in the document when asked for.
    values_ = std::move(fromFile);
}

std::string FileSettingsStore::get(const std::string& section, const std::string& key) const
{
    const auto it = values_.find(cacheKey(section, key));
    if (it != values_.end())
        return it->second;
    if (section == kDiaSection || section == kColorSection)
        return {};
    const auto stored = document_.value(section, key);
    return stored ? decodeValue(*stored) : std::string();
}

void FileSettingsStore::refreshFromDisk()
{
    // Changes not written yet (after a failed write) win over the file.
    if (dirty_)
        return;
    // Comparing contents rather than time stamps also catches a change within the same tick.
    std::string current = ReadKeptFile(path_).value_or(std::string());
    if (current != onDisk_)
        load(std::move(current));
}

void FileSettingsStore::set(const std::string& section, const std::string& key, const std::string& value)
{
    if (batchDepth_ == 0)
        refreshFromDisk();
    const std::string id = cacheKey(section, key);
    const auto it = values_.find(id);
    if (it == values_.end() || it->second != value) {
        values_[id] = value;
        // A name the file cannot hold is kept for this run only.
        if (document_.setValue(section, key, encodeValue(value)))
            dirty_ = true;
    }
    if (batchDepth_ == 0 && dirty_)
        flush();
}

void FileSettingsStore::beginBatch()
{
    if (batchDepth_++ == 0)
        refreshFromDisk();
}

void FileSettingsStore::endBatch()
{
    if (batchDepth_ > 0 && --batchDepth_ == 0 && dirty_)
        flush();
}

void FileSettingsStore::flush()
{
    std::string text = document_.text();
    lastWriteOk_ = WriteKeptFile(path_, text, false);
    if (lastWriteOk_) {
        onDisk_ = std::move(text);
        dirty_ = false;
        failureReported_ = false;
    } else if (!failureReported_) {
        // Once per run of failures: the values stay in memory and are written with the next
        // change that succeeds.
        failureReported_ = true;
        ReportError(notices_, "modGLB", "SaveSetting", kErrPermissionDenied,
                    "The settings could not be saved to " + path_ + ".");
    }
}

std::string FileSettingsStore::encodeValue(const std::string& value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 15];
            } else {
                out += c;
            }
        }
    }
    const bool needsQuotes = !out.empty() && (out.front() == ' ' || out.back() == ' ' || out.front() == '"' ||
                                              out.front() == '\'');
    return needsQuotes ? "\"" + out + "\"" : out;
}

std::string FileSettingsStore::decodeValue(const std::string& stored)
{
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c != '\\' || i + 1 >= stored.size()) {
            out += c;
            continue;
        }
        const char next = stored[i + 1];
        if (next == '\\' || next == 'n' || next == 'r' || next == 't') {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < stored.size() && hexDigit(stored[i + 2]) >= 0 &&
                   hexDigit(stored[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(stored[i + 2]) * 16 + hexDigit(stored[i + 3]));
            i += 3;
        } else {
            out += c; // not one of ours: a hand-written backslash
        }
    }
    return out;
}

} // namespace tintara
