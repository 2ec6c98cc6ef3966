// Peak resident memory of inspecting a payload and building an install plan
// from it, against the payload's size.
// Usage: plan_memory <installer folder holding data/> [target data root]
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "core/operations/install_plan.h"
#include "platform/platform.h"

namespace {

// Samples the process's peak resident size before any work, after ValidateSource and after
// BuildInstallPlan has used the resulting session. The peak never falls, so the samples must be
// taken in that order, and each includes everything before it.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plan_memory <installer folder> [target data root]\n");
        return 2;
    }
    const std::string target = argc > 2 ? argv[2] : "/tmp/qm-plan-memory-target/x.mpq/data";
    const long before = peakKiB();
    auto session = qm::ValidateSource(argv[1]);
    if (session.error()) {
        std::fprintf(stderr, "%s\n", session.error().message().c_str());
        return 1;
    }
    const long afterInspect = peakKiB();
    qm::ShrineOptions options;
    options.Enabled.fill(true);
    options.ShowBonus.fill(true);
    auto plan = qm::BuildInstallPlan(session.value(), target, options);
    if (plan.error()) {
        std::fprintf(stderr, "%s\n", plan.error().message().c_str());
        return 1;
    }
    // Equal to the previous sample when planning stays below the peak that inspection reached.
    const long afterPlan = peakKiB();
    // Counts only the content held in the writes, not their paths or container overhead.
    uint64_t planBytes = 0;
    for (const auto& w : plan.value().Writes) planBytes += w.Data.size();
    std::printf("peak_rss_start_kib %ld\n", before);
    std::printf("peak_rss_after_inspect_kib %ld\n", afterInspect);
    std::printf("peak_rss_after_plan_kib %ld\n", afterPlan);
    std::printf("plan_bytes %llu\n", static_cast<unsigned long long>(planBytes));
    // Measured from the start, so inspection counts too: peaks of 10000, 30000 and 42000 KiB print
    // 32000.
    std::printf("plan_peak_growth_kib %ld\n", afterPlan - before);
    return 0;
}
