#include "core/game/steam_settings.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/game/battle_net_settings.h"
#include "core/json/text_scan.h"

namespace qm {

namespace {

constexpr std::array<std::string_view, 7> kPath = {"UserLocalConfigStore", "Software", "Valve", "Steam",
                                                   "apps", kSteamAppId, "LaunchOptions"};
constexpr int kMaxDepth = 64;

// A key and its value (a string, or a block of keys) as they lie in the text.
struct Node {
    std::string Key;
    bool IsBlock = false;
    std::string Value;                // a string's text, escapes taken
    size_t ValueBegin = 0, ValueEnd = 0;  // a string's token, quotes included
    size_t Open = 0;                  // a block's opening brace
    std::vector<Node> Children;
};

class Parser {
public:
    explicit Parser(std::string_view text) : t_(text) {}

    Result<std::vector<Node>> nodes(size_t& i, int depth, bool inBlock) {
        if (depth > kMaxDepth) return Error::make("settings text is nested too deeply");
        std::vector<Node> out;
        while (true) {
            i = skipBlanks(i);
            if (i >= t_.size()) {
                if (inBlock) return Error::make("settings text ends inside a block");
                return out;
            }
            if (t_[i] == '}') {
                if (!inBlock) return Error::make("settings text closes a block never opened");
                ++i;
                return out;
            }
            Node n;
            size_t keyEnd;
            if (Error e = token(i, n.Key, keyEnd)) return e;
            i = skipBlanks(keyEnd);
            if (i < t_.size() && t_[i] == '{') {
                n.IsBlock = true;
                n.Open = i++;
                auto children = nodes(i, depth + 1, true);
                if (!children.ok()) return children.error();
                n.Children = std::move(children.value());
            } else {
                n.ValueBegin = i;
                if (Error e = token(i, n.Value, n.ValueEnd)) return e;
                i = n.ValueEnd;
                // A platform condition after a value ([$WIN32]) belongs to it.
                const size_t next = skipBlanks(i);
                if (next < t_.size() && t_[next] == '[') {
                    const size_t close = t_.find(']', next);
                    i = close == std::string_view::npos ? t_.size() : close + 1;
                }
            }
            out.push_back(std::move(n));
        }
    }

private:
    size_t skipBlanks(size_t i) const { return skipBlanksAndComments(t_, i, false); }

    // A quoted string (\" \\ \n \t taken) or a bare word.
    Error token(size_t i, std::string& text, size_t& end) const {
        if (i >= t_.size() || t_[i] == '{' || t_[i] == '}') return Error::make("settings text lacks a key or value");
        if (t_[i] != '"') {
            const size_t j = bareTokenEnd(t_, i, " \t\r\n{}\"");
            text = std::string(t_.substr(i, j - i));
            end = j;
            return Error();
        }
        for (size_t j = i + 1; j < t_.size(); ++j) {
            if (t_[j] == '\\' && j + 1 < t_.size()) {
                const char e = t_[++j];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                continue;
            }
            if (t_[j] == '"') {
                end = j + 1;
                return Error();
            }
            text += t_[j];
        }
        return Error::make("settings text ends inside a string");
    }

