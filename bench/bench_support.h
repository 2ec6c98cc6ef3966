#pragma once
// What the benchmarks share: how they time what they measure, and the
// choices they install.

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/payload/catalogue.h"

namespace qm::bench {

inline double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best of a few runs, to keep one slow moment of the machine out.
inline double best(int runs, const std::function<void()>& f) {
    double b = 1e300;
    for (int i = 0; i < runs; ++i) b = std::min(b, seconds(f));
    return b;
}

// Every shrine's caption, with or without its bonus value.
inline ShrineOptions allOn(bool bonus) {
    ShrineOptions o;
    o.Enabled.fill(true);
    o.ShowBonus.fill(bonus);
    return o;
}

}  // namespace qm::bench
