#pragma once
// A count a long run sets through the environment (more steps, kills or
// sweeps than the test command's), read the one way every test reads it.

#include <cstdlib>

namespace qm::test {

// The variable's value when it is a positive whole number, else fallback.
inline long fromEnvironment(const char* name, long fallback) {
    if (const char* s = std::getenv(name)) {
        const long v = std::atol(s);
        if (v > 0) return v;
    }
    return fallback;
}

}  // namespace qm::test
