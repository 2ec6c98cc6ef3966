/*
 * Turns the installer's options into a command line and reads them back from split arguments.
 * installerCommandLine passes the target through quoteArgument, so that a path with blanks arrives
 * as one argument; Rejected is not written out.
 */
#include "core/game/installer_arguments.h"

namespace qm {

namespace {

constexpr std::string_view kTargetFlag = "--target";
constexpr std::string_view kFirstInstallFlag = "--first-install";

}  // namespace

InstallerArguments parseInstallerArguments(const std::vector<std::string>& args) {
    InstallerArguments out;
    bool haveTarget = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == kFirstInstallFlag) {
            out.FirstInstall = true;
        } else if (a == kTargetFlag && i + 1 < args.size() && !haveTarget) {
            // The value is consumed together with its flag. A second target flag, or one with
            // nothing after it, lands in Rejected instead, so the first target stands.
            out.Target = args[++i];
            haveTarget = true;
        } else if (a.rfind(std::string(kTargetFlag) + "=", 0) == 0 && !haveTarget) {
            out.Target = a.substr(kTargetFlag.size() + 1);
            haveTarget = true;
        } else {
            out.Rejected.push_back(a);
        }
    }
    return out;
}

// Backslashes are literal except before a quote, where each one doubles; a
// quote is escaped with a backslash.
std::string quoteArgument(std::string_view arg) {
    // Without blanks or quotes the text can go bare, backslashes included. An empty argument needs
    // its quotes, or it would vanish from the line.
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

std::string installerCommandLine(const InstallerArguments& opts) {
    std::string out;
    if (!opts.Target.empty()) out = std::string(kTargetFlag) + " " + quoteArgument(opts.Target);
    if (opts.FirstInstall) out += (out.empty() ? "" : " ") + std::string(kFirstInstallFlag);
    return out;
}

}  // namespace qm
