#pragma once
// Every operation that changes a target or another program's file, described
// once: the name its record, failure log and phase use, and its Korean name,
// captions and texts. A new operation is its flow file, one entry here, the
// message its worker posts (operation_messages) and its handler beside the
// others in window_proc.

#include <string_view>

namespace qm::shell {

enum class OperationKind { Install, Restore, Remove, Undo, LauncherChange, TidyBackups };

struct OperationTexts {
    std::string_view name;             // in a sentence: "설치하지 않았습니다"
    std::string_view interruptedName;  // the offer of an interrupted one: "지난번 설치 작업이"
    std::string_view confirmCaption;
    std::string_view doneCaption;
    std::string_view failedCaption;
    std::string_view failedPrefix;     // before the error: "설치 실패: "
    std::string_view busyStatus;       // while its worker runs
    std::string_view cancelledStatus = {};  // the player said no; empty where no question is asked
    std::string_view closeRefusal;     // the window asked to close while it runs
};

struct OperationDescriptor {
    OperationKind kind;
    // The record's operation, the failure log's phase and its name
    // ("install", "..._INSTALL_FAILED.log"); empty for one that keeps no record.
    std::string_view record = {};
    OperationTexts texts;
};

const OperationDescriptor& operationOf(OperationKind kind);
// The operation a record names; null for a name no operation writes.
const OperationDescriptor* operationRecordedAs(std::string_view record);

}  // namespace qm::shell
