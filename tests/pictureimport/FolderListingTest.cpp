// The files a saver is made from: every file below the folders, hidden ones left out, in the
// order a person reads the names.
#include <gtest/gtest.h>

#include <algorithm>

#include "package/TestPackages.h"
#include "pictureimport/FolderListing.h"
#include "pictureimport/PictureFormat.h"

namespace lumivale::test {
namespace {

TEST(NaturalLess, NumbersByValueAndLettersWithoutCase) {
    // IMG_02.jpg and img_2.jpg tie both by value and without case. std::sort keeps no order among
    // equals, so NaturalLess itself has to settle such ties for the result to be fixed.
    std::vector<std::string> names = {"IMG_10.jpg", "img_2.jpg",  "IMG_1.jpg",  "b.jpg",
                                      "A.jpg",      "IMG_02.jpg", "2020/x.jpg", "10/a.jpg"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names,
              (std::vector<std::string>{"10/a.jpg", "2020/x.jpg", "A.jpg", "b.jpg", "IMG_1.jpg",
                                        "IMG_02.jpg", "img_2.jpg", "IMG_10.jpg"}));
}

TEST(FolderListing, EveryFileBelowEachFolderInNameOrder) {
    ScratchDir dir;
    for (const char* name :
         {"a/IMG_10.jpg", "a/IMG_9.jpg", "a/sub/deeper/clip.webm", "a/sub/notes.txt",
          "a/.thumbnails/IMG_9.jpg", "a/.hidden.jpg", "b/z.png"}) {
        std::filesystem::create_directories((dir / name).parent_path());
        // The content does not matter: notes.txt is listed too, so choosing by type is not done
        // here.
        dir.Write(name, {1, 2, 3});
    }
    // The link leads back to the folder that holds it; following it would list the same files
    // again under a/loop.
    std::filesystem::create_directory_symlink(dir / "a", dir / "a" / "loop");
    const auto files = ListFolderFiles({dir / "a", dir / "b"});
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.lexically_relative(dir.Path()).string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"a/IMG_9.jpg", "a/IMG_10.jpg", "a/sub/deeper/clip.webm",
                                        "a/sub/notes.txt", "b/z.png"}));
    // A missing folder is an error, not an empty list.
    EXPECT_THROW(ListFolderFiles({dir / "missing"}), std::runtime_error);
}

TEST(PictureFormat, TheFirstBytesTellTheFormat) {
    const auto bytes = [](std::string_view s) {
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    using F = TPictureFormat;
    // Heads with zero bytes carry their length, because a string_view made from a plain literal
    // stops at the first zero. The literals with \x18 are split after it, since the f of ftyp
    // would otherwise be read as another hex digit. The Avif case has mif1 as its first brand, so
    // the later avif brand must decide.
    const std::pair<std::string_view, F> cases[] = {
        {std::string_view("\xFF\xD8\xFF\xE0", 4), F::Jpeg},
        {std::string_view("\x89PNG\r\n\x1a\n", 8), F::Png},
        {"GIF89a", F::Gif},
        {std::string_view("BM\0\0\0\0\0\0\0\0\0\0\0\0", 14), F::Bmp},
        {std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16), F::WebP},
        {std::string_view("II*\0", 4), F::Tiff},
        {std::string_view("\0\0\0\x18"
                          "ftypheic\0\0\0\0mif1heic",
                          24),
         F::Heif},
        {std::string_view("\0\0\0\x18"
                          "ftypmif1\0\0\0\0mif1avif",
                          24),
         F::Avif},
        // A clip from a phone shares the box structure, not the brands.
        {std::string_view("\0\0\0\x18"
                          "ftypmp42\0\0\0\0isommp42",
                          24),
         F::Unknown},
        {"hello", F::Unknown},
    };
    for (const auto& [head, format] : cases)
        EXPECT_EQ(SniffPictureFormat(bytes(head)), format) << PictureFormatName(format);
}

}  // namespace
}  // namespace lumivale::test
