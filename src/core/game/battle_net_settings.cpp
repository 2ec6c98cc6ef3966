/*
 * Reads and replaces one string nested in a JSON settings text without writing the whole document
 * anew. parseJSONBytes decides what the text means, while Scanner only finds offsets, so that new
 * text can be spliced between unchanged pieces. battleNetConfigWith parses first, descends
 * kArgumentsPath one object at a time and splices at the deepest level it reaches. The result is
 * parsed again and compared with the first document as withValue changes it in memory, so a wrong
 * splice ends in an error.
 */
#include "core/game/battle_net_settings.h"

#include <array>
#include <vector>

#include "core/game/launcher_settings_limit.h"
#include "core/json/json.h"
#include "core/text/text_scan.h"

namespace qm {

namespace {

// Outermost key first: the last names the string itself, the ones before it name objects.
constexpr std::array<std::string_view, 3> kArgumentsPath = {"Games", "osi", "AdditionalLaunchArguments"};

// A member of an object as it lies in the text.
struct Member {
    // The raw text between the quotes, with escapes left undecoded.
    std::string Key;
    // Offsets into the whole text: KeyBegin is the key's opening quote, ValueEnd is one past the
    // value's last character.
    size_t KeyBegin = 0, ValueBegin = 0, ValueEnd = 0;
};
struct ObjectSpan {
    size_t Open = 0, Close = 0;  // the braces
    std::vector<Member> Members;
};

// Where the values lie in the text; the reader decides what they mean.
class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    size_t skipBlanks(size_t i) const { return skipBlanksAndComments(t_, i, true); }

    // The end of the string whose quote is at i, and its text.
    Result<size_t> string(size_t i, std::string* text) const {
        for (size_t j = i + 1; j < t_.size(); ++j) {
            // The character behind a backslash is skipped with it, so the inner quote of "a\"b"
            // does not end the string.
            if (t_[j] == '\\') {
                ++j;
                continue;
            }
            if (t_[j] == '"') {
                if (text != nullptr) *text = std::string(t_.substr(i + 1, j - i - 1));
                return j + 1;
            }
        }
        return Error::make("settings text ends inside a string");
    }

    // The end of the value that starts at i.
    Result<size_t> value(size_t i, int depth) const {
        // Nested objects and arrays recurse, so this bounds the use of the stack.
        if (depth > kMaxJsonDepth) return Error::make("settings text is nested too deeply");
        if (i >= t_.size()) return Error::make("settings text ends before a value");
        if (t_[i] == '"') return string(i, nullptr);
        if (t_[i] == '{' || t_[i] == '[') {
            const char close = t_[i] == '{' ? '}' : ']';
            size_t j = skipBlanks(i + 1);
            while (j < t_.size() && t_[j] != close) {
                // Commas and colons are skipped alike, so a nested object's keys and values are
                // scanned one after another as plain values. Punctuation is left to
                // parseJSONBytes, which battleNetConfigWith runs first.
                if (t_[j] == ',' || t_[j] == ':') {
                    j = skipBlanks(j + 1);
                    continue;
                }
                auto end = value(j, depth + 1);
                if (!end.ok()) return end;
                j = skipBlanks(end.value());
            }
            if (j >= t_.size()) return Error::make("settings text ends inside an object or array");
            return j + 1;
        }
        const size_t j = bareTokenEnd(t_, i, " \t\r\n,:]}/");
        // A stray closer, such as ] inside an object, gives an empty token; without this error the
        // loop above would stay on it forever.
        if (j == i) return Error::make("settings text holds an unexpected character");
        return j;
    }

    // open must be the offset of a brace. Only this object's own members are listed; value passes
    // over what they contain.
    Result<ObjectSpan> object(size_t open) const {
        ObjectSpan span;
        span.Open = open;
        size_t i = skipBlanks(open + 1);
        while (i < t_.size() && t_[i] != '}') {
            if (t_[i] == ',') {
                i = skipBlanks(i + 1);
                continue;
            }
            if (t_[i] != '"') return Error::make("settings text holds a key that is not a string");
            Member m;
            m.KeyBegin = i;
            auto keyEnd = string(i, &m.Key);
            if (!keyEnd.ok()) return keyEnd.error();
            i = skipBlanks(keyEnd.value());
            if (i >= t_.size() || t_[i] != ':') return Error::make("settings text lacks a colon after a key");
            m.ValueBegin = skipBlanks(i + 1);
            auto valueEnd = value(m.ValueBegin, 1);
            if (!valueEnd.ok()) return valueEnd.error();
            m.ValueEnd = valueEnd.value();
            span.Members.push_back(std::move(m));
            // Moving m took its Key, but the offsets are plain numbers and still hold.
            i = skipBlanks(m.ValueEnd);
        }
        if (i >= t_.size()) return Error::make("settings text ends inside an object");
        span.Close = i;
        return span;
    }

