/*
 * Turns JSON text into JsonValue trees, in a relaxed and a strict form. The relaxed route first
 * runs stripJSONC, which removes what standard JSON does not allow, and then hands the result to
 * Decoder; the strict route gives Decoder the input untouched and also checks what follows the
 * value. Decoder's methods call each other recursively and share one cursor, pos_: each reads from
 * the first byte of its token and leaves the cursor just past it. On an error the cursor stays
 * where the message should point, and the whole reading ends.
 */
#include "core/json/json.h"

#include "base/text.h"
#include "core/files/paths.h"

namespace qm {

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!isObject()) return nullptr;
    const JsonObject& o = asObject();
    // The map's transparent comparison lets a string_view be looked up without building a string.
    // The pointer returned leads into the map, so it lasts only as long as that member does.
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// A number read from a document compares by its spelling, so 1 and 1.0 have different texts.
std::optional<std::string> textForm(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::String: return value.asString();
        case JsonValue::Kind::Number: return value.asNumber().literal;
        case JsonValue::Kind::Bool: return std::string(value.asBool() ? "true" : "false");
        case JsonValue::Kind::Int: return std::to_string(value.asInt());
        // Float and Record values end up here as well.
        default: return std::nullopt;
    }
}

namespace {

// The index just past the string literal whose opening quote is at open, or
// npos when the text ends inside it. A backslash always takes the character
// after it along, a quote too: a quote ends the literal when an even number
// of backslashes stands right before it.
size_t pastString(std::string_view text, size_t open) {
    for (size_t from = open + 1;;) {
        const size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) return quote;
        // Counting stops at the opening quote. In "a\"b" the quote at index 3 has one backslash
        // before it and is passed over; the one at index 5 has none, so the result is 6.
        size_t slashes = 0;
        while (quote - slashes > open + 1 && text[quote - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) return quote + 1;
        from = quote + 1;
    }
}

bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Both passes copy the text between the places they change in whole runs:
// a configuration file is mostly such runs, and copied byte by byte it
// costs more than the rest of its reading.
Result<std::string> stripJSONC(std::string_view input) {
    if (input.size() > 2 && input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);

    std::string pass1;
    pass1.reserve(input.size());
    size_t run = 0;  // the first byte not yet copied
    for (size_t i = 0; i < input.size();) {
        const char c = input[i];
        if (c == '"') {
            // Skipping strings whole keeps comment marks inside them, as in "a//b", from being
            // taken for comments. The string stays in the current run and is copied with it.
            i = pastString(input, i);
            if (i == std::string_view::npos) return Error::make("unterminated JSON string");
        } else if (c == '/' && i + 1 < input.size() && (input[i + 1] == '/' || input[i + 1] == '*')) {
            pass1.append(input, run, i - run);
            if (input[i + 1] == '/') {
                // Stops before the line end, so the line break itself is kept.
                i += 2;
                while (i < input.size() && input[i] != '\r' && input[i] != '\n') ++i;
            } else {
                const size_t end = input.find("*/", i + 2);
                if (end == std::string_view::npos) return Error::make("unterminated JSON comment");
                i = end + 2;
            }
            run = i;
        } else {
            ++i;
        }
    }
    pass1.append(input, run);

    // A comma before a closing bracket goes; every string is whole by now.
    std::string out;
    out.reserve(pass1.size());
    run = 0;
    for (size_t i = 0; i < pass1.size();) {
        const char c = pass1[i];
        if (c == '"') {
            i = pastString(pass1, i);
            continue;
        }
        if (c == ',') {
            size_t j = i + 1;
            while (j < pass1.size() && isJSONSpace(pass1[j])) ++j;
            // Only the comma is dropped, and only the last one before the bracket: [1,,] becomes
            // [1,], which Decoder then refuses.
            if (j < pass1.size() && (pass1[j] == '}' || pass1[j] == ']')) {
                out.append(pass1, run, i - run);
                run = i + 1;
            }
        }
        ++i;
    }
    out.append(pass1, run);
    return out;
}

namespace {

// A recursive-descent reader of one RFC 8259 value, bounded in depth.
class Decoder {
public:
    // Keeps a view, not a copy: the text must outlive the decoder.
    explicit Decoder(std::string_view in) : in_(in) {}

    // Only white space may follow the value.
    Error atEnd() {
        skipSpace();
        if (pos_ < in_.size()) return unexpected("after top-level value");
        return Error();
    }

