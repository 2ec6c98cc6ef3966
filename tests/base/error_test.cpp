#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"

namespace qm {
namespace {

TEST(Error, EmptyMeansSuccess) {
    Error e;
    EXPECT_FALSE(e);
    EXPECT_EQ(e.kind(), ErrorKind::None);
    // Every string contains the empty one, but an empty error has no text to search, so even this
    // is false.
    EXPECT_FALSE(e.contains(""));
}

TEST(Error, WrapKeepsInnerTextBehindTheColonAndTheCauseReachable) {
    Error inner = Error::system(ErrorKind::NotFound, "open x: not found", 2);
    Error outer = errorf("source JSON parse failed %s: %w", "data/a.json", inner);
    EXPECT_EQ(outer.message(), "source JSON parse failed data/a.json: open x: not found");
    ASSERT_NE(outer.cause(), nullptr);
    EXPECT_EQ(outer.cause()->message(), "open x: not found");
    EXPECT_TRUE(outer.isNotFound());
    // The outer error was given no code or kind of its own; the 2 and NotFound come from inner,
    // reached through the cause.
    EXPECT_EQ(outer.code(), 2);
    EXPECT_TRUE(outer.contains("parse failed"));
    EXPECT_TRUE(outer.contains("x: not"));
    EXPECT_FALSE(outer.contains("missing"));

    Error twice = errorf("install failed: %w", outer);
    EXPECT_TRUE(twice.contains("source JSON parse failed data/a.json: open x"));
    EXPECT_TRUE(twice.isNotFound());
}

// The nearest reason wins: 3 set inside shows through the wrapper until the wrapper gets its own
// 5. An error without one gives 0, and so does a success, even after withReason(3).
TEST(Error, AReasonIsFoundThroughTheCausesAndTheOuterOneWins) {
    const Error inner = Error::make("held").withReason(3);
    EXPECT_EQ(inner.reason(), 3);
    EXPECT_EQ(errorf("install failed: %w", inner).reason(), 3);
    EXPECT_EQ(errorf("install failed: %w", inner).withReason(5).reason(), 5);
    EXPECT_EQ(Error::make("plain").reason(), 0);
    EXPECT_EQ(Error().withReason(3).reason(), 0);
}

TEST(Error, VerbsFormatTheirArguments) {
    struct Case {
        Error got;
        const char* want;
    } cases[] = {
        {errorf("%d files", 42), "42 files"},
        {errorf("%d below", -7), "-7 below"},
        {errorf("status 0x%x", 0xC0000022u), "status 0xc0000022"},
        {errorf("flag %v", true), "flag true"},
        {errorf("flag %v", false), "flag false"},
        {errorf("why: %v", Error::make("inner")), "why: inner"},
        {errorf("100%% done"), "100% done"},
        {errorf("%s and %s", "a"), "a and %!s"},
    };
    // The last case has two verbs and one argument: the verb left over prints as %!s instead of
    // reading an argument that is not there.
    for (const Case& c : cases) EXPECT_EQ(c.got.message(), c.want);
    // %v shows the text but does not keep the cause.
    EXPECT_EQ(errorf("why: %v", Error::make("inner")).cause(), nullptr);
}

Result<std::string> named(bool succeed) {
    if (!succeed) return Error::make("not named");
    return "Talvrin";
}

TEST(Result, HoldsAValueOrTheErrorThatStoppedIt) {
    auto made = named(true);
    // This has to stop the test on failure, since reading value() of a failed Result below would
    // end the whole process.
    ASSERT_TRUE(made.ok());
    EXPECT_FALSE(made.error());
    EXPECT_EQ(made.value(), "Talvrin");
    EXPECT_EQ(made->size(), 7u);
    EXPECT_EQ(made.valueOr("other"), "Talvrin");

    auto failed = named(false);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.error().message(), "not named");
    EXPECT_EQ(failed.valueOr("other"), "other");
    EXPECT_EQ(std::move(failed).valueOr("moved"), "moved");

    // A cause passed along without a look: an empty error is a success with
    // an empty value, as the callers that forward one expect.
    Result<int> forwarded = Error();
    EXPECT_TRUE(forwarded.ok());
    EXPECT_EQ(forwarded.value(), 0);
}

// A Result<bool> is made from a bool or what turns into one by itself, never
// from a value that tests false only explicitly: a failed Result<std::string>
// or an empty optional would become a success holding false.
TEST(Result, ABoolResultIsNeverMadeFromAValueThatOnlyTestsAsOne) {
    static_assert(!std::is_constructible_v<Result<bool>, Result<std::string>>);
    static_assert(!std::is_constructible_v<Result<bool>, std::optional<int>>);
    static_assert(std::is_constructible_v<Result<bool>, bool>);
    static_assert(std::is_constructible_v<Result<bool>, Error>);
    // Other values still take what their type takes explicitly.
    static_assert(std::is_constructible_v<Result<std::string>, std::string_view>);
    const Result<bool> made = true;
    EXPECT_TRUE(made.ok());
    EXPECT_TRUE(made.value());
}

TEST(Result, ATemporarysValueOutlivesTheCallThatMadeIt) {
    // On a temporary, value() must hand over the string itself, whose life the const reference
    // then extends. A reference into the Result would dangle after this statement.
    const std::string& held = named(true).value();
    EXPECT_EQ(held, "Talvrin");
    std::string joined;
    for (char c : named(true).value()) joined += c;
    EXPECT_EQ(joined, "Talvrin");
}

TEST(ResultDeathTest, ReadingTheValueOfAFailureStopsTheProgram) {
    // In this style the child process runs the test again from its start, so failed is built there
    // anew. The empty patterns below accept whatever the child prints.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto failed = named(false);
    EXPECT_DEATH((void)failed.value(), "");
    EXPECT_DEATH((void)*named(false), "");
}

}  // namespace
}  // namespace qm
