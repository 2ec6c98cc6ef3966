// Read, write, read again: the relaxed reader and the canonical writer must
// agree on every document, and neither may crash, leak or stall.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto first = qm::parseJSONBytes(input);
    if (first.error() || !first.value()) return 0;

    auto bytes = qm::jsonBytes(*first.value());
    if (bytes.error()) {
        std::fprintf(stderr, "writer refused a read document: %s\n", bytes.error().message().c_str());
        std::abort();
    }
    auto second = qm::parseJSONBytes(bytes.value());
    if (second.error() || !second.value() || !(*second.value() == *first.value())) {
        std::fprintf(stderr, "document changed on the way through the writer\n");
        std::abort();
    }
    auto again = qm::jsonBytes(*second.value());
    if (again.error() || again.value() != bytes.value()) {
        std::fprintf(stderr, "canonical form is not stable\n");
        std::abort();
    }
    return 0;
}
