/*
 * Checks a JSON text whole in one recursive pass (Checker), then reads values where they lie: a
 * JsonValue holds only the text, the offset of its first byte and its kind, and JsonReader and
 * JsonElements work out ends, string contents and numbers from the text each time they are asked.
 * The readers make no bounds or syntax checks and rely on the text having passed the Checker,
 * which ParseJson runs before it makes the root value. Nothing is copied out of the text except
 * decoded strings and member names.
 */
#include "core/base/json_value.h"

#include <charconv>
#include <cmath>

namespace tintara {

namespace {

// Only the four JSON whitespace bytes; a form feed or vertical tab is not blank here and fails as
// unexpected text.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the first offset at or after at that is not whitespace, or s.size() when only whitespace
// is left.
size_t skipSpace(std::string_view s, size_t at)
{
    while (at < s.size() && isSpace(s[at]))
        ++at;
    return at;
}

// Four hexadecimal digits at at; false when they are not.
bool hex4(std::string_view s, size_t at, unsigned& cp)
{
    // Needs all four bytes present; cp is built from the most significant digit first, so "00e9"
    // gives 0xE9. On false cp holds a partial value that callers discard.
    if (at + 4 > s.size())
        return false;
    cp = 0;
    for (size_t k = at; k < at + 4; ++k) {
        const char c = s[k];
        cp <<= 4;
        if (isDigit(c))
            cp |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            cp |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            cp |= static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// The end of a number as the grammar writes it ("-"? int frac? exp?) starting at at, or at itself
// when there is none there.
size_t numberEnd(std::string_view s, size_t at)
{
    // Example "-0.5e+3": the sign moves k to 1, the lone 0 to 2, the fraction to 4 and the
    // exponent to 7, so 7 is returned. A leading zero takes one digit only, so "01" ends after the
    // 0 and the checker then meets "1" as unexpected text.
    size_t k = at;
    if (k < s.size() && s[k] == '-')
        ++k;
    if (k < s.size() && s[k] == '0') {
        ++k;
    } else if (k < s.size() && isDigit(s[k])) {
        while (k < s.size() && isDigit(s[k]))
            ++k;
    } else {
        return at;
    }
    if (k < s.size() && s[k] == '.') {
        // A point needs a digit after it, so "1." gives at back and is refused.
        if (k + 1 >= s.size() || !isDigit(s[k + 1]))
            return at;
        // Steps over the point and the digit just checked.
        k += 2;
        while (k < s.size() && isDigit(s[k]))
            ++k;
    }
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        // An exponent needs a digit after its optional sign, so "1e+" is refused.
        if (k >= s.size() || !isDigit(s[k]))
            return at;
        while (k < s.size() && isDigit(s[k]))
            ++k;
    }
    return k;
}

// The checks of the whole text, without keeping anything of it.
class Checker {
public:
    // Keeps only a view, so the text must outlive the check; at_ ends where reading stopped, and
    // why_ holds the reason for the first failure.
    explicit Checker(std::string_view text) : s_(text) {}

    bool check(std::string& error)
    {
        // After a value that fails, at_ is where it stopped; after one that succeeds, trailing
        // whitespace is skipped and any byte left is an error. Bytes are reported from 1, so a
        // failure at offset 0 reads "at byte 1".
        if (!value(0) || (at_ = skipSpace(s_, at_), at_ != s_.size())) {
            error = (why_.empty() ? "unexpected text" : why_) + " at byte " + std::to_string(at_ + 1);
            return false;
        }
        return true;
    }

private:
    bool fail(const char* why)
    {
        // Only the first reason is kept.
        if (why_.empty())
            why_ = why;
        return false;
    }
    bool literal(std::string_view word)
    {
        // compare stops at the end of the text, so "tru" at the end fails instead of reading past
        // it.
        if (s_.compare(at_, word.size(), word) != 0)
            return fail("unexpected text");
        at_ += word.size();
        return true;
    }
    bool string()
    {
        // Called with at_ on the opening quote; on success at_ ends just past the closing quote.
        ++at_; // the opening quote
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"')
                return true;
            // Raw bytes below 0x20 are refused; bytes of 0x80 and above pass unchecked, so UTF-8
            // is not validated.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            if (c != '\\')
                continue;
            // A backslash as the last byte breaks out and is reported as a string never closed.
            if (at_ >= s_.size())
                break;
            const char e = s_[at_++];
            if (e == 'u') {
                unsigned cp = 0;
                // Only the four hex digits are checked here; the pairing of surrogates is left to
                // the reader.
                if (!hex4(s_, at_, cp))
                    return fail(at_ + 4 > s_.size() ? "a \\u escape cut short" : "a \\u escape that is not hexadecimal");
                at_ += 4;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return fail("an unknown escape in a string");
            }
        }
        return fail("a string never closed");
    }
    bool number()
    {
        const size_t end = numberEnd(s_, at_);
        if (end == at_)
            return fail("a number that is not written as JSON writes one");
        double v = 0;
        // from_chars reads the same bytes whatever the locale; a value too large for a double,
        // such as 1e400, gives an error code and is refused.
        const auto [ptr, ec] = std::from_chars(s_.data() + at_, s_.data() + end, v);
        if (ec != std::errc() || ptr != s_.data() + end || !std::isfinite(v))
            return fail("a number out of range");
        at_ = end;
        return true;
    }
    bool value(int depth)
    {
        // The root is read at depth 0 and each element or member one level deeper, so any value at
        // depth 201 is refused, a scalar as well as a container.
        if (depth > kMaxJsonDepth)
            return fail("nesting deeper than 200 levels");
        at_ = skipSpace(s_, at_);
        if (at_ >= s_.size())
            return fail("the text ends where a value should be");
        const char c = s_[at_];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            at_ = skipSpace(s_, at_);
            // An empty container closes at once; otherwise the loop demands a value before each
            // comma, so in "[1,]" the "]" is tried as a value and fails as a malformed number.
            if (at_ < s_.size() && s_[at_] == close) {
                ++at_;
                return true;
            }
            while (true) {
                // Object members begin with a name string and a colon; array elements go straight
                // to the value, and both share the comma and closing handling below.
                if (c == '{') {
                    at_ = skipSpace(s_, at_);
                    if (at_ >= s_.size() || s_[at_] != '"')
                        return fail("a member name was expected");
                    if (!string())
                        return false;
                    at_ = skipSpace(s_, at_);
                    if (at_ >= s_.size() || s_[at_] != ':')
                        return fail("a colon was expected");
                    ++at_;
                }
                if (!value(depth + 1))
                    return false;
                at_ = skipSpace(s_, at_);
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == close) {
                    ++at_;
                    return true;
                }
                return fail(c == '{' ? "a comma or a closing brace was expected"
                                     : "a comma or a closing bracket was expected");
            }
        }
        if (c == '"')
            return string();
        if (c == 't')
            return literal("true");
        if (c == 'f')
            return literal("false");
        if (c == 'n')
            return literal("null");
        // Any other first byte is tried as a number, so an unexpected byte is reported as a
        // malformed number.
        return number();
    }

