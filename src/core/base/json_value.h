#pragma once
// A small reader of JSON text (RFC 8259), for the files of other tools the program takes in
// (GeoJSON). The text is checked once, whole, and then read where it lies: a value is a view of
// its place in the text, and the arrays and objects are walked in it, so that reading takes no
// memory beyond the text however many values it holds. Numbers are read with a decimal point
// whatever the locale, exactly as the grammar writes them; nesting is limited so that a hostile
// file cannot exhaust the stack. An object that names a member twice gives the last, as most
// readers do.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintara {

class JsonValue {
public:
    enum Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default; // null, in no text

    Kind kind() const { return kind_; }
    bool boolean() const;
    double number() const;
    std::string text() const; // a string's text, escapes undone
    size_t byte() const { return at_ + 1; } // where it starts in the text, from 1

    // The values of an array (or the members of an object) one by one, in the order written,
    // while visit returns true; false when visit stopped it.
    bool forEachItem(const std::function<bool(const JsonValue&)>& visit) const;
    bool forEachMember(const std::function<bool(const std::string& name, const JsonValue&)>& visit) const;
    // The same gathered, for short ones.
    std::vector<JsonValue> items() const;
    std::vector<std::pair<std::string, JsonValue>> members() const;
    // The member of that name of an object (the last, where it is named more than once), or none.
    std::optional<JsonValue> member(std::string_view name) const;
    // The members of those names, in one walk through the object: element k for names[k].
    std::vector<std::optional<JsonValue>> members(std::initializer_list<std::string_view> names) const;

private:
    friend class JsonReader;
    friend class JsonElements;
    JsonValue(std::string_view text, size_t at, Kind kind) : text_(text), at_(at), kind_(kind) {}
    std::string_view text_;
    size_t at_ = 0;
    Kind kind_ = Null;
};

// The elements of an array, or the members of an object, one after the other as they are
// written, without a call for each (the loops over a file's every number are the reader's
// hottest). Of anything else there are none.
class JsonElements {
public:
    explicit JsonElements(const JsonValue& container);
    // The next element; false when there is none left.
    bool next(JsonValue& value);
    // The next member and its name (for an array's element, the name is left empty).
    bool next(std::string& name, JsonValue& value);

private:
    std::string_view text_;
    size_t at_ = 0;
    bool object_ = false;
    bool done_ = true;
};

inline constexpr int kMaxJsonDepth = 200;

// Checks the whole text and gives its value, which reads from text where it lies: text must
// outlive it (so a temporary string is not taken). False with the reason (naming the byte) when
// the text is no JSON.
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);
bool ParseJson(std::string&& text, JsonValue& value, std::string& error) = delete;
inline bool ParseJson(const char* text, JsonValue& value, std::string& error)
{
    return ParseJson(std::string_view(text), value, error);
}

// Appends a code point to out as UTF-8 (as a \u escape of a JSON string is decoded).
void AppendUtf8(std::string& out, unsigned codePoint);

// A text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace tintara
