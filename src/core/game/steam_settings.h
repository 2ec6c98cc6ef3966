#pragma once
// The game's launch options in one Steam account's localconfig.vdf
// (KeyValues: UserLocalConfigStore, Software, Valve, Steam, apps, 2536520,
// LaunchOptions; keys in any letter case), read and changed in the file's
// own text. An edit changes that one value, or inserts the one block or key
// that holds it, and leaves every other byte; it is refused unless the result
// reads back the new value and every other value as before.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

inline constexpr std::string_view kSteamAppId = "2536520";

// The options, or nothing when the account's settings do not hold them.
std::optional<std::string> steamLaunchOptions(std::string_view vdfText);
// Whether the account's settings hold a block for the game (it was played there).
bool steamHasGame(std::string_view vdfText);
Result<std::string> steamConfigWith(std::string_view vdfText, std::string_view options);

// The account Steam itself marks as the last to sign in (config\loginusers.vdf:
// users, <SteamID64>, MostRecent "1"): its folder name under userdata (the
// 32-bit account id) and the name it shows. Nothing when none is marked.
struct SteamLogin {
    std::string AccountId;
    std::string Name;
};
std::optional<SteamLogin> mostRecentSteamLogin(std::string_view loginUsersText);

}  // namespace qm