    std::string_view t_;
};

Result<std::vector<Node>> parse(std::string_view text) {
    if (text.size() > kLauncherSettingsLimit) return Error::make("settings file is too large");
    size_t i = 0;
    return Parser(text).nodes(i, 0, false);
}

// The one node of that key (any letter case); an error when there are two.
Result<const Node*> child(const std::vector<Node>& nodes, std::string_view key) {
    const Node* found = nullptr;
    for (const Node& n : nodes) {
        if (lowerText(n.Key) != lowerText(key)) continue;
        if (found != nullptr) return Error::make("settings file names a key twice");
        found = &n;
    }
    return found;
}

// Walks the path; how far it got and the node reached there.
struct Reached {
    size_t Level = 0;
    const Node* Parent = nullptr;  // the block the next level belongs in; null at the top
    const Node* Leaf = nullptr;    // the value, when every level was there
};
Result<Reached> walk(const std::vector<Node>& top) {
    Reached r;
    const std::vector<Node>* level = &top;
    for (; r.Level < kPath.size(); ++r.Level) {
        auto found = child(*level, kPath[r.Level]);
        if (!found.ok()) return found.error();
        if (found.value() == nullptr) return r;
        const bool last = r.Level + 1 == kPath.size();
        if (found.value()->IsBlock == last) return Error::make("settings file holds " + found.value()->Key + " in another form");
        if (last) {
            r.Leaf = found.value();
            return r;
        }
        r.Parent = found.value();
        level = &found.value()->Children;
    }
    return r;
}

std::string vdfString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Every string value with its path of lower-case keys, in any order.
void flatten(const std::vector<Node>& nodes, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out) {
    for (const Node& n : nodes) {
        const std::string path = prefix + "/" + lowerText(n.Key);
        if (n.IsBlock) {
            flatten(n.Children, path, out);
        } else {
            out.emplace_back(path, n.Value);
        }
    }
}

std::string leafPath() {
    std::string path;
    for (std::string_view key : kPath) path += "/" + lowerText(key);
    return path;
}

}  // namespace

std::optional<std::string> steamLaunchOptions(std::string_view vdfText) {
    auto top = parse(vdfText);
    if (!top.ok()) return std::nullopt;
    auto reached = walk(top.value());
    if (!reached.ok() || reached.value().Leaf == nullptr) return std::nullopt;
    return reached.value().Leaf->Value;
}

bool steamHasGame(std::string_view vdfText) {
    auto top = parse(vdfText);
    if (!top.ok()) return false;
    auto reached = walk(top.value());
    return reached.ok() && reached.value().Level >= kPath.size() - 1;
}

Result<std::string> steamConfigWith(std::string_view vdfText, std::string_view options) {
    auto top = parse(vdfText);
    if (!top.ok()) return top.error();
    auto reached = walk(top.value());
    if (!reached.ok()) return reached.error();
    const Reached& r = reached.value();
    if (r.Level == 0) return Error::make("settings file is not a Steam account's local settings");

    std::string edited;
    if (r.Leaf != nullptr) {
        edited = std::string(vdfText.substr(0, r.Leaf->ValueBegin)) + vdfString(options) +
                 std::string(vdfText.substr(r.Leaf->ValueEnd));
    } else {
        // The missing levels go in first in their block, indented with tabs
        // as Steam writes them: one tab per level.
        std::string insert;
        std::string closing;
        for (size_t l = r.Level; l < kPath.size(); ++l) {
            const std::string tabs(l, '\t');
            if (l + 1 == kPath.size()) {
                insert += "\n" + tabs + vdfString(kPath[l]) + "\t\t" + vdfString(options);
            } else {
                insert += "\n" + tabs + vdfString(kPath[l]) + "\n" + tabs + "{";
                closing = "\n" + tabs + "}" + closing;
            }
        }
        const size_t after = r.Parent->Open + 1;
        edited = std::string(vdfText.substr(0, after)) + insert + closing + std::string(vdfText.substr(after));
    }

    std::vector<std::pair<std::string, std::string>> expected, got;
    flatten(top.value(), "", expected);
    const std::string leaf = leafPath();
    std::erase_if(expected, [&](const auto& p) { return p.first == leaf; });
    expected.emplace_back(leaf, std::string(options));
    auto reparsed = parse(edited);
    if (!reparsed.ok()) return Error::make("changed settings do not read back as planned");
    flatten(reparsed.value(), "", got);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    if (got != expected || steamLaunchOptions(edited) != std::string(options)) {
        return Error::make("changed settings do not read back as planned");
    }
    return edited;
}

}  // namespace qm
