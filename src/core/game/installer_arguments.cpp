/*
 * Turns the installer's argument list into options and options back into one command line, quoting
 * the target so that it survives splitting.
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
            // Repeating this flag is harmless, unlike a second target, which is rejected.
            out.FirstInstall = true;
        } else if (a == kTargetFlag && i + 1 < args.size() && !haveTarget) {
            // The next argument is taken whatever it looks like, even another flag; a --target
            // that comes last is rejected.
            out.Target = args[++i];
            haveTarget = true;
        } else if (a.rfind(std::string(kTargetFlag) + "=", 0) == 0 && !haveTarget) {
            // "--target=" gives an empty Target, which installerCommandLine then leaves out.
            out.Target = a.substr(kTargetFlag.size() + 1);
            haveTarget = true;
        } else {
            out.Rejected.push_back(a);
        }
    }
    return out;
}

std::string installerCommandLine(const InstallerArguments& opts) {
    std::string out;
    if (!opts.Target.empty()) out = std::string(kTargetFlag) + " " + quoteArgument(opts.Target);
    if (opts.FirstInstall) out += (out.empty() ? "" : " ") + std::string(kFirstInstallFlag);
    return out;
}

}  // namespace qm
