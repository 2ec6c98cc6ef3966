// A launcher's settings text, edited to hold new game arguments: whatever the
// input, an edit that succeeds reads back the new value and differs from the
// input only in the one value (the text around it the same bytes, the old
// value's literal read as the old value) or by one inserted block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/game/battle_net_settings.h"
#include "core/game/steam_settings.h"
#include "core/json/json.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The new arguments: quotes and backslashes included, as players' paths have them.
constexpr std::string_view kArguments = "-ns -txt \"C:\\Games\\a b\\\\\" -mod Talvrin";

std::string jsonLiteral(std::string_view s) {
    auto bytes = qm::jsonBytes(qm::JsonValue(qm::JsonObject{{"k", qm::JsonValue(std::string(s))}}));
    // {\n  "k": <literal>\n}\n
    const std::string& b = bytes.value();
    const size_t at = b.find(": ") + 2;
    return b.substr(at, b.rfind('\n', b.size() - 2) - at);
}

std::optional<std::string> jsonDecoded(std::string_view literal) {
    auto doc = qm::parseJSONBytes("{\"k\": " + std::string(literal) + "}");
    if (!doc.ok() || !doc.value() || doc.value()->find("k") == nullptr || !doc.value()->find("k")->isString()) return std::nullopt;
    return doc.value()->find("k")->asString();
}

std::optional<std::string> vdfDecoded(std::string_view literal) {
    // A bare word is its own value.
    if (!literal.empty() && literal.front() != '"') return std::string(literal);
    if (literal.size() < 2 || literal.back() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 2 < literal.size()) {
            const char e = literal[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += literal[i];
        }
    }
    return out;
}

// edited is text with one block inserted, or with the old value's literal
// (read as old) replaced by literal.
void checkOnlyTheValue(std::string_view text, std::string_view edited, const std::optional<std::string>& old,
                       const std::string& literal, std::optional<std::string> (*decoded)(std::string_view)) {
    size_t prefix = 0;
    while (prefix < text.size() && prefix < edited.size() && text[prefix] == edited[prefix]) ++prefix;
    if (!old) {
        // An insertion: everything of the input after the common start ends the result.
        if (edited.size() < text.size() || edited.substr(edited.size() - (text.size() - prefix)) != text.substr(prefix)) {
            fail("an inserted value changed more than one block");
        }
        return;
    }
    // The new literal ends where the unchanged end of the text starts.
    const size_t at = edited.rfind(literal, prefix);
    if (at == std::string_view::npos || at + literal.size() < prefix) fail("the new value is not where the text changed");
    const std::string_view rest = edited.substr(at + literal.size());
    if (text.size() < rest.size() || text.substr(text.size() - rest.size()) != rest || text.substr(0, at) != edited.substr(0, at)) {
        fail("the text around the value changed");
    }
    const std::string_view oldLiteral = text.substr(at, text.size() - rest.size() - at);
    if (decoded(oldLiteral) != old) fail("what was replaced is not the old value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool steam = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (steam) {
        const std::optional<std::string> old = qm::steamLaunchOptions(text);
        auto edited = qm::steamConfigWith(text, kArguments);
        if (!edited.ok()) return 0;
        if (qm::steamLaunchOptions(edited.value()) != std::string(kArguments)) fail("the new options do not read back");
        std::string literal = "\"";
        for (char c : kArguments) literal += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        checkOnlyTheValue(text, edited.value(), old, literal + "\"", vdfDecoded);
    } else {
        auto edited = qm::battleNetConfigWith(text, kArguments);
        if (!edited.ok()) return 0;
        if (qm::battleNetArguments(edited.value()) != std::string(kArguments)) fail("the new arguments do not read back");
        // A value of another type than a string is replaced too: it reads as none.
        auto before = qm::parseJSONBytes(text);
        const qm::JsonValue* at = before.ok() && before.value() ? &*before.value() : nullptr;
        for (const char* key : {"Games", "osi", "AdditionalLaunchArguments"}) at = at != nullptr ? at->find(key) : nullptr;
        if (at == nullptr) {
            checkOnlyTheValue(text, edited.value(), std::nullopt, jsonLiteral(kArguments), jsonDecoded);
        } else if (at->isString()) {
            checkOnlyTheValue(text, edited.value(), at->asString(), jsonLiteral(kArguments), jsonDecoded);
        }
    }
    return 0;
}
