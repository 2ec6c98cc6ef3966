// Reading and editing a launcher's settings, per MiB of text, over one long
// bare token (a number in Battle.net's JSON, a word in Steam's KeyValues) and
// over a file shaped as a real one, measured in one run. A scan that takes
// linear time spends about as long per MiB on the one as on the other.
// Google Benchmark's table goes to stderr; stdout gets "name value" lines:
// the time per MiB of each run and, for each reader and edit, the ratio of
// its time per MiB over the largest long token to that over the realistic file.
// Usage: launcher_scan_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/game/battle_net_settings.h"
#include "core/game/launcher_settings_limit.h"
#include "core/game/steam_settings.h"

namespace {

using qm::kLauncherSettingsLimit;

constexpr size_t kMiB = 1u << 20;

// The edits set this; the texts hold an older, longer value, so that an edit
// of a text at the size limit stays within it.
constexpr std::string_view kArguments = "-mod Talvrin";

// {"pad": 777…7, "Games": {"osi": {"AdditionalLaunchArguments": "-mod Quillmere"}}}, size bytes long.
std::string battleNetLongToken(size_t size) {
    const std::string head = R"({"pad": )";
    const std::string games = R"(, "Games": {"osi": {"AdditionalLaunchArguments": "-mod Quillmere"}}})";
    return head + std::string(size - head.size() - games.size(), '7') + games;
}

// A Battle.net.config of a few hundred KiB: client settings, then many games,
// each with strings, numbers, booleans and an array.
std::string battleNetRealistic() {
    std::string t = "{\n  \"Client\": {\n";
    for (int i = 0; i < 400; ++i) {
        t += "    \"Setting" + std::to_string(i) + "\": \"" + std::to_string(i * 7919) + "\",\n";
    }
    t += "    \"HardwareAcceleration\": true\n  },\n  \"Games\": {\n";
    t += "    \"osi\": {\n      \"AdditionalLaunchArguments\": \"-mod Quillmere\",\n      \"LastPlayed\": \"1718000000\"\n    }";
    for (int g = 0; g < 1200; ++g) {
        t += ",\n    \"game" + std::to_string(g) + "\": {\n      \"LastActioned\": " + std::to_string(1700000000 + g) +
             ",\n      \"ServerUid\": \"eu-" + std::to_string(g) + "\",\n      \"Region\": null,\n      \"Visible\": " +
             (g % 2 ? "true" : "false") + ",\n      \"Versions\": [1, 2.5, -3e4, \"x\"]\n    }";
    }
    return t + "\n  }\n}\n";
}

const std::string kSteamHead = "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"apps\"\n\t\t\t\t{\n";
const std::string kSteamGame = "\t\t\t\t\t\"2536520\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-mod Quillmere\"\n\t\t\t\t\t}\n";
const std::string kSteamTail = "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";

// Another game's launch options one bare word, ended by its block's brace; size bytes in all.
std::string steamLongToken(size_t size) {
    const std::string open = "\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t";
    const std::string rest = "}\n" + kSteamGame + kSteamTail;
    return kSteamHead + open + std::string(size - kSteamHead.size() - open.size() - rest.size(), 'y') + rest;
}

// A localconfig.vdf of a few hundred KiB: many games, each with a few values and blocks.
std::string steamRealistic() {
    std::string t = kSteamHead;
    for (int g = 0; g < 1500; ++g) {
        const std::string tabs(6, '\t');
        t += "\t\t\t\t\t\"" + std::to_string(10 + g * 10) + "\"\n\t\t\t\t\t{\n";
        t += tabs + "\"LastPlayed\"\t\t\"" + std::to_string(1700000000 + g) + "\"\n";
        t += tabs + "\"Playtime\"\t\t\"" + std::to_string(g * 13) + "\"\n";
        t += tabs + "\"cloud\"\n" + tabs + "{\n" + tabs + "\t\"last_sync_state\"\t\t\"synchronized\"\n" + tabs + "}\n";
        t += tabs + "\"autocloud\"\n" + tabs + "{\n" + tabs + "\t\"lastlaunch\"\t\t\"" + std::to_string(1690000000 + g) +
             "\"\n" + tabs + "\t\"lastexit\"\t\t\"" + std::to_string(1690003600 + g) + "\"\n" + tabs + "}\n";
        t += "\t\t\t\t\t}\n";
    }
    return t + kSteamGame + kSteamTail;
}

void setPerMiB(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["MiB"] = static_cast<double>(text.size()) / kMiB;
    // Time per MiB of text (the table shows it in seconds with an SI prefix).
    state.counters["per_MiB"] = benchmark::Counter(static_cast<double>(text.size()) / kMiB,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void battleNetRead(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto read = qm::battleNetArguments(text);
        if (read != "-mod Quillmere") state.SkipWithError("the arguments do not read back");
        benchmark::DoNotOptimize(read);
    }
    setPerMiB(state, text);
}

void battleNetEdit(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto edited = qm::battleNetConfigWith(text, kArguments);
        if (edited.error()) state.SkipWithError(edited.error().message().c_str());
        benchmark::DoNotOptimize(edited);
    }
    setPerMiB(state, text);
}

void steamRead(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto read = qm::steamLaunchOptions(text);
        if (read != "-mod Quillmere") state.SkipWithError("the options do not read back");
        benchmark::DoNotOptimize(read);
    }
    setPerMiB(state, text);
}

