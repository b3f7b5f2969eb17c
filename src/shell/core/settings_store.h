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

// The store in use; a memory store until the program installs its file-backed one.
SettingsStore& settings();
// Installs a store (not owned); nullptr restores the built-in memory store. Returns the previous one.
SettingsStore* setSettingsStore(SettingsStore* store);

} // namespace tintara
