#pragma once
// What a sweep of an operation found, run by run (each with a fault injected,
// the power cut or the process killed), and the one judgement of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm::test {

// A count the sweep must pass to have tried what it names: so many faults
// injected, cuts made, kills before the end, changes the seam told of.
struct Reached {
    const char* what;
    uint64_t count;
    uint64_t moreThan;
};

struct SweepTally {
    uint64_t runs = 0;                // runs judged
    uint64_t kept = 0;                // of them, those that kept every invariant
    std::vector<std::string> broken;  // those that did not (the first few), and runs that could not be judged
    std::vector<Reached> reached;     // set by the sweep once it has run
};

// The sweep reached what it tries, and every run it judged kept every invariant.
inline void expectAllKept(const SweepTally& t) {
    for (const Reached& r : t.reached) EXPECT_GT(r.count, r.moreThan) << r.what;
    EXPECT_EQ(t.kept, t.runs);
    for (const std::string& b : t.broken) ADD_FAILURE() << b;
}

}  // namespace qm::test
