/*
 * Parses JSON text in one pass into GeoJsonNode trees while keeping memory bounded per feature.
 * The items of a top-level array, or of the top object's "features" member, are each parsed,
 * handed to the caller's handler and dropped before the next one is read. A "coordinates" array is
 * not built as nodes. Its numbers go flat into a CoordinateNest on the owning ScannedValue, with
 * element counts per nesting level, and the tree keeps only a marker that ScannedValue::nest turns
 * back into that nest. Value and number limits are counted per feature. The first failure's reason
 * is reported with its 1-based byte position, unless the handler gave its own message.
 */
#include "core/regions/geojson_scanner.h"

#include <charconv>
#include <cmath>

namespace tintara {

namespace {

// A feature's values besides its coordinates (its properties, QuPath's measurements): a few
// hundred at most in any real file.
constexpr size_t kMaxFeatureValues = 100000;

// GeoJSON nests coordinates four deep at most (a MultiPolygon's); a little room is left so that
// the message for a deeper one names its meaning rather than a limit.
constexpr size_t kMaxNestLevels = 8;

// One Scanner reads one text once, holding the read position, the current feature number and the
// per-feature counters that every parsing method shares.
class Scanner {
public:
    Scanner(std::string_view text, size_t maxNumbers, const ScannedItemHandler& onItem)
        : s_(text), maxNumbers_(maxNumbers), onItem_(onItem)
    {
    }

    bool scan(ScannedValue& top, std::string& error, size_t& item)
    {
        // The counters start from zero for values outside any features array.
        numbers_ = 0;
        values_ = 0;
        space();
        bool ok = false;
        // A top-level array is read as a list of features. Its items are handed on and never
        // stored; top.value only records that it was an array.
        if (at_ < s_.size() && s_[at_] == '[') {
            top.value.kind = GeoJsonNode::Array;
            ok = items(0);
        } else {
            // top = true lets only the outermost object stream its "features" member.
            ok = value(top.value, 0, top, true);
        }
        if (ok) {
            space();
            // Trailing whitespace is allowed, but any other byte after the value fails.
            if (at_ != s_.size())
                ok = fail("text after the end of the JSON");
        }
        item = item_;
        if (!ok)
            error = handlerError_.empty() ? why_ + " at byte " + std::to_string(at_ + 1) : handlerError_;
        return ok;
    }

private:
    void space()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    bool fail(const std::string& why)
    {
        // Only the first reason is kept, so an outer level failing after an inner one does not
        // replace the more precise message.
        if (why_.empty())
            why_ = why;
        return false;
    }
    bool next(char c) const { return at_ < s_.size() && s_[at_] == c; }

    // The items of an array whose items are features: each is read, handed on and dropped.
    bool items(int depth)
    {
        // Skips the opening bracket; an empty features array hands nothing to the handler.
        ++at_;
        space();
        if (next(']')) {
            ++at_;
            return true;
        }
        while (true) {
            // item_ counts features from 1 and is reported on failure. It is set back to 0 when
            // the array closes, so 0 means the failure lay outside any feature.
            ++item_;
            // Restarting the counters makes both limits apply per feature, not per file.
            numbers_ = 0;
            values_ = 0;
            // Each feature gets a fresh ScannedValue for its tree and nests, which is destroyed at
            // the end of the iteration.
            ScannedValue item;
            if (!value(item.value, depth + 1, item, false))
                return false;
            // Returning false stops the whole scan. The handler may write its own reason into
            // handlerError_.
            if (!onItem_(item, item_, handlerError_)) {
                if (handlerError_.empty())
                    handlerError_ = "feature " + std::to_string(item_) + " was refused";
                return false;
            }
            space();
            if (next(',')) {
                ++at_;
                continue;
            }
            if (next(']')) {
                ++at_;
                item_ = 0;
                return true;
            }
            return fail("a comma or a closing bracket was expected");
        }
    }

