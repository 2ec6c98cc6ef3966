// Requests for a job that runs once at a time, merged while it runs.
#include <gtest/gtest.h>

#include <string>

#include "app/run_merger.h"

namespace qm::shell {
namespace {

// Each row: a sequence of requests (r), ends (e) and drops (d), and what
// each answered: s started, m merged, a one more run, n nothing more.
TEST(RunMerger, RequestsWhileItRunsAreMergedIntoOneMoreRun) {
    struct Case {
        const char* name;
        std::string steps, answers;
    } cases[] = {
        {"one request, one run", "re", "sn"},
        {"three requests while it runs: one more run", "rrrree", "smmman"},
        {"a request after the end starts at once", "rere", "snsn"},
        {"a request during the merged run waits for it", "rreree", "smaman"},
        {"a dropped run lets the next start at once", "rrdre", "smdsn"},
    };
    for (const Case& c : cases) {
        RunMerger m;
        std::string got;
        for (char step : c.steps) {
            if (step == 'r') got += m.request() ? 's' : 'm';
            if (step == 'e') got += m.ended() ? 'a' : 'n';
            if (step == 'd') {
                m.dropped();
                got += 'd';
            }
        }
        EXPECT_EQ(got, c.answers) << c.name;
        EXPECT_FALSE(m.running() && c.answers.back() == 'n') << c.name;
    }
}

}  // namespace
}  // namespace qm::shell
