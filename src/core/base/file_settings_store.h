#pragma once
// The per-user settings store kept in an INI file ($XDG_CONFIG_HOME/Lumidot/settings.ini on this
// desktop), one INI section per settings section and one line per key.
//
// Values come back exactly as they were set. So that surrounding blanks, quotes and line breaks
// survive the INI reading rules, a value is written with these escapes: "\\" for a backslash,
// "\n", "\r", "\t" and "\xHH" for other control characters; and it is enclosed in double quotes
// when it begins or ends with a blank or begins with a quote. Everything else ("=", ";", "~",
// "#", paths, numbers) is written as it is, so the file stays readable and editable by hand.
// Unknown escapes read as written.
//
// Every set writes the file through at once (atomically), unless the value is unchanged or a
// SettingsBatch is open, which writes once when it closes. A file
// changed by another program since it was last read is read again before the next write, so such
// edits are not thrown away. The write is not forced to the disk: settings are written hundreds
// of times in a row, and the rename already keeps a crash from leaving a broken file.
#include "core/base/ini_profile.h"
#include "core/base/notices.h"
#include "core/base/settings_store.h"

#include <string>
#include <unordered_map>

namespace tintara {

class FileSettingsStore : public SettingsStore {
public:
    // A write that fails is reported once, through notices, until one succeeds again.
    explicit FileSettingsStore(std::string path, NoticeService& notices);

    std::string get(const std::string& section, const std::string& key) const override;
    void set(const std::string& section, const std::string& key, const std::string& value) override;
    void beginBatch() override;
    void endBatch() override;

    const std::string& path() const { return path_; }
    // Whether the last write reached the disk.
    bool lastWriteSucceeded() const { return lastWriteOk_; }

    static std::string encodeValue(const std::string& value);
    static std::string decodeValue(const std::string& stored);

private:
    void load(std::string bytes);
    void refreshFromDisk();
    void flush();
    static std::string cacheKey(const std::string& section, const std::string& key);

    std::string path_;
    NoticeService& notices_;
    IniDocument document_;
    std::unordered_map<std::string, std::string> values_;
    std::string onDisk_; // the file as last read or written
    bool dirty_ = false; // the document holds changes the file does not have yet
    int batchDepth_ = 0;
    bool lastWriteOk_ = true;
    bool failureReported_ = false;
};

} // namespace tintara
