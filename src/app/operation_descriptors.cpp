/*
 * Holds one constant table that pairs an operation kind with its record name and its texts for the
 * player, and answers two lookups by walking it. One goes from a kind to its entry and falls back
 * to the first entry; the other goes from a recorded name back to an entry and may answer null.
 * Both hand out a reference or pointer into the table, which lives as long as the program, so the
 * caller has nothing to free.
 */
#include "app/operation_descriptors.h"

#include <array>

#include "core/operations/backup_store.h"
#include "core/operations/journal.h"

namespace qm::shell {

namespace {

// The close refusal of install and restore is the one players have always seen.
constexpr std::string_view kInstallOrRestoreRunning = "설치 또는 복구가 진행 중입니다. 끝난 뒤에 창을 닫아 주세요.";

// Designated initializers must follow the member order of the structs. A field left out keeps its
// empty default: Undo, LauncherChange and TidyBackups have no record, Restore and Undo no
// cancelledStatus. Install has to stay first, because operationOf falls back to index 0.
const std::array<OperationDescriptor, 6> kOperations{{
    {.kind = OperationKind::Install,
     .record = kOperationInstall,
     .texts = {.name = "설치",
               .interruptedName = "설치",
               .confirmCaption = "설치 확인",
               .doneCaption = "설치 완료",
               .failedCaption = "설치 실패",
               .failedPrefix = "설치 실패: ",
               .busyStatus = "대상 사전 검사 및 병합 계획 생성 중...",
               .cancelledStatus = "설치가 취소되었습니다.",
               .closeRefusal = kInstallOrRestoreRunning}},
    {.kind = OperationKind::Restore,
     .record = kOperationRestore,
     .texts = {.name = "복구",
               .interruptedName = "백업 복구",
               .confirmCaption = "백업 복구",
               .doneCaption = "백업 복구",
               .failedCaption = "백업 복구",
               .failedPrefix = "복구 실패: ",
               .busyStatus = "백업 복구 준비 중...",
               .closeRefusal = kInstallOrRestoreRunning}},
    {.kind = OperationKind::Remove,
     .record = kOperationRemove,
     .texts = {.name = "제거",
               .interruptedName = "제거",
               .confirmCaption = "제거 확인",
               .doneCaption = "제거 완료",
               .failedCaption = "제거 실패",
               .failedPrefix = "제거 실패: ",
               .busyStatus = "대상 사전 검사 및 제거 계획 생성 중...",
               .cancelledStatus = "제거가 취소되었습니다.",
               .closeRefusal = "제거가 진행 중입니다. 끝난 뒤에 창을 닫아 주세요."}},
    {.kind = OperationKind::Undo,
     .texts = {.name = "되돌리기",
               .interruptedName = "되돌리기",
               .confirmCaption = "중단된 작업",
               .doneCaption = "중단된 작업",
               .failedCaption = "중단된 작업",
               .failedPrefix = "되돌리기 실패: ",
               .busyStatus = "중단된 작업을 되돌리는 중...",
               .closeRefusal = "중단된 작업을 되돌리는 중입니다. 끝난 뒤에 창을 닫아 주세요."}},
    {.kind = OperationKind::LauncherChange,
     .texts = {.name = "실행 옵션 변경",
               .interruptedName = "실행 옵션 변경",
               .confirmCaption = "실행 옵션 넣기",
               .doneCaption = "실행 옵션 넣기",
               .failedCaption = "실행 옵션 넣기",
               .failedPrefix = "실행 옵션을 바꾸지 못했습니다: ",
               .busyStatus = "실행 옵션을 바꾸는 중...",
               .cancelledStatus = "실행 옵션을 바꾸지 않았습니다.",
               .closeRefusal = "실행 옵션을 바꾸는 중입니다. 끝난 뒤에 창을 닫아 주세요."}},
    // Deletes backups, the player's own request: no target and no record.
    {.kind = OperationKind::TidyBackups,
     .texts = {.name = "백업 정리",
               .interruptedName = "백업 정리",
               .confirmCaption = "오래된 백업 정리",
               .doneCaption = "오래된 백업 정리",
               .failedCaption = "오래된 백업 정리",
               .failedPrefix = "백업 정리 실패: ",
               .busyStatus = "정리할 오래된 백업을 찾는 중...",
               .cancelledStatus = "백업을 지우지 않았습니다.",
               .closeRefusal = "오래된 백업을 정리하는 중입니다. 끝난 뒤에 창을 닫아 주세요."}},
}};

}  // namespace

const OperationDescriptor& operationOf(OperationKind kind) {
    for (const OperationDescriptor& op : kOperations) {
        if (op.kind == kind) return op;
    }
    // Reached only for a kind without an entry: a reference cannot be null, so the Install entry
    // stands in.
    return kOperations[0];
}

const OperationDescriptor* operationRecordedAs(std::string_view record) {
    // Three entries have an empty record, so without this check an empty name would match Undo,
    // the first of them.
    if (record.empty()) return nullptr;
    for (const OperationDescriptor& op : kOperations) {
        // The comparison is exact, case included. op is a reference, so its address is that of the
        // table entry and stays valid after the loop.
        if (op.record == record) return &op;
    }
    return nullptr;
}

}  // namespace qm::shell