    bool value(GeoJsonNode& v, int depth, ScannedValue& owner, bool top)
    {
        // Bounds recursion, since every array or object level calls value again one level deeper.
        if (depth > kMaxJsonDepth)
            return fail("nesting deeper than 200 levels");
        // A value of the tree takes some hundred bytes, whatever its text takes.
        if (++values_ > kMaxFeatureValues)
            return fail("more than " + std::to_string(kMaxFeatureValues) + " values besides its coordinates");
        space();
        if (at_ >= s_.size())
            return fail("the text ends where a value should be");
        const char c = s_[at_];
        if (c == '{')
            return object(v, depth, owner, top);
        if (c == '[') {
            v.kind = GeoJsonNode::Array;
            ++at_;
            space();
            if (next(']')) {
                ++at_;
                return true;
            }
            while (true) {
                GeoJsonNode item;
                if (!value(item, depth + 1, owner, false))
                    return false;
                v.items.push_back(std::move(item));
                space();
                if (next(',')) {
                    ++at_;
                    continue;
                }
                if (next(']')) {
                    ++at_;
                    return true;
                }
                return fail("a comma or a closing bracket was expected");
            }
        }
        if (c == '"') {
            v.kind = GeoJsonNode::String;
            return string(v.text);
        }
        if (c == 't') {
            v.kind = GeoJsonNode::Bool;
            v.boolean = true;
            return literal("true");
        }
        if (c == 'f') {
            v.kind = GeoJsonNode::Bool;
            return literal("false");
        }
        // The null literal sets no kind, so the node keeps the kind it was constructed with.
        if (c == 'n')
            return literal("null");
        // Anything else must start a number; number() refuses text that does not.
        v.kind = GeoJsonNode::Number;
        return number(v.number);
    }

    bool object(GeoJsonNode& v, int depth, ScannedValue& owner, bool top)
    {
        v.kind = GeoJsonNode::Object;
        ++at_;
        space();
        if (next('}')) {
            ++at_;
            return true;
        }
        while (true) {
            space();
            if (!next('"'))
                return fail("a member name was expected");
            std::string name;
            if (!string(name))
                return false;
            space();
            if (!next(':'))
                return fail("a colon was expected");
            ++at_;
            space();
            GeoJsonNode member;
            // Only the top object's "features" is streamed. It stays in the tree as an array with
            // no items.
            if (top && name == "features" && next('[')) {
                member.kind = GeoJsonNode::Array;
                if (!items(depth))
                    return false;
            } else if (name == "coordinates" && next('[')) {
                // Held aside: a marker in the tree, the numbers in the owner's nests.
                member.kind = GeoJsonNode::Null;
                member.boolean = true;
                // The marker's number is this nest's index in owner.nests, which
                // ScannedValue::nest reads back.
                member.number = static_cast<double>(owner.nests.size());
                owner.nests.emplace_back();
                if (!nest(owner.nests.back(), 0))
                    return false;
            } else if (!value(member, depth + 1, owner, false)) {
                return false;
            }
            // Duplicate member names are all kept, and member() finds the first.
            v.members.push_back(GeoJsonMember{std::move(name), std::move(member)});
            space();
            if (next(',')) {
                ++at_;
                continue;
            }
            if (next('}')) {
                ++at_;
                return true;
            }
            return fail("a comma or a closing brace was expected");
        }
    }

    // Example: [[[0,0],[1,0],[1,1],[0,0]]] gives counts [1], [4], [2,2,2,2], eight numbers and
    // depth 3.
    bool nest(CoordinateNest& n, size_t level)
    {
        if (level >= kMaxNestLevels)
            return fail("coordinates nested deeper than GeoJSON nests them");
        ++at_; // the opening bracket
        if (n.counts.size() <= level)
            n.counts.emplace_back();
        // counts[level] holds one entry per array opened at this level, giving how many elements
        // that array has. index is this array's entry.
        const size_t index = n.counts[level].size();
        n.counts[level].push_back(0);
        space();
        if (next(']')) {
            ++at_;
            return true;
        }
        while (true) {
            space();
            if (at_ >= s_.size())
                return fail("the text ends where a value should be");
            if (next('[')) {
                // Arrays hold arrays down to the points, which hold numbers only.
                if (n.depth != 0 && level + 2 > static_cast<size_t>(n.depth))
                    return fail("coordinates nested unevenly");
                if (!nest(n, level + 1))
                    return false;
            } else {
                if (n.depth == 0) {
                    // An array already opened deeper, as in [[],3], means a number cannot stand at
                    // this shallower level.
                    if (n.counts.size() > level + 1)
                        return fail("coordinates nested unevenly");
                    // The first number read fixes the depth for the whole nest.
                    n.depth = static_cast<int>(level + 1);
                } else if (static_cast<size_t>(n.depth) != level + 1) {
                    return fail("coordinates nested unevenly");
                }
                double x = 0;
                if (!number(x))
                    return false;
                // numbers_ counts across every nest of the feature and is checked against
                // maxNumbers_.
                if (++numbers_ > maxNumbers_)
                    return fail("coordinates of more than " + std::to_string(maxNumbers_) + " numbers");
                n.numbers.push_back(x);
            }
            ++n.counts[level][index];
            space();
            if (next(',')) {
                ++at_;
                continue;
            }
            if (next(']')) {
                ++at_;
                return true;
            }
            return fail("a comma or a closing bracket was expected");
        }
    }

