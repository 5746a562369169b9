/*
 * Checks SHA-256 digests of files and of in-memory text against one table of known values.
 * FileSHA256 and ComputeHash run on the same paths, which also fixes how the second puts "hash
 * file" and the path before the first's message while the cause stays recognizable. The failure
 * cases cover a path that is missing, one that opens but cannot be read, and two that are not
 * regular files. The in-memory test drives Sha256 in its required order: Create, Update for each
 * piece, then FinalHex.
 */
#include "platform/file_digest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/sha256.h"
#include "support/file_system_skips.h"
#include "support/isolated_home.h"
#include "support/pipe_guard.h"

namespace kestrova {
namespace {

using ::testing::StartsWith;

// The digest is 64 lower-case hex digits and is compared as text, so upper-case output would fail.
struct Vector {
  std::string content;
  std::string digest;
};

// FIPS 180-4 examples; the long ones span several read pieces and end inside one.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class FileHashTest : public testing::IsolatedHomeTest {};

TEST_F(FileHashTest, KnownDigests) {
  for (const Vector& v : kVectors) {
    // The same name is written again in each round, so a digest must reflect what the file holds
    // now, not what it held before.
    const std::string file = WriteFile("data.bin", v.content);
    const auto digest = platform::FileSHA256(file);
    ASSERT_TRUE(digest.has_value()) << digest.error().Message();
    EXPECT_EQ(*digest, v.digest) << v.content.size() << " bytes";
    const auto wrapped = platform::ComputeHash(file);
    ASSERT_TRUE(wrapped.has_value()) << wrapped.error().Message();
    EXPECT_EQ(*wrapped, v.digest);
  }
}

TEST_F(FileHashTest, MissingFileFailsToOpen) {
  const std::string missing = PathIn("missing.go");
  const auto digest = platform::FileSHA256(missing);
  ASSERT_FALSE(digest.has_value());
  // Only the start is compared, because the words after it come from the system and differ between
  // platforms.
  EXPECT_THAT(digest.error().Message(), StartsWith("open file: open " + missing + ": "));
  EXPECT_TRUE(digest.error().IsNotExist());

  const auto wrapped = platform::ComputeHash(missing);
  ASSERT_FALSE(wrapped.has_value());
  // The wrapper repeats the inner message in full, so this comparison needs no system wording of
  // its own.
  EXPECT_EQ(wrapped.error().Message(), "hash file " + missing + ": " + digest.error().Message());
  EXPECT_TRUE(wrapped.error().IsNotExist());
}

TEST_F(FileHashTest, ReadFailureIsAHashError) {
  // A regular file that opens but cannot be read from its start.
  const std::string memory = "/proc/self/mem";
  // Where a leading slash does not make a path absolute, or there is no such file, the case cannot
  // be set up.
  if (!path::IsAbs(memory) || !platform::Exists(memory)) {
    GTEST_SKIP() << "no " << memory << " on this system";
  }
  // Reading starts at address 0, which is not mapped in the process. The open succeeds and the
  // first read fails, which takes the code past its open step.
  const auto digest = platform::ComputeHash(memory);
  ASSERT_FALSE(digest.has_value());
  EXPECT_EQ(digest.error().Message(),
            "hash file " + memory + ": hash file: read " + memory + ": Input/output error");
  // The error code must survive both prefixes added to the message.
  EXPECT_EQ(digest.error().Code(), std::errc::io_error);
}

TEST_F(FileHashTest, AFolderIsNotOpened) {
  const auto digest = platform::FileSHA256(Home());
  ASSERT_FALSE(digest.has_value());
  EXPECT_EQ(digest.error().Message(), "open file: open " + Home() + ": not a regular file");
  EXPECT_TRUE(digest.error().Is(platform::ErrNotRegularFile));
}

TEST_F(FileHashTest, APipeIsNeverWaitedOn) {
  KESTROVA_SKIP_WITHOUT_NAMED_PIPES();
  const std::string fifo = PathIn("pipe.go");
  ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
  // No writer ever opens the pipe, so a blocking open would never return. The call therefore runs
  // inside a helper instead of directly.
  const auto digest = testing::ReturnsWithoutWaitingOn(fifo, [&] { return platform::FileSHA256(fifo); });
  ASSERT_FALSE(digest.has_value());
  EXPECT_EQ(digest.error().Message(), "open file: open " + fifo + ": not a regular file");
  EXPECT_TRUE(digest.error().Is(platform::ErrNotRegularFile));
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  for (const Vector& v : kVectors) {
    // SHA-256 works on blocks of 64 bytes. Sizes 63 and 65 make the pieces drift across block
    // borders, 64 hits them exactly and 4096 brings many blocks at once.
    for (const size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4096}}) {
      if (piece == 1 && v.content.size() > 100000) continue;  // adds time, not coverage
      auto hasher = Sha256::Create();
      ASSERT_TRUE(hasher.has_value()) << hasher.error().Message();
      // substr shortens the last piece: a million bytes in pieces of 65 end with one of 40. Empty
      // content skips the loop, so FinalHex must also work without any Update.
      for (size_t at = 0; at < v.content.size(); at += piece) {
        ASSERT_TRUE(hasher->Update(std::string_view(v.content).substr(at, piece)).has_value());
      }
      const auto digest = hasher->FinalHex();
      ASSERT_TRUE(digest.has_value()) << digest.error().Message();
      EXPECT_EQ(*digest, v.digest) << v.content.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace kestrova
