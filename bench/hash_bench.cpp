// Throughput of hashFile against `openssl dgst -sha256` on the same file.
// Usage: hash_bench [file-size-MiB] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <random>
#include <string>

#include "core/files/fingerprint.h"
#include "platform/platform.h"

namespace {

// Fills a temporary file with pseudo-random bytes, hashes it once untimed, then times hashFile and
// an openssl process in turn over three rounds. The shortest time of each side becomes its rate,
// and the file is removed before the results print. Both sides are measured through this
// conversion of a steady-clock span to fractional seconds.
double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::atol(argv[1]) : 512;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const std::string path = folder + "/qm-hash-bench-" + std::to_string(::getpid()) + ".bin";

    {
        auto f = qm::os::openReadWrite(path);
        if (f.error()) {
            std::fprintf(stderr, "%s\n", f.error().message().c_str());
            return 1;
        }
        std::string block(1 << 20, '\0');
        // The fixed seed gives the same bytes on each run, so runs of equal size hash equal
        // content.
        std::mt19937_64 rng(42);
        for (long i = 0; i < mib; ++i) {
            // Eight bytes are filled per step; the 1 MiB block takes exactly 131072 values,
            // leaving no tail.
            for (size_t k = 0; k + 8 <= block.size(); k += 8) {
                const uint64_t v = rng();
                std::memcpy(&block[k], &v, 8);
            }
            if (qm::Error e = qm::os::writeAll(f.value(), block.data(), block.size())) {
                std::fprintf(stderr, "%s\n", e.message().c_str());
                return 1;
            }
        }
        (void)qm::os::close(f.value());
    }

    // Warm the page cache so that both sides read from memory.
    (void)qm::hashFile(path);

    // Start values far above a real timing, so the first round replaces them.
    double ours = 1e9, theirs = 1e9;
    std::string digest;
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = qm::hashFile(path);
        ours = std::min(ours, seconds(std::chrono::steady_clock::now() - t0));
        digest = r.value();

        t0 = std::chrono::steady_clock::now();
        // This side's time includes starting a shell and openssl, a fixed cost that weighs more on
        // small files.
        const std::string cmd = "openssl dgst -sha256 '" + path + "' > /dev/null";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "openssl dgst failed\n");
            return 1;
        }
        theirs = std::min(theirs, seconds(std::chrono::steady_clock::now() - t0));
    }
    (void)qm::os::removeFile(path);

    const double mb = static_cast<double>(mib);
    std::printf("hashFile_MiB_per_s %.1f\n", mb / ours);
    std::printf("openssl_MiB_per_s %.1f\n", mb / theirs);
    std::printf("hash_buffer_bytes %zu\n", qm::kHashBufferSize);
    // Both sides hash the same size, so the speed ratio is the times inverted: 0.5 s against 1.0 s
    // prints 2.000, hashFile being twice as fast.
    std::printf("hash_vs_openssl %.3f\n", theirs / ours);
    return 0;
}
