#pragma once
// A small reader of JSON text (RFC 8259) into a tree, for the files of other tools the program
// takes in (GeoJSON). Numbers are read with a decimal point whatever the locale; nesting is
// limited so that a hostile file cannot exhaust the stack.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tintara {

struct JsonMember;

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                 // Array
    std::vector<JsonMember> members; // Object, in the order written

    // The member of that name of an object (the first), or nullptr.
    const JsonValue* member(const std::string& name) const;
};

// A member of an object: its name and value.
struct JsonMember {
    std::string name;
    JsonValue value;
};

inline constexpr int kMaxJsonDepth = 200;

// False with the reason (naming the byte) when the text is no JSON.
bool ParseJson(const std::string& text, JsonValue& value, std::string& error);

// A text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace tintara
