#pragma once
// The logic's own refusals that a caller acts on (the window adds a line of
// help for each), so that no caller has to recognise an error by its text.
// An Error carries one as its reason.

#include <string>
#include <utility>

#include "base/error.h"

namespace qm {

enum class Refusal : int {
    None = 0,
    TargetEmpty,
    ModFolderExists,     // a first install where the mod folder is already made
    GameDataFolder,      // a data folder that is not inside a .mpq folder
    MpqWithoutData,      // the .mpq folder holds no data folder
    NoMpq,
    SeveralMpq,
    TargetInUse,         // another installer holds the target's lock
    PayloadIncomplete,   // the exe or a payload file is not beside it
    SourceChanged,       // the payload changed after it was inspected
};

// The same error, marked as the given refusal.
inline Error refused(Refusal why, const Error& err) { return err.withReason(static_cast<int>(why)); }
inline Error refused(Refusal why, std::string message) { return refused(why, Error::make(std::move(message))); }

// The refusal this error or a cause it wraps names; None for any other failure.
inline Refusal refusalOf(const Error& err) { return static_cast<Refusal>(err.reason()); }

}  // namespace qm
