#include "core/game/game_arguments.h"

#include "base/text.h"

namespace qm {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v'; }

constexpr std::string_view kModFlag = "-mod";

// The index of the first "-mod" followed by a value, or tokens.size().
size_t modFlagIndex(const std::vector<ArgumentToken>& tokens) {
    // Stopping one short of the end means that tokens[index + 1] exists whenever an index is
    // found; a flag in last place has no value and does not count.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (lowerText(tokens[i].Value) == kModFlag) return i;
    }
    return tokens.size();
}

}  // namespace

std::vector<ArgumentToken> splitArguments(std::string_view text) {
    std::vector<ArgumentToken> out;
    size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i >= text.size()) break;
        ArgumentToken token;
        token.Begin = i;
        bool quoted = false;
        // Blanks inside quotes belong to the token, and a quote that is never closed runs to the
        // end of the text.
        while (i < text.size() && (quoted || !isBlank(text[i]))) {
            if (text[i] == '\\') {
                size_t backslashes = 0;
                while (i < text.size() && text[i] == '\\') ++backslashes, ++i;
                if (i < text.size() && text[i] == '"') {
                    // 2n backslashes and a quote: n backslashes, and the quote
                    // opens or closes; 2n + 1: n backslashes and a quote.
                    token.Value.append(backslashes / 2, '\\');
                    // With an even count i stays on the quote, and the next turn of the loop opens
                    // or closes with it. So a\\"b c" is one token with the value a\b c.
                    if (backslashes % 2 == 1) {
                        token.Value += '"';
                        ++i;
                    }
                } else {
                    token.Value.append(backslashes, '\\');
                }
                continue;
            }
            if (text[i] == '"') {
                // A doubled quote inside quotes is one literal quote.
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    token.Value += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            token.Value += text[i++];
        }
        // A pair of quotes with nothing between them still makes a token, with an empty Value.
        token.End = i;
        out.push_back(std::move(token));
    }
    return out;
}

ModOption modOptionIn(std::string_view arguments, std::string_view modName) {
    const std::vector<ArgumentToken> tokens = splitArguments(arguments);
    const size_t flag = modFlagIndex(tokens);
    if (flag == tokens.size()) return {};
    const std::string& named = tokens[flag + 1].Value;
    if (lowerText(named) == lowerText(modName)) return {.State = ModOptionState::Present, .OtherName = {}};
    return {ModOptionState::Other, named};
}

std::string argumentsWithMod(std::string_view arguments, std::string_view modName) {
    const std::vector<ArgumentToken> tokens = splitArguments(arguments);
    const size_t flag = modFlagIndex(tokens);
    const std::string name = quoteArgument(modName);
    if (flag < tokens.size()) {
        const ArgumentToken& value = tokens[flag + 1];
        // For -mod old -w the value spans 5 to 8, so only those three bytes give way to the new
        // name.
        return std::string(arguments.substr(0, value.Begin)) + name + std::string(arguments.substr(value.End));
    }
    size_t end = arguments.size();
    while (end > 0 && isBlank(arguments[end - 1])) --end;
    std::string out(arguments.substr(0, end));
    if (!out.empty()) out += ' ';
    // A lone -mod at the end takes the name as its value.
    if (!tokens.empty() && lowerText(tokens.back().Value) == kModFlag) return out + name;
    return out + std::string(kModFlag) + " " + name;
}

std::string argumentsWithoutMod(std::string_view arguments, std::string_view modName) {
    const std::vector<ArgumentToken> tokens = splitArguments(arguments);
    const size_t flag = modFlagIndex(tokens);
    if (flag == tokens.size() || lowerText(tokens[flag + 1].Value) != lowerText(modName)) return std::string(arguments);
    // The two arguments go with the blanks before them (after them when they come first).
    size_t begin = tokens[flag].Begin, end = tokens[flag + 1].End;
    // In -w -mod x -s the cut runs from 2 to 9 and leaves -w -s; in -mod x -s it runs from 0 to 7
    // and leaves -s. Taking blanks on one side only keeps the neighbours apart. When nothing else
    // is there, the whole text goes, outer blanks too.
    if (flag > 0) {
        begin = tokens[flag - 1].End;
    } else if (flag + 2 < tokens.size()) {
        end = tokens[flag + 2].Begin;
    } else {
        begin = 0;
        end = arguments.size();
    }
    return std::string(arguments.substr(0, begin)) + std::string(arguments.substr(end));
}

// Backslashes are literal except before a quote, where each one doubles; a
// quote is escaped with a backslash.
std::string quoteArgument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(2 * backslashes + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

}  // namespace qm
