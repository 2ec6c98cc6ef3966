/*
 * Deletes old backups once the player agrees, with the work split between the window thread and a
 * worker. The press starts the worker, which reads the offer, waits for the player's answer,
 * deletes, and leaves its outcome in the shared state. The done message then brings the window
 * thread back to take that outcome and report it. No target is resolved or locked, so the shared
 * prologue for targets is skipped and the record mutex is taken directly.
 */
#include "main_windows/flows/tidy_flow.h"

#include <mutex>

#include "app/operation_descriptors.h"
#include "app/tidy_texts.h"
#include "core/operations/backup_deletion.h"
#include "main_windows/flows/list_workers.h"
#include "main_windows/flows/target_operation.h"
#include "main_windows/flows/window_actions.h"
#include "main_windows/system/app_window.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

const OperationDescriptor& tidyOperation() { return operationOf(OperationKind::TidyBackups); }

// The counts stay zero unless the player agreed to the deletion. They can be nonzero together with
// err when a deletion stopped partway.
struct TidyOutcome {
    Error err;
    bool nothingToTidy = false;
    bool declined = false;
    size_t deleted = 0;
    uint64_t bytes = 0;
    size_t kept = 0;  // offered, then needed by an operation started meanwhile
};

void tidyWorker(std::string installer) {
    TidyOutcome out;
    auto offer = currentTidyOffer(installer);
    if (!offer.ok()) {
        out.err = offer.error();
    } else if (offer.value().Offered.empty()) {
        out.nothingToTidy = true;
    } else if (!askPlayer(tidyQuestion(offer.value().Offered.size(), offer.value().Bytes),
                          std::string(tidyOperation().texts.confirmCaption))) {
        // The record mutex is not held while the question waits, so the offer may be outdated by
        // the time of the answer.
        out.declined = true;
    } else {
        // No operation's record is written while the records are read again
        // and their backups kept.
        std::lock_guard record(recordMutex());
        const DeletionResult done = DeleteBackups(installer, offer.value().Offered);
        out.err = done.err;
        out.deleted = done.Deleted.size();
        out.bytes = done.Bytes;
        out.kept = done.Kept.size();
    }
    // Each branch must end up here: the done message posted by this call is what lets the window
    // leave its busy state.
    handOver(std::move(out), OperationKind::TidyBackups);
}

}  // namespace

void beginTidy() {
    const OperationDescriptor& op = tidyOperation();
    if (refusedInTemporaryFolder(op.texts.confirmCaption)) return;
    startWriting(OperationKind::TidyBackups, [installer = app().installerFolder] { tidyWorker(installer); });
}

void onTidyDone() {
    const OperationDescriptor& op = tidyOperation();
    // Taken before any return, since this also ends the busy state.
    const TidyOutcome r = takeOutcome<TidyOutcome>();
    if (r.declined) {
        showStatus(op.texts.cancelledStatus);
        return;
    }
    if (r.nothingToTidy) {
        report(nothingToTidyLine(), op.texts.doneCaption, MB_ICONINFORMATION);
        return;
    }
    if (r.err) {
        std::string text = std::string(op.texts.failedPrefix) + r.err.message();
        // What left the list stays out of it; the next start removes the rest.
        if (r.deleted > 0) text += "\n\n" + tidyDoneLine(r.deleted, r.bytes, r.kept);
        report(text, op.texts.failedCaption, MB_ICONERROR);
    } else {
        report(tidyDoneLine(r.deleted, r.bytes, r.kept), op.texts.doneCaption, MB_ICONINFORMATION);
    }
    // Reached after an error too, because some backups may already be gone.
    refreshBackups();
}

}  // namespace qm::shell
