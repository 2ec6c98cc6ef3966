#include "core/files/ordered_work.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/files/paths.h"

namespace qm {

Error runInOrderOfIndex(size_t count, unsigned maxThreads, const std::function<Error(size_t)>& step) {
    std::vector<Error> errors(count);
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFailed{count};
    // Indices are claimed in order, so every step before a failure has been
    // claimed and runs, and the first failure in index order is known. A
    // step after a failure that is already known never starts; one that
    // started just before is undone by the caller's rollback, which covers
    // every step.
    const auto work = [&] {
        for (;;) {
            const size_t i = next++;
            if (i >= count || i > firstFailed.load()) break;
            errors[i] = step(i);
            if (!errors[i]) continue;
            size_t known = firstFailed.load();
            while (i < known && !firstFailed.compare_exchange_weak(known, i)) {
            }
        }
    };
    const size_t helpers = std::min<size_t>(count, std::max(1u, maxThreads)) - (count > 0 ? 1 : 0);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (Error& e : errors) {
        if (e) return std::move(e);
    }
    return Error();
}

unsigned threadsForPaths(const std::vector<std::string>& rels) {
    std::set<std::string, std::less<>> distinct;
    for (const std::string& rel : rels) distinct.insert(normPath(rel));
    return distinct.size() == rels.size() ? kFlushThreads : 1;
}

}  // namespace qm
