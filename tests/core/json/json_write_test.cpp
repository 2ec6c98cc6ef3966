/*
 * Checks the writer that turns a value tree into one fixed text form: two-space indent, a final
 * newline, object keys sorted and records in the order given. Number literals pass through once
 * their form is checked, and doubles get digits short enough to read well but exact enough to read
 * back. The last test closes the loop with the parser and expects equal values and equal bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/json.h"

namespace qm {
namespace {

std::string write(const JsonValue& v) {
    // gtest's ASSERT macros need a function that returns void, so a failure is recorded here and
    // the value is read all the same.
    auto r = jsonBytes(v);
    EXPECT_FALSE(r.error()) << r.error().message();
    return r.value();
}

TEST(JsonBytes, WritesTheCanonicalLayout) {
    JsonObject o;
    o["b"] = JsonValue(JsonNumber{"1"});
    o["a"] = JsonValue(JsonArray{});
    o["c"] = JsonValue(JsonObject{});
    EXPECT_EQ(write(o), "{\n  \"a\": [],\n  \"b\": 1,\n  \"c\": {}\n}\n");

    JsonObject nested;
    nested["list"] = JsonValue(JsonArray{JsonValue(JsonObject{{"k", true}}), nullptr, "s"});
    EXPECT_EQ(write(nested),
              "{\n  \"list\": [\n    {\n      \"k\": true\n    },\n    null,\n    \"s\"\n  ]\n}\n");
    EXPECT_EQ(write(JsonObject{}), "{}\n");
}

TEST(JsonBytes, SortsKeysByteWise) {
    // Bytes compare as unsigned: B 0x42, _ 0x5F, a 0x61, b 0x62, then 0xED. As signed char, 0xED
    // would be negative and come first.
    JsonObject o{{"b", 1}, {"B", 2}, {"\xED\x95\x9C", 3}, {"a", 4}, {"_", 5}};
    EXPECT_EQ(write(o), "{\n  \"B\": 2,\n  \"_\": 5,\n  \"a\": 4,\n  \"b\": 1,\n  \"\xED\x95\x9C\": 3\n}\n");
}

TEST(JsonBytes, WritesRecordsInDeclaredOrder) {
    JsonRecord r{{"version", 1}, {"entries", nullptr}, {"app", "x"}};
    EXPECT_EQ(write(r), "{\n  \"version\": 1,\n  \"entries\": null,\n  \"app\": \"x\"\n}\n");
}

TEST(JsonBytes, EscapesStringsTheCanonicalWay) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"<b>&</b>", "\\u003cb\\u003e\\u0026\\u003c/b\\u003e"},
        {"q\"b\\", "q\\\"b\\\\"},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {std::string("\x00\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
        {"\u2028\u2029", "\\u2028\\u2029"},
        {"a\xFF" "b", "a\\ufffdb"},
        {"/ \x7F 한글 \xF0\x9F\x98\x80", "/ \x7F 한글 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write(JsonObject{{"s", c.in}}), "{\n  \"s\": \"" + c.want + "\"\n}\n") << c.in;
    }
    EXPECT_EQ(write(JsonObject{{"<k>", 1}}), "{\n  \"\\u003ck\\u003e\": 1\n}\n");
}

TEST(JsonBytes, WritesNumbers) {
    // A double other than zero is written plainly from 1e-6 to below 1e21 and with an exponent
    // outside that range: 1e20 has 21 digits, 1e21 becomes 1e+21. A literal such as 1e3 keeps its
    // spelling.
    struct Case {
        JsonValue v;
        const char* want;
    } cases[] = {
        {JsonValue(JsonNumber{"10.20"}), "10.20"},
        {JsonValue(JsonNumber{"1e3"}), "1e3"},
        {JsonValue(JsonNumber{"-0"}), "-0"},
        {JsonValue(int64_t{-42}), "-42"},
        {JsonValue(int64_t{7}), "7"},
        {JsonValue(10.2), "10.2"},
        {JsonValue(1.0), "1"},
        {JsonValue(0.0), "0"},
        {JsonValue(-2.5), "-2.5"},
        {JsonValue(1e21), "1e+21"},
        {JsonValue(1e20), "100000000000000000000"},
        {JsonValue(1e-7), "1e-7"},
        {JsonValue(1e-6), "0.000001"},
        {JsonValue(0.1 + 0.2), "0.30000000000000004"},
        {JsonValue(-1.5e300), "-1.5e+300"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(JsonObject{{"n", c.v}}), std::string("{\n  \"n\": ") + c.want + "\n}\n");
}

TEST(JsonBytes, RefusesValuesItCannotWrite) {
    // JSON has no infinity or NaN. A JsonNumber can hold malformed text, so its form is checked at
    // writing.
    const JsonValue bad[] = {
        JsonValue(std::numeric_limits<double>::infinity()),
        JsonValue(std::nan("")),
        JsonValue(JsonNumber{"01"}),
        JsonValue(JsonNumber{"1."}),
        JsonValue(JsonNumber{""}),
        JsonValue(JsonNumber{"0x10"}),
    };
    for (const JsonValue& v : bad) {
        auto r = jsonBytes(JsonObject{{"n", v}});
        EXPECT_TRUE(r.error());
        EXPECT_FALSE(r.ok());
    }
}

TEST(JsonBytes, ReadBackGivesTheSameDocument) {
    const char* in = "{\"y\": 10.20, \"s\": \"<a>\\u2028\\ud800\", \"a\": [1e3, {\"k\": null}], \"t\": true}";
    auto first = parseJSONBytes(in);
    ASSERT_FALSE(first.error());
    const std::string bytes = write(*first.value());
    EXPECT_NE(bytes.find("10.20"), std::string::npos);
    auto second = parseJSONBytes(bytes);
    ASSERT_FALSE(second.error()) << second.error().message();
    EXPECT_EQ(*second.value(), *first.value());
    EXPECT_EQ(write(*second.value()), bytes);
}

}  // namespace
}  // namespace qm
