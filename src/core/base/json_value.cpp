#include "core/base/json_value.h"

#include <charconv>
#include <cmath>

namespace tintara {

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool parse(JsonValue& v, std::string& error)
    {
        if (!value(v, 0) || (space(), at_ != s_.size())) {
            error = (why_.empty() ? "unexpected text" : why_) + " at byte " + std::to_string(at_ + 1);
            return false;
        }
        return true;
    }

private:
    void space()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    bool fail(const char* why)
    {
        if (why_.empty())
            why_ = why;
        return false;
    }
    bool literal(const char* word)
    {
        const std::string w(word);
        if (s_.compare(at_, w.size(), w) != 0)
            return fail("unexpected text");
        at_ += w.size();
        return true;
    }
    static void utf8(std::string& out, unsigned cp)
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
    bool hex4(unsigned& cp)
    {
        if (at_ + 4 > s_.size())
            return fail("a \\u escape cut short");
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[at_++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= static_cast<unsigned>(c - 'A' + 10);
            else
                return fail("a \\u escape that is not hexadecimal");
        }
        return true;
    }
    bool string(std::string& out)
    {
        ++at_; // the opening quote
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size())
                break;
            const char e = s_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(at_, 2, "\\u") == 0) {
                    at_ += 2;
                    unsigned low = 0;
                    if (!hex4(low))
                        return false;
                    cp = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                utf8(out, cp);
                break;
            }
            default:
                return fail("an unknown escape in a string");
            }
        }
        return fail("a string never closed");
    }
    bool number(double& out)
    {
        const size_t from = at_;
        if (at_ < s_.size() && s_[at_] == '-')
            ++at_;
        while (at_ < s_.size() && ((s_[at_] >= '0' && s_[at_] <= '9') || s_[at_] == '.' || s_[at_] == 'e' ||
                                   s_[at_] == 'E' || s_[at_] == '+' || s_[at_] == '-'))
            ++at_;
        const char* first = s_.data() + from + (s_[from] == '-' ? 1 : 0);
        const char* last = s_.data() + at_;
        const auto [ptr, ec] = std::from_chars(first, last, out);
        if (ec != std::errc() || ptr != last || first == last || *first == '.' || *first == '+')
            return fail("a number that is not written as JSON writes one");
        if (s_[from] == '-')
            out = -out;
        return std::isfinite(out) || fail("a number out of range");
    }
    bool value(JsonValue& v, int depth)
    {
        if (depth > kMaxJsonDepth)
            return fail("nesting deeper than " "200 levels");
        space();
        if (at_ >= s_.size())
            return fail("the text ends where a value should be");
        const char c = s_[at_];
        if (c == '{') {
            v.kind = JsonValue::Object;
            ++at_;
            space();
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return true;
            }
            while (true) {
                space();
                if (at_ >= s_.size() || s_[at_] != '"')
                    return fail("a member name was expected");
                std::string name;
                if (!string(name))
                    return false;
                space();
                if (at_ >= s_.size() || s_[at_] != ':')
                    return fail("a colon was expected");
                ++at_;
                JsonValue member;
                if (!value(member, depth + 1))
                    return false;
                v.members.push_back(JsonMember{std::move(name), std::move(member)});
                space();
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == '}') {
                    ++at_;
                    return true;
                }
                return fail("a comma or a closing brace was expected");
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Array;
            ++at_;
            space();
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return true;
            }
            while (true) {
                JsonValue item;
                if (!value(item, depth + 1))
                    return false;
                v.items.push_back(std::move(item));
                space();
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == ']') {
                    ++at_;
                    return true;
                }
                return fail("a comma or a closing bracket was expected");
            }
        }
        if (c == '"') {
            v.kind = JsonValue::String;
            return string(v.text);
        }
        if (c == 't') {
            v.kind = JsonValue::Bool;
            v.boolean = true;
            return literal("true");
        }
        if (c == 'f') {
            v.kind = JsonValue::Bool;
            return literal("false");
        }
        if (c == 'n')
            return literal("null");
        v.kind = JsonValue::Number;
        return number(v.number);
    }

    const std::string& s_;
    size_t at_ = 0;
    std::string why_;
};

} // namespace

const JsonValue* JsonValue::member(const std::string& name) const
{
    for (const auto& m : members)
        if (m.name == name)
            return &m.value;
    return nullptr;
}

bool ParseJson(const std::string& text, JsonValue& value, std::string& error)
{
    value = JsonValue{};
    return Parser(text).parse(value, error);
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
