/*
 * Checks how relaxed JSON text becomes a document: first stripJSONC alone, which yields plain JSON
 * text, then parseJSONBytes, which yields a value, no value or an error, and last parseJSONFile,
 * which adds a size limit and read errors. Most cases are tables of an input and the expected text
 * or message, with the input printed on failure. Numbers are compared by the literal they were
 * written with. A successful result may still hold no document, so the tests look at the error
 * first and at has_value after it.
 */
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(StripJsonc, RemovesCommentsAndTrailingCommas) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"\xEF\xBB\xBF{}", "{}"},
        {"{} \xEF\xBB\xBF", "{} \xEF\xBB\xBF"},                // a mark elsewhere stays
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB", "\xEF\xBB"},
        {"{\"a\": 1, // note\r\n}", "{\"a\": 1 \r\n}"},        // the CR LF stays, the comma goes
        {"{} // end", "{} "},
        {"{\"a\": 1, /* note */ }", "{\"a\": 1  }"},
        {"[1/**/2]", "[12]"},
        {"[1,2,]", "[1,2]"},
        {"[1,,]", "[1,]"},                                     // only one comma goes
        {"[1, \n\t]", "[1 \n\t]"},
        {"{\"a\":1,   ", "{\"a\":1,   "},                      // a comma before the end stays
        {"{\"s\": \"// /* */ ,}\"}", "{\"s\": \"// /* */ ,}\"}"},
        {"{\"s\": \"x\\\"//y\"}", "{\"s\": \"x\\\"//y\"}"},
        {"{\"s\": \"a\\\\\"// c\n}", "{\"s\": \"a\\\\\"\n}"},          // an escaped backslash, then the end
        {"{\"s\": \"a\\\\\\\"//\"}", "{\"s\": \"a\\\\\\\"//\"}"},  // and an escaped quote after it
        {"/ 1", "/ 1"},
        {"a/", "a/"},
    };
    for (const Case& c : cases) {
        auto r = stripJSONC(c.in);
        EXPECT_FALSE(r.error()) << c.in << ": " << r.error().message();
        EXPECT_EQ(r.value(), c.want) << c.in;
    }
}

TEST(StripJsonc, ReportsUnterminatedStringsAndComments) {
    struct Case {
        const char* in;
        const char* message;
    } cases[] = {
        {"{\"a", "unterminated JSON string"},
        {"{\"a\\\"}", "unterminated JSON string"},
        {"{\"a\\\\\\\"}", "unterminated JSON string"},
        {"{} /* open", "unterminated JSON comment"},
        {"/*/", "unterminated JSON comment"},
        {"{}\"", "unterminated JSON string"},
    };
    for (const Case& c : cases) {
        auto r = stripJSONC(c.in);
        EXPECT_EQ(r.error().message(), c.message) << c.in;
        EXPECT_FALSE(r.ok());
    }
    // The shortest closed comment: two stars, one for each mark.
    EXPECT_FALSE(stripJSONC("/**/").error());
}

// Builds the expected number from its literal, so a test can ask for 10.20 or -0 exactly as the
// text spells it.
JsonValue num(const char* literal) { return JsonValue(JsonNumber{literal}); }

// One document with all the liberties at once: a byte order mark, both comment kinds, trailing
// commas, a repeated key and text after the closing brace. Reading stops at that brace, so the
// stray text, with its own unclosed brace, does no harm.
TEST(ParseJson, ReadsRelaxedDocuments) {
    auto r = parseJSONBytes(
        "\xEF\xBB\xBF// overlay\n{\n  \"name\": \"shrine\", /* c */\n  \"y\": 10.20,\n  \"e\": [1e3, -0, true, false, null,],\n"
        "  \"o\": {\"k\": \"v\",},\n  \"dup\": 1, \"dup\": 2,\n}\n trailing text { not json");
    ASSERT_FALSE(r.error()) << r.error().message();
    ASSERT_TRUE(r.value().has_value());
    const JsonValue& doc = *r.value();
    EXPECT_EQ(*doc.find("name"), JsonValue("shrine"));
    EXPECT_EQ(*doc.find("y"), num("10.20"));
    EXPECT_EQ(*doc.find("e"), JsonValue(JsonArray{num("1e3"), num("-0"), true, false, nullptr}));
    EXPECT_EQ(*doc.find("o"), JsonValue(JsonObject{{"k", "v"}}));
    // Of a repeated key the last value wins.
    EXPECT_EQ(*doc.find("dup"), num("2"));
    EXPECT_EQ(doc.find("missing"), nullptr);
}

// A top-level null succeeds without a value, so callers must check has_value before they
// dereference. Any other top-level kind than an object is an error.
TEST(ParseJson, TopLevelNullIsNoDocumentAndOtherKindsFail) {
    auto null = parseJSONBytes(" null ");
    EXPECT_FALSE(null.error());
    EXPECT_FALSE(null.value().has_value());
    for (const char* in : {"[1]", "\"s\"", "12", "true"}) {
        auto r = parseJSONBytes(in);
        EXPECT_TRUE(r.error()) << in;
        EXPECT_FALSE(r.ok()) << in;
    }
}

