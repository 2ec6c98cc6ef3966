#pragma once
// The document model shared by the relaxed reader and the canonical writer.
// Numbers read from a document keep their literal text, so 10.20 is written
// back as 10.20; integers and floats exist only for values the program adds.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"

namespace qm {

class JsonValue;
// Keys in byte order, which is also the writer's member order.
using JsonObject = std::map<std::string, JsonValue, std::less<>>;
using JsonArray = std::vector<JsonValue>;
// A record's members in their declared order; written in that order.
using JsonRecord = std::vector<std::pair<std::string, JsonValue>>;

struct JsonNumber {
    std::string literal;
    bool operator==(const JsonNumber&) const = default;
};

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object, Record, Int, Float };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : v_(b) {}
    JsonValue(JsonNumber n) : v_(std::move(n)) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(JsonArray a) : v_(std::move(a)) {}
    JsonValue(JsonObject o) : v_(std::move(o)) {}
    JsonValue(JsonRecord r) : v_(std::move(r)) {}
    JsonValue(int v) : v_(static_cast<int64_t>(v)) {}
    JsonValue(int64_t v) : v_(v) {}
    JsonValue(double v) : v_(v) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isString() const { return kind() == Kind::String; }

    // Accessors for a kind the caller has checked.
    bool asBool() const { return std::get<bool>(v_); }
    const JsonNumber& asNumber() const { return std::get<JsonNumber>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }
    const JsonArray& asArray() const { return std::get<JsonArray>(v_); }
    JsonArray& asArray() { return std::get<JsonArray>(v_); }
    const JsonObject& asObject() const { return std::get<JsonObject>(v_); }
    JsonObject& asObject() { return std::get<JsonObject>(v_); }
    const JsonRecord& asRecord() const { return std::get<JsonRecord>(v_); }
    int64_t asInt() const { return std::get<int64_t>(v_); }
    double asFloat() const { return std::get<double>(v_); }

    // The member named key of an object; null for a missing member or a non-object.
    const JsonValue* find(std::string_view key) const;

    bool operator==(const JsonValue&) const = default;

private:
    std::variant<std::monostate, bool, JsonNumber, std::string, JsonArray, JsonObject, JsonRecord, int64_t, double> v_;
};

// A parsed document: an object, or nothing when the input's top level was null.
using JsonDocument = std::optional<JsonValue>;

// The text by which a value is compared with names, types, paths and numbers:
// a string itself, a number's literal, true or false. Objects, arrays and null
// have none, so comparisons with them are always false.
std::optional<std::string> textForm(const JsonValue& value);

// Removes comments and trailing commas, and a leading byte-order mark.
Result<std::string> stripJSONC(std::string_view input);

// Reads a relaxed JSON document whose top level is an object or null.
Result<JsonDocument> parseJSONBytes(std::string_view input);
// The file at path, read whole up to limit bytes (readWholeFile), then as above.
Result<JsonDocument> parseJSONFile(std::string_view path, uint64_t limit);

// Reads standard JSON only: no comments, no trailing commas, no byte-order
// mark, nothing but white space after the value. The top level is an object or null.
Result<JsonDocument> parseJSONStrict(std::string_view input);

// Deepest nesting of arrays and objects the reader accepts.
inline constexpr int kMaxJsonDepth = 512;

// The canonical form: sorted keys, two-space indentation, LF line ends and a
// final LF, HTML-safe escaping.
Result<std::string> jsonBytes(const JsonValue& value);

}  // namespace qm
