#pragma once
// Errors are values: an empty Error is success. A wrapped error keeps its
// cause reachable while its text already carries the cause's text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qm {

// Coarse classes of system failures, so callers test "not found" rather
// than raw error numbers of one platform.
// Held: another program has the file open (a sharing or lock violation).
// WriteProtected: the medium refuses every write (a locked SD card).
enum class ErrorKind { None, NotFound, AlreadyExists, AccessDenied, Held, WriteProtected, Other };

class [[nodiscard]] Error;
[[noreturn]] void resultValueReadAfterFailure();

class [[nodiscard]] Error {
public:
    Error() = default;

    static Error make(std::string message);
    static Error system(ErrorKind kind, std::string message, int64_t code);

    bool failed() const { return failed_; }
    explicit operator bool() const { return failed_; }

    // The whole text, the causes' texts included.
    const std::string& message() const { return message_; }
    bool contains(std::string_view text) const;

    // The innermost cause's kind wins: a wrapped "not found" stays one.
    ErrorKind kind() const;
    bool isNotFound() const { return kind() == ErrorKind::NotFound; }
    int64_t code() const;
    const Error* cause() const { return cause_.get(); }
    // A reason a caller gave this error or a cause it wraps, so that its
    // own callers tell failures apart without reading text; 0 when none.
    // The numbers mean nothing here: the layer that marks errors names them.
    int reason() const;
    // The same error, marked with the given reason.
    Error withReason(int reason) const;

private:
    friend class ErrorFormatter;
    bool failed_ = false;
    ErrorKind kind_ = ErrorKind::None;
    int64_t code_ = 0;
    int reason_ = 0;
    std::string message_;
    std::shared_ptr<const Error> cause_;
};

// What a call gives back: a value, or the error that stopped it. Made from
// one or the other, never both; the value is not there to read after a
// failure, and reading it then is a fault of the caller (see stopIfFailed).
template <class T>
class [[nodiscard]] Result {
public:
    // A success holding an empty value, as std::expected starts.
    Result() = default;
    Result(const T& value) : value_(value) {}
    Result(T&& value) : value_(std::move(value)) {}
    // Anything a T is made from, so that `return "text";` or `return {a, b};`
    // read as a value. A bool only from what turns into one by itself: a
    // failed Result or an empty optional, which test false only explicitly,
    // would otherwise become a success holding false.
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Error> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result<T>> &&
                 (!std::is_same_v<T, bool> || std::is_convertible_v<U &&, T>))
    Result(U&& value) : value_(std::forward<U>(value)) {}
    // A failure. An empty error here would be a success with an empty value,
    // which is how callers that pass a cause along without looking read it.
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.failed(); }
    explicit operator bool() const { return ok(); }
    // Empty on success.
    const Error& error() const { return error_; }

    const T& value() const& {
        stopIfFailed();
        return value_;
    }
    T& value() & {
        stopIfFailed();
        return value_;
    }
    // A temporary's value is handed out, not a reference into it, so that
    // `const auto& x = f().value();` and `for (x : f().value())` hold it.
    T value() && {
        stopIfFailed();
        return std::move(value_);
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    T operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // The value, or the fallback after a failure.
    T valueOr(T fallback) const& { return ok() ? value_ : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::move(value_) : std::move(fallback); }

private:
    // A caller that reads a failed call's value has a fault no input can
    // excuse: it stops here rather than go on with a value nobody made.
    void stopIfFailed() const {
        if (!ok()) resultValueReadAfterFailure();
    }

    T value_{};
    Error error_;
};

// One argument of errorf. %s takes text, %d a signed and %x an unsigned
// number, %v any of them in plain form, %w an Error that becomes the cause.
struct FormatArg {
    enum class Kind { Text, Signed, Unsigned, Bool, Err } kind;
    std::string_view text;
    int64_t sint = 0;
    uint64_t uint = 0;
    bool flag = false;
    const Error* err = nullptr;

    FormatArg(std::string_view s) : kind(Kind::Text), text(s) {}
    FormatArg(const std::string& s) : kind(Kind::Text), text(s) {}
    FormatArg(const char* s) : kind(Kind::Text), text(s) {}
    FormatArg(bool b) : kind(Kind::Bool), flag(b) {}
    FormatArg(int v) : kind(Kind::Signed), sint(v) {}
    FormatArg(long v) : kind(Kind::Signed), sint(v) {}
    FormatArg(long long v) : kind(Kind::Signed), sint(v) {}
    FormatArg(unsigned v) : kind(Kind::Unsigned), uint(v) {}
    FormatArg(unsigned long v) : kind(Kind::Unsigned), uint(v) {}
    FormatArg(unsigned long long v) : kind(Kind::Unsigned), uint(v) {}
    FormatArg(const Error& e) : kind(Kind::Err), err(&e) {}
};

Error errorfList(std::string_view format, const FormatArg* args, size_t count);

template <class... Args>
Error errorf(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg("")};
    return errorfList(format, list, sizeof...(Args));
}

// Plain text formatting with the same verbs, for messages that are not errors.
std::string formatText(std::string_view format, const FormatArg* args, size_t count);

template <class... Args>
std::string formatf(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg("")};
    return formatText(format, list, sizeof...(Args));
}

}  // namespace qm
