/*
 * Finds, changes and identifies Steam data in KeyValues text that is parsed into a tree of nodes
 * carrying offsets into that text. Reading and editing share one route: parse bounds and reads the
 * text, walk follows the fixed key path, and the Reached it returns tells the callers whether to
 * take, replace or insert the value. An edit is spliced into the original text, then parsed again
 * and compared with the old tree before it is returned. The sign-in lookup at the end uses the
 * same reader but its own, more lenient child search.
 */
#include "core/game/steam_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/game/launcher_settings_limit.h"
#include "core/text/steam_text.h"

namespace qm {

namespace {

// The first six names must be blocks and the seventh a string; walk relies on that split, and
// steamHasGame on the game's block standing right before the last entry.
constexpr std::array<std::string_view, 7> kLaunchOptionsPath = {"UserLocalConfigStore", "Software", "Valve", "Steam",
                                                   "apps", kSteamAppId, "LaunchOptions"};

using Node = SteamTextNode;

Result<std::vector<Node>> parse(std::string_view text) {
    if (text.size() > kLauncherSettingsLimit) return Error::make("settings file is too large");
    return readSteamText(text);
}

// The one node of that key (any letter case); an error when there are two.
Result<const Node*> child(const std::vector<Node>& nodes, std::string_view key) {
    const Node* found = nullptr;
    for (const Node& n : nodes) {
        if (lowerText(n.Key) != lowerText(key)) continue;
        if (found != nullptr) return Error::make("settings file names a key twice");
        found = &n;
    }
    // Null without an error means the key is missing, which callers treat differently from a key
    // named twice.
    return found;
}

// Walks the path; how far it got and the node reached there.
struct Reached {
    // Counts the levels passed before the walk stopped. It is 6 both when only the last key is
    // missing and when the value was found, so Leaf has to tell these apart.
    size_t Level = 0;
    const Node* Parent = nullptr;  // the block the next level belongs in; null at the top
    const Node* Leaf = nullptr;    // the value, when every level was there
};
// The pointers in the result lead into top, so the parsed tree must outlive it.
Result<Reached> walk(const std::vector<Node>& top) {
    Reached r;
    const std::vector<Node>* level = &top;
    for (; r.Level < kLaunchOptionsPath.size(); ++r.Level) {
        auto found = child(*level, kLaunchOptionsPath[r.Level]);
        if (!found.ok()) return found.error();
        if (found.value() == nullptr) return r;
        const bool last = r.Level + 1 == kLaunchOptionsPath.size();
        // Refuses a block where the string belongs and a string where a block belongs: with "apps"
        // held as a string there would be no braces to insert into.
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

// Quotes a string for the settings text: a"b becomes "a\"b". Characters other than quotes and
// backslashes pass unchanged.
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
    // Blocks leave no entry of their own, so blocks added by an insertion do not show up as a
    // difference later; only the values in them do.
    for (const Node& n : nodes) {
        const std::string path = prefix + "/" + lowerText(n.Key);
        if (n.IsBlock) {
            flatten(n.Children, path, out);
        } else {
            out.emplace_back(path, n.Value);
        }
    }
}

// Must build the path exactly as flatten does, with a leading slash and lower-case keys, or the
// comparison in steamConfigWith would never match.
std::string leafPath() {
    std::string path;
    for (std::string_view key : kLaunchOptionsPath) path += "/" + lowerText(key);
    return path;
}

}  // namespace

// An unreadable text, a key named twice and a missing value all give nothing; a value that is
// present but empty comes back as an empty string.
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
    // Level 6 means all six blocks were found, whether or not the game's block already holds the
    // last key.
    return reached.ok() && reached.value().Level >= kLaunchOptionsPath.size() - 1;
}

Result<std::string> steamConfigWith(std::string_view vdfText, std::string_view options) {
    auto top = parse(vdfText);
    if (!top.ok()) return top.error();
    auto reached = walk(top.value());
    if (!reached.ok()) return reached.error();
    const Reached& r = reached.value();
    // Besides refusing a foreign file, this guarantees that Parent is set whenever an insertion is
    // made below.
    if (r.Level == 0) return Error::make("settings file is not a Steam account's local settings");

    std::string edited;
    if (r.Leaf != nullptr) {
        // vdfString brings its own quotes, so the range from ValueBegin to ValueEnd has to cover
        // the old ones.
        edited = std::string(vdfText.substr(0, r.Leaf->ValueBegin)) + vdfString(options) +
                 std::string(vdfText.substr(r.Leaf->ValueEnd));
    } else {
        // The missing levels go in first in their block, indented with tabs
        // as Steam writes them: one tab per level.
        std::string insert;
        std::string closing;
        // With the game's block missing, Level is 5: the first round adds the app id and its brace
        // behind five tabs, the second the key and value behind six.
        for (size_t l = r.Level; l < kLaunchOptionsPath.size(); ++l) {
            const std::string tabs(l, '\t');
            if (l + 1 == kLaunchOptionsPath.size()) {
                insert += "\n" + tabs + vdfString(kLaunchOptionsPath[l]) + "\t\t" + vdfString(options);
            } else {
                insert += "\n" + tabs + vdfString(kLaunchOptionsPath[l]) + "\n" + tabs + "{";
                // Put in front of what is there, so that the innermost block closes first.
                closing = "\n" + tabs + "}" + closing;
            }
        }
        // Just behind the parent's opening brace. The inserted text starts with a line break and
        // ends without one, so what followed the brace still follows.
        const size_t after = r.Parent->Open + 1;
        edited = std::string(vdfText.substr(0, after)) + insert + closing + std::string(vdfText.substr(after));
    }

    std::vector<std::pair<std::string, std::string>> expected, got;
    flatten(top.value(), "", expected);
    const std::string leaf = leafPath();
    // Dropping the old value, if there was one, lets replacement and insertion be checked the same
    // way: everything else as before, plus the new value.
    std::erase_if(expected, [&](const auto& p) { return p.first == leaf; });
    expected.emplace_back(leaf, std::string(options));
    // parse applies the size limit again, so an edit that pushes the text over it is refused too.
    auto reparsed = parse(edited);
    if (!reparsed.ok()) return Error::make("changed settings do not read back as planned");
    flatten(reparsed.value(), "", got);
    // An inserted value stands first in its block but was appended last to expected; sorting makes
    // the order irrelevant while repeated entries still count.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    if (got != expected || steamLaunchOptions(edited) != std::string(options)) {
        return Error::make("changed settings do not read back as planned");
    }
    return edited;
}

