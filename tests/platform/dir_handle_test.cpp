// Opening files and folders below a folder handle: links followed only when asked for.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/path.h"
#include "platform/dir_handle.h"
#include "platform/file.h"
#include "support/file_system_skips.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

// Each test starts with two sibling folders that both hold a file.txt, but with different content.
// A read that strayed through the folder link would therefore return "outside" instead of
// "content".
class DirHandleTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    WriteFile("dir/file.txt", "content");
    WriteFile("outside/file.txt", "outside");
  }
  // A link to a file and one to a folder outside.
  void MakeLinks() {
    // A relative target is resolved from the folder that holds the link, so this one leads to
    // dir/file.txt. The folder link gets an absolute target, which takes it out of dir.
    ASSERT_TRUE(CreateSymlink("file.txt", PathIn("dir/link.txt")).has_value());
    ASSERT_TRUE(CreateSymlink(PathIn("outside"), PathIn("dir/folder-link")).has_value());
  }
};

// Takes the handle by value, so the caller gives it up. One Read into 64 bytes is enough for the
// short texts used here: "content" sets n to 7 and the buffer is cut to that. A failed read goes
// back to the caller as the error.
Result<std::string> ReadAll(File file) {
  std::string content(64, '\0');
  TRY_ASSIGN(const size_t n, file.Read(content.data(), content.size()));
  content.resize(n);
  return content;
}

TEST_F(DirHandleTest, OpenReadOpensOnlyRegularFiles) {
  auto dir = DirHandle::Open(PathIn("dir"), false);
  ASSERT_TRUE(dir.has_value()) << dir.error().Message();
  ASSERT_TRUE(MakeDirs(PathIn("dir/folder")).has_value());
  // None of the names in this loop is a link, so the flag must make no difference to the results.
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    auto plain = dir->OpenRead("file.txt", follow);
    ASSERT_TRUE(plain.has_value()) << plain.error().Message();
    EXPECT_EQ(ReadAll(std::move(*plain)).value_or(""), "content");

    // A folder exists but is the wrong kind, so its error must differ from that of a missing name.
    // Callers can then tell the two apart.
    auto folder = dir->OpenRead("folder", follow);
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().Is(ErrNotRegularFile)) << folder.error().Message();

    auto missing = dir->OpenRead("missing.txt", follow);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().IsNotExist());
  }
}

TEST_F(DirHandleTest, OpenReadFollowsALinkOnlyWhenAsked) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  MakeLinks();
  auto dir = DirHandle::Open(PathIn("dir"), false);
  ASSERT_TRUE(dir.has_value()) << dir.error().Message();
  auto followed = dir->OpenRead("link.txt", true);
  ASSERT_TRUE(followed.has_value()) << followed.error().Message();
  EXPECT_EQ(ReadAll(std::move(*followed)).value_or(""), "content");
  // Same handle and same link as above, so only the flag decides. The refusal must carry the
  // system's own code for a link met where none is allowed.
  auto refused = dir->OpenRead("link.txt", false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Code(), std::errc::too_many_symbolic_link_levels);
}

TEST_F(DirHandleTest, OpenReadNeverWaitsOnAPipe) {
  KESTROVA_SKIP_WITHOUT_NAMED_PIPES();
  const std::string fifo = PathIn("dir/pipe");
  // Nothing ever opens this pipe for writing, and a plain blocking open for reading waits for a
  // writer, so an OpenRead that waited would hang here. The quotes keep a path with spaces as one
  // shell word.
  ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
  auto dir = DirHandle::Open(PathIn("dir"), false);
  ASSERT_TRUE(dir.has_value()) << dir.error().Message();
  for (const bool follow : {false, true}) {
    auto pipe = dir->OpenRead("pipe", follow);
    ASSERT_FALSE(pipe.has_value());
    EXPECT_TRUE(pipe.error().Is(ErrNotRegularFile)) << pipe.error().Message();
  }
}

TEST_F(DirHandleTest, AFolderThatIsALinkIsNeverOpenedAsOne) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  MakeLinks();
  // Here the link is the last part of the path that OpenExact is given.
  auto exact = DirHandle::OpenExact(PathIn("dir/folder-link"));
  ASSERT_FALSE(exact.has_value());
  EXPECT_TRUE(exact.error().Is(ErrLinkOnPath)) << exact.error().Message();

  auto root = DirHandle::OpenExact(PathIn("dir"));
  ASSERT_TRUE(root.has_value()) << root.error().Message();
  FolderCursor folders(*root);
  // Now the link is in the middle of a relative path. It is refused although a real file.txt lies
  // behind it.
  auto place = folders.Locate("folder-link/file.txt", false);
  ASSERT_FALSE(place.has_value());
  EXPECT_TRUE(place.error().Is(ErrLinkOnPath)) << place.error().Message();
  // The refusal must leave the cursor usable. A name without a folder part belongs to the root
  // itself.
  auto own = folders.Locate("file.txt", false);
  ASSERT_TRUE(own.has_value()) << own.error().Message();
  EXPECT_EQ(own->name, "file.txt");
  EXPECT_EQ(own->folder->Path(), PathIn("dir"));
}

TEST_F(DirHandleTest, ACursorFindsEveryFolderWhicheverItWasInBefore) {
  auto root = DirHandle::OpenExact(PathIn("dir"));
  ASSERT_TRUE(root.has_value()) << root.error().Message();
  FolderCursor folders(*root);
  // Down, to a sibling, up, to the root, below the folders a cursor keeps open, and back.
  for (const std::string rel :
       {"a/b/c", "a/b/d", "a", "", "1/2/3/4/5/6/7/8", "1/2/3/4/5/6/7/9", "1/2/3/4/5/6/x", "1/y",
        "a/b/c", "1/2/3/4/5/6/7/8"}) {
    SCOPED_TRACE(rel);
    // With true, folders that do not exist yet are made on the way, as on the first visit to
    // "a/b/c". Later visits find them in place.
    auto made = folders.Locate(path::Join(rel, "new.txt"), true);
    ASSERT_TRUE(made.has_value()) << made.error().Message();
    EXPECT_EQ(made->folder->Path(), path::Join(PathIn("dir"), rel));
    EXPECT_EQ(made->name, "new.txt");
    // The path above is only text. Asking the handle for "." shows that it really has a folder
    // open.
    EXPECT_TRUE(made->folder->Entry(".").value_or(FileInfo{}).IsDir());
  }
}

}  // namespace
}  // namespace kestrova::platform