    // Reads one value of whichever kind its first byte announces. depth is the number of
    // containers already open around it, and out is assigned only when the value was read
    // completely.
    Error value(JsonValue& out, int depth) {
        skipSpace();
        if (pos_ >= in_.size()) return endError();
        const char c = in_[pos_];
        switch (c) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (Error e = string(s)) return e;
                out = JsonValue(std::move(s));
                return Error();
            }
            case 't': return literal("true", JsonValue(true), out);
            case 'f': return literal("false", JsonValue(false), out);
            case 'n': return literal("null", JsonValue(), out);
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return number(out);
                return unexpected("looking for beginning of value");
        }
    }

private:
    void skipSpace() {
        while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\r' || in_[pos_] == '\n')) {
            ++pos_;
        }
    }

    Error endError() const { return Error::make("unexpected end of JSON input"); }

    // Reports the byte at pos_, so callers must leave the cursor on the offending one. Bytes
    // outside printable ASCII are shown in hexadecimal. After stripJSONC the offset counts in the
    // stripped text, not in the file.
    Error unexpected(const char* context) const {
        if (pos_ >= in_.size()) return endError();
        const auto b = static_cast<unsigned char>(in_[pos_]);
        std::string shown = (b >= 0x20 && b < 0x7F) ? std::string("'") + in_[pos_] + "'" : formatf("0x%x", unsigned(b));
        return errorf("invalid character %s %s at offset %d", shown, context, static_cast<long long>(pos_));
    }

    // After a member or element: a comma means another follows, the closing
    // bracket ends the container.
    Error commaOrClose(char close, const char* context, bool& closed) {
        // After a comma closed is false, so the caller's loop must find another member or element;
        // this is why a trailing comma is an error here.
        skipSpace();
        if (pos_ >= in_.size()) return endError();
        if (in_[pos_] != ',' && in_[pos_] != close) return unexpected(context);
        closed = in_[pos_] == close;
        ++pos_;
        return Error();
    }

    // Each level costs several nested calls, so the bound keeps deeply nested input from
    // exhausting the stack. The outermost container has depth 1, so 512 levels pass and the 513th
    // is refused.
    Error tooDeep(int depth) const {
        if (depth > kMaxJsonDepth) return errorf("JSON nesting deeper than %d levels", kMaxJsonDepth);
        return Error();
    }

    // Consumes the close of a container that holds nothing.
    bool closesEmpty(char close) {
        // Called only right behind the opening bracket. Anywhere later it would let a comma be
        // followed by the close.
        skipSpace();
        if (pos_ >= in_.size() || in_[pos_] != close) return false;
        ++pos_;
        return true;
    }

    // Expects the cursor on the opening brace, as value leaves it.
    Error object(JsonValue& out, int depth) {
        if (Error e = tooDeep(depth)) return e;
        ++pos_;  // {
        JsonObject members;
        for (bool closed = closesEmpty('}'); !closed;) {
            skipSpace();
            if (pos_ >= in_.size()) return endError();
            if (in_[pos_] != '"') return unexpected("looking for beginning of object key string");
            std::string key;
            if (Error e = string(key)) return e;
            skipSpace();
            if (pos_ >= in_.size()) return endError();
            if (in_[pos_] != ':') return unexpected("after object key");
            ++pos_;
            JsonValue member;
            // Passes its own depth on; value adds one only if the member is itself a container.
            if (Error e = value(member, depth)) return e;
            // When a key is repeated the last value wins: {"a":1,"a":2} keeps 2.
            members.insert_or_assign(std::move(key), std::move(member));
            if (Error e = commaOrClose('}', "after object key:value pair", closed)) return e;
        }
        out = JsonValue(std::move(members));
        return Error();
    }

    Error array(JsonValue& out, int depth) {
        if (Error e = tooDeep(depth)) return e;
        ++pos_;  // [
        JsonArray elements;
        for (bool closed = closesEmpty(']'); !closed;) {
            JsonValue element;
            if (Error e = value(element, depth)) return e;
            elements.push_back(std::move(element));
            if (Error e = commaOrClose(']', "after array element", closed)) return e;
        }
        out = JsonValue(std::move(elements));
        return Error();
    }

    // Moves the cursor to the first byte that differs before reporting, so for trux the message
    // names x. What follows a complete word is left to the caller: in [truex] commaOrClose refuses
    // the x.
    Error literal(std::string_view word, JsonValue v, JsonValue& out) {
        for (size_t k = 0; k < word.size(); ++k) {
            if (pos_ + k >= in_.size()) {
                pos_ += k;
                return endError();
            }
            if (in_[pos_ + k] != word[k]) {
                pos_ += k;
                return unexpected(k == 0 ? "looking for beginning of value" : "in literal");
            }
        }
        pos_ += word.size();
        out = std::move(v);
        return Error();
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the form only and converts nothing, so no size or precision limit applies to the
    // number.
    Error number(JsonValue& out) {
        const size_t start = pos_;
        if (in_[pos_] == '-') ++pos_;
        if (pos_ >= in_.size()) return endError();
        // A leading zero stands alone: in [012] the number read is 0, and commaOrClose then
        // refuses the 1.
        if (in_[pos_] == '0') {
            ++pos_;
        } else if (digit(in_[pos_])) {
            while (pos_ < in_.size() && digit(in_[pos_])) ++pos_;
        } else {
            return unexpected("in numeric literal");
        }
        // A decimal point needs a digit on both sides, so neither .5 nor 5. is accepted.
        if (pos_ < in_.size() && in_[pos_] == '.') {
            ++pos_;
            if (pos_ >= in_.size()) return endError();
            if (!digit(in_[pos_])) return unexpected("after decimal point in numeric literal");
            while (pos_ < in_.size() && digit(in_[pos_])) ++pos_;
        }
        if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
            ++pos_;
            // The sign is optional, but at least one digit must follow it.
            if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
            if (pos_ >= in_.size()) return endError();
            if (!digit(in_[pos_])) return unexpected("in exponent of numeric literal");
            while (pos_ < in_.size() && digit(in_[pos_])) ++pos_;
        }
        out = JsonValue(JsonNumber{std::string(in_.substr(start, pos_ - start))});
        return Error();
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads the four hex digits after "\u" at pos_; -1 when malformed.
    int hex4() {
        // The cursor moves only when all four digits are good, so an error points at the start of
        // the group.
        if (pos_ + 4 > in_.size()) return -1;
        int v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int h = hexValue(in_[pos_ + k]);
            if (h < 0) return -1;
            // For 00e9 v goes 0, 0, 14 and then 14 * 16 + 9 = 233.
            v = v * 16 + h;
        }
        pos_ += 4;
        return v;
    }

    // Expects the cursor on the opening quote and appends the decoded text to out. It returns only
    // at the closing quote or on an error.
    Error string(std::string& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (pos_ >= in_.size()) return endError();
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and
            // fall under the control-character test below.
            const auto c = static_cast<unsigned char>(in_[pos_]);
            if (c == '"') {
                ++pos_;
                return Error();
            }
            if (c < 0x20) return unexpected("in string literal");
            if (c == '\\') {
                if (Error e = escape(out)) return e;
                continue;
            }
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            // Invalid UTF-8 does not fail the document: a replacement character takes its place.
            // The loop moves on by d.length in both cases, so it depends on that never being zero.
            const DecodedChar d = decodeUtf8(in_, pos_);
            if (d.valid) {
                out.append(in_.substr(pos_, d.length));
            } else {
                appendUtf8(out, kReplacementChar);
            }
            pos_ += d.length;
        }
    }

    Error escape(std::string& out) {
        ++pos_;  // backslash
        if (pos_ >= in_.size()) return endError();
        const char e = in_[pos_++];
        switch (e) {
            case '"': out.push_back('"'); return Error();
            case '\\': out.push_back('\\'); return Error();
            case '/': out.push_back('/'); return Error();
            case 'b': out.push_back('\b'); return Error();
            case 'f': out.push_back('\f'); return Error();
            case 'n': out.push_back('\n'); return Error();
            case 'r': out.push_back('\r'); return Error();
            case 't': out.push_back('\t'); return Error();
            case 'u': break;
            default:
                // The letter was already consumed; stepping back makes the message name it.
                --pos_;
                return unexpected("in string escape code");
        }
        const int unit = hex4();
        if (unit < 0) return unexpected("in \\u hexadecimal character escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate counts only with a low one right behind it.
            if (pos_ + 6 <= in_.size() && in_[pos_] == '\\' && in_[pos_ + 1] == 'u') {
                const size_t save = pos_;
                pos_ += 2;
                const int low = hex4();
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    return Error();
                }
                pos_ = save;
            }
            appendUtf8(out, kReplacementChar);
            return Error();
        }
        // A low surrogate reached here has no high one before it and cannot be encoded alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacementChar);
            return Error();
        }
        appendUtf8(out, static_cast<char32_t>(unit));
        return Error();
    }

    std::string_view in_;
    size_t pos_ = 0;
};

}  // namespace

