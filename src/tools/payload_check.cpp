// Inspects a payload the way the installer's Inspect button does, for the
// packaging script: prints the installer's own result text, exit status 1
// when the payload would be refused.
// Usage: payload_check <folder holding data/>
#include <cstdio>

#include "core/payload/source_inspection.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: payload_check <folder holding data/>\n");
        return 2;
    }
    auto session = qm::ValidateSource(argv[1]);
    if (session.error()) {
        std::printf("검사 실패: %s\n", session.error().message().c_str());
        return 1;
    }
    std::printf("검사 성공: 계약 source %zu개 확인\n", session.value().Fingerprints.size());
    return 0;
}