// Leniency ends at comments and single trailing commas. Two commas still fail, as stripping [1,,]
// leaves [1,]. Blank or comment-only text is an error too, unlike a written null.
TEST(ParseJson, FailsOnMissingCutShortAndMalformedValues) {
    const char* cases[] = {
        "",            "   \n",         "// only a comment", "{\"a\": [1,,]}", "{\"a\": 1",  "{\"a\" 1}",
        "{\"a\": 01}", "{\"a\": 1.}",   "{\"a\": -}",        "{\"a\": tru}",   "{a: 1}",     "{\"a\": \"\x01\"}",
        "{\"a\": \"\\x\"}", "{\"a\": \"\\u12G4\"}", "{\"a\": 1 \"b\": 2}", "{\"a\": +1}", "{\"a\": .5}", "{,,}",
    };
    for (const char* in : cases) {
        auto r = parseJSONBytes(in);
        EXPECT_TRUE(r.error()) << in;
        EXPECT_FALSE(r.ok()) << in;
    }
}

TEST(ParseJson, RepairsInvalidUtf8AndUnpairedSurrogates) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, want;
    } cases[] = {
        {"{\"s\": \"a\xFF" "b\"}", "a" + fffd + "b"},
        {"{\"s\": \"\\ud800x\"}", fffd + "x"},
        {"{\"s\": \"\\udc00\"}", fffd},
        {"{\"s\": \"\\ud800\\u0041\"}", fffd + "A"},
        {"{\"s\": \"\\ud83d\\ude00\"}", "\xF0\x9F\x98\x80"},
        {"{\"s\": \"\\u00e9\\u D\"}", ""},  // malformed escape: an error, checked below
        {"{\"s\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", "\"\\/\b\f\n\r\t"},
        {"{\"s\": \"한글\"}", "한글"},
    };
    for (const Case& c : cases) {
        auto r = parseJSONBytes(c.in);
        // An empty want marks the row that must fail.
        if (c.want.empty()) {
            EXPECT_TRUE(r.error()) << c.in;
            continue;
        }
        ASSERT_FALSE(r.error()) << c.in << ": " << r.error().message();
        EXPECT_EQ(r.value()->find("s")->asString(), c.want) << c.in;
    }
    // Keys are repaired the same way.
    auto key = parseJSONBytes("{\"k\xC3\": 1}");
    ASSERT_FALSE(key.error());
    // The cut-off lead byte C3 is replaced on its own; the quote after it still closes the key.
    EXPECT_NE(key.value()->find("k" + fffd), nullptr);
}

// A million open brackets must end in an error, not in an exhausted stack.
TEST(ParseJson, DeepNestingFailsWithAClearError) {
    const std::string deep = "{\"a\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    auto r = parseJSONBytes(deep);
    EXPECT_TRUE(r.error().contains("nesting deeper than 512 levels")) << r.error().message();

    // The outer object is a level too, so kMaxJsonDepth - 1 arrays inside it reach the limit
    // exactly and one more passes it.
    std::string ok = "{\"a\":" + std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']') + "}";
    EXPECT_FALSE(parseJSONBytes(ok).error());
    std::string over = "{\"a\":" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') + "}";
    EXPECT_TRUE(parseJSONBytes(over).error());
}

// Null, arrays and objects have no text form, which keeps a null apart from an empty string. A
// number keeps its written digits, the last zero of 10.20 included.
TEST(ParseJson, TextFormsCompareOnlyScalars) {
    auto r = parseJSONBytes("{\"s\": \"x\", \"n\": 10.20, \"b\": false, \"z\": null, \"a\": [], \"o\": {}}");
    ASSERT_FALSE(r.error());
    const JsonValue& d = *r.value();
    EXPECT_EQ(textForm(*d.find("s")), "x");
    EXPECT_EQ(textForm(*d.find("n")), "10.20");
    EXPECT_EQ(textForm(*d.find("b")), "false");
    EXPECT_EQ(textForm(*d.find("z")), std::nullopt);
    EXPECT_EQ(textForm(*d.find("a")), std::nullopt);
    EXPECT_EQ(textForm(*d.find("o")), std::nullopt);
}

TEST(ParseJsonFile, ReadsAFileAndPassesReadErrorsUp) {
    test::TempDir dir;
    test::writeFile(dir / "a.json", "\xEF\xBB\xBF{}");
    // The limit counts the bytes on disk: three for the mark and two for the braces make 5, which
    // is just allowed.
    auto r = parseJSONFile(dir / "a.json", 5);
    ASSERT_FALSE(r.error()) << r.error().message();
    EXPECT_EQ(*r.value(), JsonValue(JsonObject{}));
    test::writeFile(dir / "c.json", "/* only */");
    // These are 10 bytes, within the limit, so the error comes from the absent document and not
    // from the size.
    EXPECT_TRUE(parseJSONFile(dir / "c.json", 10).error());
    EXPECT_TRUE(parseJSONFile(dir / "missing.json", 10).error().isNotFound());
    // One byte past the limit is refused with the file's name, never parsed.
    auto over = parseJSONFile(dir / "a.json", 4);
    EXPECT_EQ(over.error().message(), (dir / "a.json") + ": file is larger than 4 bytes");
}

}  // namespace
}  // namespace qm
