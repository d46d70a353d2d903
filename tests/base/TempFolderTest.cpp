/*
 * Checks that the temporary folder's path can take a file name directly, repeats between calls and
 * leads to a directory open to its owner alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/TempFolder.h"

namespace lumivale {
namespace {

TEST(TempFolder, IsPrivateStableAndEndsWithASeparator) {
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(TempFolder(), folder);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

}  // namespace
}  // namespace lumivale