    std::string_view s_;
    size_t at_ = 0;
    std::string why_;
};

} // namespace

// Uses one to four bytes by range: 0xE9 is below 0x800 and gives C3 A9 (0xC0 | 3, then 0x80 |
// 0x29).
void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads a checked text: nothing here can meet what the checker refuses.
class JsonReader {
public:
    static JsonValue valueAt(std::string_view s, size_t at)
    {
        // The first byte alone decides the kind; this holds because the checker accepted a value
        // starting at at.
        const char c = s[at];
        const JsonValue::Kind kind = c == '{'   ? JsonValue::Object
                                     : c == '[' ? JsonValue::Array
                                     : c == '"' ? JsonValue::String
                                     : c == 't' || c == 'f' ? JsonValue::Bool
                                     : c == 'n'             ? JsonValue::Null
                                                            : JsonValue::Number;
        return JsonValue(s, at, kind);
    }

    // Past the string whose opening quote is at at.
    static size_t stringEnd(std::string_view s, size_t at)
    {
        // Starts after the opening quote; a backslash skips the byte after it, so an escaped quote
        // does not end the string.
        for (size_t k = at + 1;; ++k) {
            if (s[k] == '\\')
                ++k;
            else if (s[k] == '"')
                return k + 1;
        }
    }

    // Past the value at at.
    static size_t valueEnd(std::string_view s, size_t at)
    {
        const char c = s[at];
        if (c == '"')
            return stringEnd(s, at);
        if (c == '{' || c == '[') {
            // Brackets and braces are counted together, and strings are jumped over so brackets
            // inside them do not count. For "[{}]" depth goes 1, 2, 1, 0, returning at + 4.
            size_t depth = 0;
            for (size_t k = at;; ++k) {
                const char d = s[k];
                if (d == '"') {
                    // One less because the loop's ++k then steps past the closing quote.
                    k = stringEnd(s, k) - 1;
                } else if (d == '{' || d == '[') {
                    ++depth;
                } else if ((d == '}' || d == ']') && --depth == 0) {
                    return k + 1;
                }
            }
        }
        // "true" and "null" are 4 bytes and "false" is 5; a number's end is worked out again by
        // numberEnd.
        if (c == 't' || c == 'n')
            return at + 4;
        if (c == 'f')
            return at + 5;
        return numberEnd(s, at);
    }

