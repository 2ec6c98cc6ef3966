/*
 * Turns a JsonValue tree into indented JSON text. jsonBytes starts a recursive walk in writeValue,
 * which appends to one shared string; objects and records go through writeMembers, which calls
 * back into writeValue one level deeper for each member. Number literals and floats are checked
 * before they are appended. The first failure travels back up through the recursion, so the caller
 * of jsonBytes gets either the whole text or an error.
 */
#include <charconv>
#include <cmath>

#include "base/text.h"
#include "core/json/json.h"

namespace qm {

namespace {

// Walks the JSON number grammar from left to right with i as the cursor, and accepts only if the
// cursor finishes at the end of the text. "-0.5e+3" passes; "", "-", "+1", ".5" and "1." are
// refused.
bool validNumberLiteral(std::string_view s) {
    size_t i = 0;
    const auto digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    if (i < s.size() && s[i] == '-') ++i;
    // A leading zero stands alone: for "012" the cursor stops after the 0, and the length test at
    // the end refuses the rest.
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (digit(i)) {
        while (digit(i)) ++i;
    } else {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == s.size();
}

// Shortest text that reads back to the same double: plain decimal between
// 1e-6 and 1e21, exponent form outside, exponent without leading zeros.
Result<std::string> formatFloat(double v) {
    if (!std::isfinite(v)) return errorf("json: unsupported value: %s", std::isnan(v) ? "NaN" : "Inf");
    // Large enough for both forms, which is why res.ec is not looked at: plain text has at most 21
    // digits before the point, and the exponent form needs at most 24 characters.
    char buf[64];
    const double mag = std::fabs(v);
    // Zero is named separately because its magnitude is below 1e-6 and would otherwise take the
    // exponent form.
    const bool plain = mag == 0 || (mag >= 1e-6 && mag < 1e21);
    auto res = std::to_chars(buf, buf + sizeof buf, v, plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string s(buf, res.ptr);
    if (!plain) {
        // "1e-07" -> "1e-7"
        const size_t e = s.find('e');
        // e + 2 steps over the 'e' and the sign, which to_chars always writes. The loop leaves at
        // least one digit standing.
        if (e != std::string::npos && e + 2 < s.size()) {
            size_t digits = e + 2;
            while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
        }
    }
    return s;
}

// ASCII goes byte by byte, anything else by whole decoded character. The loop ends only if
// decodeUtf8 reports a length of at least 1, for invalid input too.
void writeString(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            switch (b) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                // Legal in a JSON string as they are, but escaped so that the text cannot open a
                // tag or an entity inside HTML. '<' is 0x3c, so its two halves give the digits 3
                // and c.
                case '<': case '>': case '&':
                    out.append("\\u00").push_back(kHex[b >> 4]);
                    out.push_back(kHex[b & 15]);
                    break;
                default:
                    // Control characters without a short escape; JSON does not allow them raw.
                    // 0x1f ends in the digits 1f.
                    if (b < 0x20) {
                        out.append("\\u00").push_back(kHex[b >> 4]);
                        out.push_back(kHex[b & 15]);
                    } else {
                        out.push_back(static_cast<char>(b));
                    }
            }
            ++i;
            continue;
        }
        const DecodedChar d = decodeUtf8(s, i);
        if (!d.valid) {
            // Invalid bytes become the replacement character instead of an error, so such a string
            // does not read back as it was.
            out.append("\\ufffd");
        } else if (d.cp == 0x2028) {
            // This and the next separator are valid in JSON, but older JavaScript treats them as
            // line ends inside a string literal.
            out.append("\\u2028");
        } else if (d.cp == 0x2029) {
            out.append("\\u2029");
        } else {
            out.append(s.substr(i, d.length));
        }
        i += d.length;
    }
    out.push_back('"');
}

void indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 2, ' '); }

// Declared ahead because writeMembers and writeValue call each other.
Error writeValue(std::string& out, const JsonValue& v, int level);

template <class Members>
Error writeMembers(std::string& out, const Members& members, int level) {
    if (members.empty()) {
        out.append("{}");
        return Error();
    }
    out.append("{\n");
    size_t n = 0;
    for (const auto& [key, value] : members) {
        indent(out, level + 1);
        writeString(out, key);
        out.append(": ");
        if (Error e = writeValue(out, value, level + 1)) return e;
        // n counts the members written so far, so the last one gets no comma: of three members,
        // the first two do.
        if (++n < members.size()) out.push_back(',');
        out.push_back('\n');
    }
    indent(out, level);
    out.push_back('}');
    return Error();
}

// level is the depth of the line the value starts on. The caller has already indented that line,
// so only inner lines and the closing bracket are indented here.
Error writeValue(std::string& out, const JsonValue& v, int level) {
    switch (v.kind()) {
        case JsonValue::Kind::Null: out.append("null"); return Error();
        case JsonValue::Kind::Bool: out.append(v.asBool() ? "true" : "false"); return Error();
        case JsonValue::Kind::Number: {
            // The literal is copied as stored, which keeps digits that a double would lose; the
            // check keeps text that is not a number out of the output.
            const std::string& lit = v.asNumber().literal;
            if (!validNumberLiteral(lit)) return errorf("json: invalid number literal %s", lit);
            out.append(lit);
            return Error();
        }
        case JsonValue::Kind::String: writeString(out, v.asString()); return Error();
        case JsonValue::Kind::Int: out.append(std::to_string(v.asInt())); return Error();
        case JsonValue::Kind::Float: {
            auto f = formatFloat(v.asFloat());
            if (!f.ok()) return f.error();
            out.append(f.value());
            return Error();
        }
        case JsonValue::Kind::Object: return writeMembers(out, v.asObject(), level);
        case JsonValue::Kind::Record: return writeMembers(out, v.asRecord(), level);
        case JsonValue::Kind::Array: {
            const JsonArray& a = v.asArray();
            if (a.empty()) {
                out.append("[]");
                return Error();
            }
            out.append("[\n");
            for (size_t i = 0; i < a.size(); ++i) {
                indent(out, level + 1);
                if (Error e = writeValue(out, a[i], level + 1)) return e;
                if (i + 1 < a.size()) out.push_back(',');
                out.push_back('\n');
            }
            indent(out, level);
            out.push_back(']');
            return Error();
        }
    }
    return Error::make("json: unknown value kind");
}

}  // namespace

Result<std::string> jsonBytes(const JsonValue& value) {
    std::string out;
    // On failure the partly written text is dropped together with out.
    if (Error e = writeValue(out, value, 0)) return e;
    out.push_back('\n');
    return out;
}

}  // namespace qm
