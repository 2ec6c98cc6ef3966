/*
 * Checks SHA-256 digests from hashBytes and hashFile against fixed hex strings, then uses
 * hashBytes as the reference for a file too big for one buffer. The last test checks that a
 * missing file and a failing read each reach the caller as an error with no value.
 */
#include <gtest/gtest.h>

#include "core/files/fingerprint.h"
#include "platform/fault_injection.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

TEST(Fingerprint, KnownDigestsOfBytesAndFiles) {
    struct Case {
        std::string data;
        const char* want;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(hashBytes(c.data), c.want);
        test::writeFile(dir / "f.bin", c.data);
        auto r = hashFile(dir / "f.bin");
        ASSERT_FALSE(r.error()) << r.error().message();
        EXPECT_EQ(r.value(), c.want);
    }
}

TEST(Fingerprint, FileLargerThanTheBufferHashesLikeItsBytes) {
    test::TempDir dir;
    std::string data(kHashBufferSize * 2 + 12345, '\0');
    // The product alone repeats every 256 bytes; the shift adds one per 512, so offsets 0 and 512
    // hold 0 and 1.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 9));
    test::writeFile(dir / "big.bin", data);
    auto r = hashFile(dir / "big.bin");
    ASSERT_FALSE(r.error());
    EXPECT_EQ(r.value(), hashBytes(data));
}

TEST(Fingerprint, OpenAndReadErrorsComeBackUnchanged) {
    test::TempDir dir;
    auto missing = hashFile(dir / "none.bin");
    EXPECT_TRUE(missing.error().isNotFound());
    EXPECT_FALSE(missing.ok());

    test::writeFile(dir / "f.bin", "data");
    // The fault state outlives a single call, so it is cleared before arming and again right after
    // hashFile, keeping the injected error out of later reads.
    os::fault::reset();
    os::fault::failCall(os::Op::Read, 1, Error::make("injected read error"));
    auto failed = hashFile(dir / "f.bin");
    os::fault::reset();
    EXPECT_EQ(failed.error().message(), "injected read error");
    EXPECT_FALSE(failed.ok());
}

}  // namespace
}  // namespace qm