    static std::string text(std::string_view s, size_t at)
    {
        std::string out;
        // Raw bytes, UTF-8 included, are copied as they are; only escapes are decoded.
        for (size_t k = at + 1;;) {
            const char c = s[k++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = s[k++];
            switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                hex4(s, k, cp);
                k += 4;
                if (cp >= 0xD800 && cp < 0xDC00 && s.compare(k, 2, "\\u") == 0) {
                    unsigned low = 0;
                    hex4(s, k + 2, low);
                    if (low >= 0xDC00 && low < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        k += 6;
                    } else {
                        // When the next escape is no low surrogate, only the high half becomes
                        // U+FFFD and k stays, so that escape is decoded on its own turn.
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            // After the checker only these three escapes are left, and each stands for itself.
            default: out += e; break; // '"', '\\' and '/'
            }
        }
    }

    static JsonValue root(std::string_view s) { return valueAt(s, skipSpace(s, 0)); }
};

JsonElements::JsonElements(const JsonValue& container)
    : text_(container.text_), object_(container.kind_ == JsonValue::Object)
{
    // For anything but a container done_ keeps its default of true, so next() returns false at
    // once.
    if (container.kind_ != JsonValue::Array && container.kind_ != JsonValue::Object)
        return;
    at_ = skipSpace(text_, container.at_ + 1);
    // An empty container is marked done here, since at_ already stands on its closing byte.
    done_ = text_[at_] == (object_ ? '}' : ']');
}

bool JsonElements::next(std::string& name, JsonValue& value)
{
    if (done_)
        return false;
    name.clear();
    // Reads the name, then steps over its closing quote, the whitespace and the colon, which the
    // checker has placed as the next non-blank byte.
    if (object_) {
        name = JsonReader::text(text_, at_);
        at_ = skipSpace(text_, JsonReader::stringEnd(text_, at_));
        at_ = skipSpace(text_, at_ + 1); // past the colon
    }
    value = JsonReader::valueAt(text_, at_);
    // After each value a comma moves at_ to the next element; in a checked text anything else is
    // the closing byte, which ends the walk. No vector is built, so walking uses no memory beyond
    // the text.
    at_ = skipSpace(text_, JsonReader::valueEnd(text_, at_));
    if (text_[at_] == ',')
        at_ = skipSpace(text_, at_ + 1);
    else
        done_ = true; // the closing bracket or brace
    return true;
}

bool JsonElements::next(JsonValue& value)
{
    if (done_)
        return false;
    // Arrays are stepped here directly; for an object the member form is used and its name
    // dropped.
    if (!object_) {
        value = JsonReader::valueAt(text_, at_);
        at_ = skipSpace(text_, JsonReader::valueEnd(text_, at_));
        if (text_[at_] == ',')
            at_ = skipSpace(text_, at_ + 1);
        else
            done_ = true;
        return true;
    }
    std::string name;
    return next(name, value);
}

// A Bool is "true" or "false", so the first byte decides; every other kind reads as false.
bool JsonValue::boolean() const { return kind_ == Bool && text_[at_] == 't'; }

double JsonValue::number() const
{
    // Any other kind reads as 0; the conversion's result is not checked because the checker has
    // already converted the same bytes.
    if (kind_ != Number)
        return 0;
    const size_t end = numberEnd(text_, at_);
    double v = 0;
    std::from_chars(text_.data() + at_, text_.data() + end, v);
    return v;
}

std::string JsonValue::text() const { return kind_ == String ? JsonReader::text(text_, at_) : std::string(); }

bool JsonValue::forEachItem(const std::function<bool(const JsonValue&)>& visit) const
{
    // A non-array has no items, so nothing is visited and the walk counts as not stopped.
    if (kind_ != Array)
        return true;
    JsonElements elements(*this);
    for (JsonValue v; elements.next(v);)
        if (!visit(v))
            return false;
    return true;
}

bool JsonValue::forEachMember(const std::function<bool(const std::string&, const JsonValue&)>& visit) const
{
    if (kind_ != Object)
        return true;
    JsonElements elements(*this);
    std::string name;
    for (JsonValue v; elements.next(name, v);)
        if (!visit(name, v))
            return false;
    return true;
}

std::vector<JsonValue> JsonValue::items() const
{
    std::vector<JsonValue> all;
    forEachItem([&](const JsonValue& v) {
        all.push_back(v);
        return true;
    });
    return all;
}

std::vector<std::pair<std::string, JsonValue>> JsonValue::members() const
{
    std::vector<std::pair<std::string, JsonValue>> all;
    forEachMember([&](const std::string& name, const JsonValue& v) {
        all.emplace_back(name, v);
        return true;
    });
    return all;
}

std::optional<JsonValue> JsonValue::member(std::string_view name) const
{
    // Each call walks the whole object; members(names) finds several names in one walk.
    return members({name})[0];
}

std::vector<std::optional<JsonValue>> JsonValue::members(std::initializer_list<std::string_view> names) const
{
    // One empty slot per name; a later member of the same name overwrites an earlier one, so the
    // last wins. A name given twice in names fills both slots.
    std::vector<std::optional<JsonValue>> found(names.size());
    if (kind_ != Object)
        return found;
    JsonElements elements(*this);
    std::string n;
    for (JsonValue v; elements.next(n, v);) {
        size_t k = 0;
        for (const std::string_view name : names) {
            if (n == name)
                found[k] = v;
            ++k;
        }
    }
    return found;
}

bool ParseJson(std::string_view text, JsonValue& value, std::string& error)
{
    // Reset first, so a failed parse leaves the value null.
    value = JsonValue{};
    if (!Checker(text).check(error))
        return false;
    value = JsonReader::root(text);
    return true;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace tintara