    char at(size_t i) const { return i < t_.size() ? t_[i] : '\0'; }

private:
    std::string_view t_;
};

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The members from level on, as text: "osi": {"AdditionalLaunchArguments": "..."}.
std::string membersFrom(size_t level, std::string_view arguments) {
    // Built from the inside out: level 2 wraps nothing, level 1 wraps the string once, as in the
    // example above, and level 0 puts the osi object around that.
    std::string inner = jsonString(arguments);
    for (size_t l = kArgumentsPath.size() - 1; l > level; --l) inner = "{" + jsonString(kArgumentsPath[l]) + ": " + inner + "}";
    return jsonString(kArgumentsPath[level]) + ": " + inner;
}

// The document as the reader sees it, with the value set.
JsonValue withValue(JsonValue doc, std::string_view arguments) {
    // doc must be an object at the top; a level below it that is missing or no object becomes an
    // empty one.
    JsonValue* at = &doc;
    for (size_t l = 0; l + 1 < kArgumentsPath.size(); ++l) {
        JsonValue& next = at->asObject()[std::string(kArgumentsPath[l])];
        if (!next.isObject()) next = JsonObject{};
        at = &next;
    }
    at->asObject()[std::string(kArgumentsPath.back())] = std::string(arguments);
    return doc;
}

}  // namespace

// An empty string in the file is returned as a value, distinct from nothing.
std::optional<std::string> battleNetArguments(std::string_view configText) {
    if (configText.size() > kLauncherSettingsLimit) return std::nullopt;
    auto doc = parseJSONBytes(configText);
    if (!doc.ok() || !doc.value()) return std::nullopt;
    const JsonValue* at = &*doc.value();
    for (std::string_view key : kArgumentsPath) {
        at = at->find(key);
        if (at == nullptr) return std::nullopt;
    }
    if (!at->isString()) return std::nullopt;
    return at->asString();
}

Result<std::string> battleNetConfigWith(std::string_view configText, std::string_view arguments) {
    auto before = parseJSONBytes(configText);
    if (!before.ok()) return before.error();
    if (!before.value()) return Error::make("settings file holds no object");
    const Scanner scan(configText);
    // A UTF-8 byte order mark is stepped over here but kept in the result, which copies the text
    // from offset 0.
    size_t open = configText.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    open = scan.skipBlanks(open);
    if (scan.at(open) != '{') return Error::make("settings file holds no object");
    auto span = scan.object(open);
    if (!span.ok()) return span.error();

    std::string edited;
    for (size_t level = 0;; ++level) {
        const Member* found = nullptr;
        for (const Member& m : span.value().Members) {
            if (m.Key != kArgumentsPath[level]) continue;
            // With two members of one name, the one edited might not be the one the reader takes.
            if (found != nullptr) return Error::make("settings file names a key twice");
            found = &m;
        }
        if (found == nullptr) {
            // The one member that holds the value goes in first, laid out as
            // the first member already there is.
            const size_t after = span.value().Open + 1;
            std::string insert = membersFrom(level, arguments);
            if (!span.value().Members.empty()) {
                // For {, a line break, two spaces and "a": 1}, lead is the break and the spaces,
                // so the new member gets its own line with the same indent. A comment in lead
                // would be duplicated, so one space stands in.
                std::string_view lead = configText.substr(after, span.value().Members.front().KeyBegin - after);
                if (lead.find_first_not_of(" \t\r\n") != std::string_view::npos) lead = " ";
                insert = std::string(lead) + insert + ",";
            }
            edited = std::string(configText.substr(0, after)) + insert + std::string(configText.substr(after));
            break;
        }
        if (level + 1 == kArgumentsPath.size()) {
            edited = std::string(configText.substr(0, found->ValueBegin)) + jsonString(arguments) +
                     std::string(configText.substr(found->ValueEnd));
            break;
        }
        if (scan.at(found->ValueBegin) != '{') return Error::make("settings file holds " + found->Key + " as no object");
        // Offsets stay relative to the whole text at each level. found points into the old span
        // and must not be used after this assignment.
        span = scan.object(found->ValueBegin);
        if (!span.ok()) return span.error();
    }

    auto after = parseJSONBytes(edited);
    // An edit that grows the text past kLauncherSettingsLimit fails here too, since
    // battleNetArguments then returns nothing.
    if (!after.ok() || !after.value() || *after.value() != withValue(*before.value(), arguments) ||
        battleNetArguments(edited) != std::string(arguments)) {
        return Error::make("changed settings do not read back as planned");
    }
    return edited;
}

}  // namespace qm