    bool literal(std::string_view word)
    {
        // substr stops at the end of the text, so a cut-off word such as "tru" fails too.
        if (s_.substr(at_, word.size()) != word)
            return fail("unexpected text");
        at_ += word.size();
        return true;
    }

    // RFC 8259: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool number(double& out)
    {
        const size_t from = at_;
        const auto digit = [&] { return at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9'; };
        const auto digits = [&] {
            const size_t start = at_;
            while (digit())
                ++at_;
            return at_ > start;
        };
        if (next('-'))
            ++at_;
        // Gives a clearer message for words like "-Infinity" than the generic one.
        if (next('N') || next('I'))
            return fail("NaN or Infinity, which JSON has no number for");
        if (next('0')) {
            ++at_;
            // "0" may not be followed by a digit, so "01" is refused.
            if (digit())
                return fail("a number with a leading zero");
        } else if (!digits()) {
            return fail("unexpected text");
        }
        if (next('.')) {
            ++at_;
            if (!digits())
                return fail("a number that is not written as JSON writes one");
        }
        if (next('e') || next('E')) {
            ++at_;
            if (next('+') || next('-'))
                ++at_;
            if (!digits())
                return fail("a number that is not written as JSON writes one");
        }
        const char* first = s_.data() + from;
        const char* last = s_.data() + at_;
        // from_chars ignores the global locale, so "." is always the decimal point.
        const auto [ptr, ec] = std::from_chars(first, last, out);
        if (ec == std::errc::result_out_of_range || !std::isfinite(out)) {
            // A number too small to hold is as near zero as matters; a large one is refused.
            bool tiny = false;
            // The exponent's sign decides: "1e-400" reads as 0, while "1e400" is refused.
            for (const char* p = first; p < last; ++p)
                if (*p == 'e' || *p == 'E') {
                    tiny = p + 1 < last && p[1] == '-';
                    break;
                }
            if (!tiny) {
                // Moving back to from makes the message name the number's first byte.
                at_ = from;
                return fail("a number out of range");
            }
            out = 0;
            return true;
        }
        // The text has already passed the grammar check, so this catches whatever from_chars still
        // rejects or leaves unread.
        if (ec != std::errc() || ptr != last) {
            at_ = from;
            return fail("a number that is not written as JSON writes one");
        }
        return true;
    }

    bool hex4(unsigned& cp)
    {
        if (at_ + 4 > s_.size())
            return fail("a \\u escape cut short");
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            // Exactly four characters are consumed, and each hex digit shifts cp four bits left.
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
            // Bytes 0x80 and above are copied unchanged. Only unescaped characters below 0x20 are
            // refused.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and reports "a string never closed".
            if (at_ >= s_.size())
                break;
            switch (s_[at_++]) {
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
                if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(at_, 2) == "\\u") {
                    at_ += 2;
                    unsigned low = 0;
                    if (!hex4(low))
                        return false;
                    // When the second escape is not a low surrogate, the result is U+FFFD and that
                    // escape is still consumed.
                    cp = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    // A lone high or low surrogate becomes U+FFFD.
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                return fail("an unknown escape in a string");
            }
        }
        return fail("a string never closed");
    }

    std::string_view s_;
    size_t maxNumbers_;
    // Held by reference, so the handler must outlive the Scanner; ScanGeoJson's temporary scanner
    // does.
    const ScannedItemHandler& onItem_;
    // 0-based read position, shared by all parsing methods.
    size_t at_ = 0;
    // Number of the feature being read, or 0 outside a features array.
    size_t item_ = 0;
    size_t numbers_ = 0;
    size_t values_ = 0;
    // First failure reason, filled only by fail().
    std::string why_;
    std::string handlerError_;
};

} // namespace

const GeoJsonNode* GeoJsonNode::member(const std::string& name) const
{
    // Linear search returning the first member of that name, or nullptr when there is none.
    for (const GeoJsonMember& m : members)
        if (m.name == name)
            return &m.value;
    return nullptr;
}

const CoordinateNest* ScannedValue::nest(const GeoJsonNode& coordinates) const
{
    // Only the marker combination that object() writes, a Null kind with boolean true, names a
    // nest.
    if (coordinates.kind != GeoJsonNode::Null || !coordinates.boolean)
        return nullptr;
    const size_t k = static_cast<size_t>(coordinates.number);
    // An index beyond nests gives nullptr rather than a reference to something else.
    return k < nests.size() ? &nests[k] : nullptr;
}

bool ScanGeoJson(std::string_view text, size_t maxNumbers, const ScannedItemHandler& onItem, ScannedValue& top,
                 std::string& error, size_t& item)
{
    // top is reset so that nests and members from an earlier scan do not remain.
    top = ScannedValue{};
    return Scanner(text, maxNumbers, onItem).scan(top, error, item);
}

} // namespace tintara