void steamEdit(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto edited = qm::steamConfigWith(text, kArguments);
        if (edited.error()) state.SkipWithError(edited.error().message().c_str());
        benchmark::DoNotOptimize(edited);
    }
    setPerMiB(state, text);
}

using Bench = void (*)(benchmark::State&, const std::string&);
using Maker = std::string (*)(size_t);

// The long token at 80,000 bytes (small enough for a quadratic scan to
// finish) and at the largest size read.
void registerScanner(const char* name, Bench read, Bench edit, Maker longToken, std::string (*realistic)()) {
    for (auto [op, fn] : {std::pair{"read", read}, std::pair{"edit", edit}}) {
        const std::string base = std::string(name) + "_" + op;
        benchmark::RegisterBenchmark((base + "/long_token").c_str(),
                                     [fn, longToken](benchmark::State& s) { fn(s, longToken(s.range(0))); })
            ->Arg(80000)
            ->Arg(kLauncherSettingsLimit)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/realistic").c_str(),
                                     [fn, realistic](benchmark::State& s) { fn(s, realistic()); })
            ->Unit(benchmark::kMillisecond);
    }
}

// Keeps each run's time per MiB for the lines after the table.
class Summary : public benchmark::ConsoleReporter {
public:
    Summary() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto mib = run.counters.find("MiB");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0 || mib == run.counters.end()) {
                continue;
            }
            msPerMiB[run.benchmark_name()] = run.real_accumulated_time * 1000.0 / run.iterations / mib->second.value;
        }
    }
    std::map<std::string, double> msPerMiB;
};

std::string lineName(std::string name) {
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    registerScanner("battle_net", battleNetRead, battleNetEdit, battleNetLongToken, battleNetRealistic);
    registerScanner("steam", steamRead, steamEdit, steamLongToken, steamRealistic);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The table goes to stderr, so that stdout holds only the "name value" lines.
    Summary summary;
    summary.SetOutputStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();

    for (const auto& [name, ms] : summary.msPerMiB) std::printf("%s_ms_per_MiB %.4f\n", lineName(name).c_str(), ms);
    for (const char* base : {"battle_net_read", "battle_net_edit", "steam_read", "steam_edit"}) {
        const auto longest = summary.msPerMiB.find(std::string(base) + "/long_token/" + std::to_string(kLauncherSettingsLimit));
        const auto realistic = summary.msPerMiB.find(std::string(base) + "/realistic");
        if (longest == summary.msPerMiB.end() || realistic == summary.msPerMiB.end()) continue;
        std::printf("%s_long_token_vs_realistic %.3f\n", base, longest->second / realistic->second);
    }
    return 0;
}
