#pragma once
// The per-user settings store: text values under application "Lumidot", addressed by section and
// key. A missing key reads as the empty text; every reader applies its own default.
#include <map>
#include <string>
#include <utility>

namespace tintara {

inline constexpr const char* kSettingsApp = "Lumidot";
inline constexpr const char* kDiaSection = "ComDiaSettings";
inline constexpr const char* kColorSection = "ComColorSettings";

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string get(const std::string& section, const std::string& key) const = 0;
    virtual void set(const std::string& section, const std::string& key, const std::string& value) = 0;
    // Between these, a store that writes through may hold its writes back and write once at the
    // end; callers that set many keys in a row use SettingsBatch. Pairs may nest.
    virtual void beginBatch() {}
    virtual void endBatch() {}

    // Shorthands for the two sections.
    std::string dia(const std::string& key) const { return get(kDiaSection, key); }
    void setDia(const std::string& key, const std::string& value) { set(kDiaSection, key, value); }
    std::string color(const std::string& key) const { return get(kColorSection, key); }
    void setColor(const std::string& key, const std::string& value) { set(kColorSection, key, value); }
};

// Kept in memory only: for tests and for the command-line tool.
class MemorySettingsStore : public SettingsStore {
public:
    std::string get(const std::string& section, const std::string& key) const override
    {
        auto it = values_.find({section, key});
        return it == values_.end() ? std::string() : it->second;
    }
    void set(const std::string& section, const std::string& key, const std::string& value) override
    {
        values_[{section, key}] = value;
    }
    size_t size() const { return values_.size(); }

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

// Holds a store's writes back for its lifetime.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsStore& store) : store_(store) { store_.beginBatch(); }
    ~SettingsBatch() { store_.endBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

private:
    SettingsStore& store_;
};

} // namespace tintara
