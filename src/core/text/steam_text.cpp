#include "core/text/steam_text.h"

#include <utility>

#include "core/text/text_scan.h"

namespace qm {

namespace {

// The grammar, handing each key to a sink as it is read: the tree for an
// editor, or only the values a search wants.
template <class Sink>
class Parser {
public:
    Parser(std::string_view text, Sink& sink) : t_(text), sink_(sink) {}

    Error entries(size_t& i, int depth, bool inBlock) {
        if (depth > kMostSteamTextDepth) return Error::make("settings text is nested too deeply");
        while (true) {
            i = skipBlanks(i);
            if (i >= t_.size()) {
                if (inBlock) return Error::make("settings text ends inside a block");
                return Error();
            }
            if (t_[i] == '}') {
                if (!inBlock) return Error::make("settings text closes a block never opened");
                ++i;
                return Error();
            }
            std::string key;
            size_t keyEnd = 0;
            if (Error e = token(i, &key, keyEnd)) return e;
            i = skipBlanks(keyEnd);
            if (i < t_.size() && t_[i] == '{') {
                sink_.openBlock(std::move(key), i++);
                if (Error e = entries(i, depth + 1, true)) return e;
                sink_.closeBlock();
            } else {
                std::string value;
                const size_t begin = i;
                size_t end = 0;
                if (Error e = token(i, Sink::kTakesValues ? &value : nullptr, end)) return e;
                i = end;
                // A platform condition after a value ([$WIN32]) belongs to it.
                const size_t next = skipBlanks(i);
                if (next < t_.size() && t_[next] == '[') {
                    const size_t close = t_.find(']', next);
                    i = close == std::string_view::npos ? t_.size() : close + 1;
                }
                sink_.value(std::move(key), std::move(value), begin, end);
            }
        }
    }

private:
    size_t skipBlanks(size_t i) const { return skipBlanksAndComments(t_, i, false); }

    // A quoted string (\" \\ \n \t taken) or a bare word; its text only
    // where it is wanted.
    Error token(size_t i, std::string* text, size_t& end) const {
        if (i >= t_.size() || t_[i] == '{' || t_[i] == '}') return Error::make("settings text lacks a key or value");
        if (t_[i] != '"') {
            const size_t j = bareTokenEnd(t_, i, " \t\r\n{}\"");
            if (text != nullptr) *text = std::string(t_.substr(i, j - i));
            end = j;
            return Error();
        }
        // The text between escapes is taken a run at a time.
        for (size_t j = i + 1; j < t_.size();) {
            size_t stop = j;
            while (stop < t_.size() && t_[stop] != '\\' && t_[stop] != '"') ++stop;
            if (stop == t_.size() || (stop + 1 == t_.size() && t_[stop] == '\\')) break;
            if (text != nullptr) text->append(t_.substr(j, stop - j));
            if (t_[stop] == '"') {
                end = stop + 1;
                return Error();
            }
            const char e = t_[stop + 1];
            if (text != nullptr) *text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            j = stop + 2;
        }
        return Error::make("settings text ends inside a string");
    }

    std::string_view t_;
    Sink& sink_;
};

template <class Sink>
Error parse(std::string_view text, Sink& sink) {
    size_t i = 0;
    return Parser<Sink>(text, sink).entries(i, 0, false);
}

// Builds the nodes; the innermost open block's children last on the stack.
class TreeSink {
public:
    static constexpr bool kTakesValues = true;

    explicit TreeSink(std::vector<SteamTextNode>& top) : open_{&top} {}

    void openBlock(std::string key, size_t open) {
        SteamTextNode& n = open_.back()->emplace_back();
        n.Key = std::move(key);
        n.IsBlock = true;
        n.Open = open;
        open_.push_back(&n.Children);
    }
    void closeBlock() { open_.pop_back(); }
    void value(std::string key, std::string value, size_t begin, size_t end) {
        SteamTextNode& n = open_.back()->emplace_back();
        n.Key = std::move(key);
        n.Value = std::move(value);
        n.ValueBegin = begin;
        n.ValueEnd = end;
    }

private:
    // Only the innermost vector grows while its block is read, so the
    // pointers to the blocks around it stay valid.
    std::vector<std::vector<SteamTextNode>*> open_;
};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool sameAsciiFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// The values of one key as written: the token without its quotes.
class ValuesSink {
public:
    // Only each value's place: it is handed on as written.
    static constexpr bool kTakesValues = false;

    ValuesSink(std::string_view text, std::string_view key) : text_(text), key_(key) {}

    void openBlock(std::string, size_t) {}
    void closeBlock() {}
    void value(std::string key, std::string, size_t begin, size_t end) {
        if (!sameAsciiFold(key, key_)) return;
        const bool quoted = text_[begin] == '"';
        values.push_back(text_.substr(begin + quoted, end - begin - 2 * quoted));
    }

    std::vector<std::string_view> values;

private:
    std::string_view text_, key_;
};

}  // namespace

Result<std::vector<SteamTextNode>> readSteamText(std::string_view text) {
    std::vector<SteamTextNode> top;
    TreeSink sink(top);
    if (Error e = parse(text, sink)) return e;
    return top;
}

std::vector<std::string_view> steamTextValues(std::string_view text, std::string_view key) {
    ValuesSink sink(text, key);
    if (parse(text, sink)) return {};
    return std::move(sink.values);
}

std::string firstSteamTextValue(std::string_view text, std::string_view key) {
    const std::vector<std::string_view> values = steamTextValues(text, key);
    return values.empty() ? std::string() : std::string(values.front());
}

}  // namespace qm
