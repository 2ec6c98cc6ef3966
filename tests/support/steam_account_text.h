#pragma once
// The settings of a Steam account (userdata\<id>\config\localconfig.vdf) as
// Steam writes them, for tests that lay out a Steam install.

#include <string>
#include <string_view>

namespace qm::test {

// One game's block of the Apps list, with its launch options.
inline std::string steamAppBlock(std::string_view appId, std::string_view launchOptions) {
    return "\t\t\t\t\t\"" + std::string(appId) + "\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"" +
           std::string(launchOptions) + "\"\n\t\t\t\t\t}\n";
}

// An account's whole settings file whose Apps list holds apps (blocks as above).
inline std::string steamLocalConfig(const std::string& apps) {
    return "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
           "\t\t\t\t\"Apps\"\n\t\t\t\t{\n" + apps + "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

}  // namespace qm::test