namespace {

// Three outcomes stay apart: an error, a success holding nothing for a top-level null, and a
// success holding an object, which may be empty.
Result<JsonDocument> decodeDocument(std::string_view input, bool strict) {
    Decoder decoder(input);
    JsonValue top;
    if (Error e = decoder.value(top, 0)) return e;
    // In the relaxed form text behind the first complete value is not looked at.
    if (strict) {
        if (Error e = decoder.atEnd()) return e;
    }
    if (top.isNull()) return std::nullopt;
    if (!top.isObject()) return Error::make("JSON top-level value is not an object");
    return JsonDocument(std::move(top));
}

}  // namespace

Result<JsonDocument> parseJSONBytes(std::string_view input) {
    auto stripped = stripJSONC(input);
    if (!stripped.ok()) return stripped.error();
    // The stripped text is a local that lives until the decoding is done; the values in the result
    // own their strings, so nothing refers back to it.
    return decodeDocument(stripped.value(), false);
}

// Without the stripping pass, comments and a byte-order mark reach Decoder and fail there as
// unexpected characters.
Result<JsonDocument> parseJSONStrict(std::string_view input) { return decodeDocument(input, true); }

Result<JsonDocument> parseJSONFile(std::string_view path, uint64_t limit) {
    auto bytes = readWholeFile(path, limit);
    if (!bytes.ok()) return bytes.error();
    return parseJSONBytes(bytes.value());
}

}  // namespace qm