namespace {

bool sameKey(std::string_view a, std::string_view b) { return lowerText(a) == lowerText(b); }

// Takes the first match and does not mind a second one, unlike child above.
const SteamTextNode* childNamed(const SteamTextNode& block, std::string_view key) {
    for (const SteamTextNode& c : block.Children) {
        if (sameKey(c.Key, key)) return &c;
    }
    return nullptr;
}

// Where a SteamID64 of an individual account starts; userdata names its
// folders by the number above it.
constexpr uint64_t kSteamId64Base = 76561197960265728ull;

}  // namespace

std::optional<SteamLogin> mostRecentSteamLogin(std::string_view loginUsersText) {
    auto top = readSteamText(loginUsersText);
    if (!top.ok()) return std::nullopt;
    for (const SteamTextNode& users : top.value()) {
        if (!users.IsBlock || !sameKey(users.Key, "users")) continue;
        for (const SteamTextNode& user : users.Children) {
            const SteamTextNode* recent = childNamed(user, "MostRecent");
            // Users are tried in file order, and one that fails a check is skipped rather than
            // ending the search.
            if (!user.IsBlock || recent == nullptr || recent->Value != "1") continue;
            uint64_t id = 0;
            const auto [end, ec] = std::from_chars(user.Key.data(), user.Key.data() + user.Key.size(), id);
            // The whole key must be a number that fits, and it must lie above the base, or the
            // unsigned subtraction below would wrap. A key of 76561197960265729 gives account id
            // "1".
            if (ec != std::errc() || end != user.Key.data() + user.Key.size() || id <= kSteamId64Base) continue;
            SteamLogin login{.AccountId = std::to_string(id - kSteamId64Base)};
            // The first usable name wins. When neither key holds a non-empty string, the login is
            // still returned, with Name left empty.
            for (std::string_view key : {"PersonaName", "AccountName"}) {
                if (const SteamTextNode* n = childNamed(user, key); n != nullptr && !n->IsBlock && !n->Value.empty()) {
                    login.Name = n->Value;
                    break;
                }
            }
            return login;
        }
    }
    return std::nullopt;
}

}  // namespace qm
