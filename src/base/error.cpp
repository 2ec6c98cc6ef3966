/*
 * Builds error values and the text they carry. A format and its argument list pass through
 * formatText for the message, then ErrorFormatter walks the same format again to find the cause
 * that %w names. The accessors answer from the resulting chain: kind and code from its innermost
 * error, reason from the outermost mark.
 */
#include "base/error.h"

#include <cstdio>
#include <cstdlib>

namespace qm {

Error Error::make(std::string message) {
    Error e;
    e.failed_ = true;
    e.kind_ = ErrorKind::Other;
    e.message_ = std::move(message);
    return e;
}

Error Error::system(ErrorKind kind, std::string message, int64_t code) {
    Error e = make(std::move(message));
    e.kind_ = kind;
    e.code_ = code;
    return e;
}

// Marks a copy, so the original keeps its own reason; both share one cause through the shared
// pointer.
Error Error::withReason(int reason) const {
    Error e = *this;
    e.reason_ = reason;
    return e;
}

// The outermost nonzero mark wins: an error marked 2 around a cause marked 5 gives 2, and an
// unmarked one gives 5.
int Error::reason() const {
    if (!failed_) return 0;
    if (reason_ != 0 || !cause_) return reason_;
    return cause_->reason();
}

bool Error::contains(std::string_view text) const {
    return failed_ && message_.find(text) != std::string::npos;
}

ErrorKind Error::kind() const {
    if (!failed_) return ErrorKind::None;
    return cause_ ? cause_->kind() : kind_;
}

// Follows the causes just as kind() does, so that both describe the same failure.
int64_t Error::code() const { return cause_ ? cause_->code() : code_; }

namespace {

void appendArg(std::string& out, const FormatArg& a, char verb) {
    switch (a.kind) {
        case FormatArg::Kind::Text: out.append(a.text); return;
        case FormatArg::Kind::Bool: out.append(a.flag ? "true" : "false"); return;
        case FormatArg::Kind::Err: out.append(a.err->failed() ? a.err->message() : "<nil>"); return;
        case FormatArg::Kind::Signed: out.append(std::to_string(a.sint)); return;
        case FormatArg::Kind::Unsigned: {
            if (verb == 'x') {
                // A 64-bit number takes at most 16 hex digits and the closing NUL, which fits.
                char buf[24];
                std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(a.uint));
                out.append(buf);
            } else {
                out.append(std::to_string(a.uint));
            }
            return;
        }
    }
}

}  // namespace

std::string formatText(std::string_view format, const FormatArg* args, size_t count) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A lone % at the end has no verb after it and is copied as it stands.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        char verb = format[++i];
        if (verb == '%') {
            out.push_back('%');
        } else if (next < count) {
            appendArg(out, args[next++], verb);
        } else {
            // A verb without an argument stays visible: "%s" with no arguments gives "%!s".
            out.append("%!").push_back(verb);
        }
    }
    return out;
}

class ErrorFormatter {
public:
    // Must consume arguments exactly as formatText does ("%%" takes none, any other verb takes
    // one), or %w would pair with the wrong one. In "%s: %w" the error is argument 1.
    static Error build(std::string_view format, const FormatArg* args, size_t count) {
        Error e = Error::make(formatText(format, args, count));
        size_t next = 0;
        for (size_t i = 0; i + 1 < format.size(); ++i) {
            if (format[i] != '%') continue;
            char verb = format[++i];
            if (verb == '%') continue;
            if (next >= count) break;
            const FormatArg& a = args[next++];
            // The first failed %w becomes the cause; later ones add only their text. It is copied,
            // since the argument merely points at the caller's error.
            if (verb == 'w' && a.kind == FormatArg::Kind::Err && a.err->failed() && !e.cause_) {
                e.cause_ = std::make_shared<const Error>(*a.err);
            }
        }
        return e;
    }
};

void resultValueReadAfterFailure() {
    std::fputs("the value of a failed Result was read\n", stderr);
    std::abort();
}

Error errorfList(std::string_view format, const FormatArg* args, size_t count) {
    return ErrorFormatter::build(format, args, count);
}

}  // namespace qm
