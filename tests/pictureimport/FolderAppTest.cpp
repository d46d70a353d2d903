// lumivale-pack folder and adopt end to end: the tool run on folders and files the test makes,
// its output read back as a package, and the savers it makes run on an X server of their own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <QImage>
#include <fstream>
#include <sstream>

#include "ToolPictures.h"
#include "host/SaverProcess.h"
#include "package/ByteSource.h"
#include "package/Manifest.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"
#include "render/TestPictures.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the tool inherits the
// test's environment.
extern char** environ;

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// What one run of the tool left behind. Status stays -1 when the tool could not be started or was
// ended by a signal, so it matches none of the exit codes the tests expect.
struct PackRun {
    int Status = -1;
    long PeakKib = 0;  // the tool's peak resident memory
    std::string Out, Err;
};

std::string Text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A closing newline adds no empty line: "a\nb\n" gives two lines, so the count can be compared
// with the number of messages.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the tool to its end with args and collects its exit code, peak memory and both output
// streams. The runtime option is appended to every command, so callers pass only the command and
// its own arguments.
PackRun Pack(const ScratchDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), LUMIVALE_PACK_TOOL);
    args.push_back("--runtime");
    args.push_back(LUMIVALE_SAVER);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the tool is
    // started.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // With files instead of pipes the tool cannot block on a full pipe while wait4 waits for it.
    // Each run truncates them, so a later Pack in the same folder sees only its own output.
    const auto out = dir / "pack.out", err = dir / "pack.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    PackRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        // wait4 reaps this child and reports its usage alone, where getrusage for all children
        // would mix in earlier runs.
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            run.Status = WEXITSTATUS(status);
            run.PeakKib = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = Text(out);
    run.Err = Text(err);
    return run;
}

TPackage ReadSaver(const std::filesystem::path& file) {
    return ReadPackage(FileByteSource(file));
}

class FolderApp : public ::testing::Test {
  protected:
    // Settings for a saver started by a test: it draws on the given X display, and its
    // configuration and runtime folders lie in the scratch folder, away from those of the user
    // running the tests.
    std::map<std::string, std::string> Env(const std::string& display) const {
        return {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", display},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()}};
    }
    // The colour at the centre of the X server's screen, once it is `expected` (bounded wait).
    QRgb CentreOnScreen(const Xvfb& x, QRgb expected, int tolerance) const {
        const auto shot = dir_ / "shot.png";
        // Stays 0 if no screenshot could be read. Otherwise the last colour seen is returned even
        // when the wait runs out, so the caller compares it again and can print it.
        QRgb centre = 0;
        WaitUntil(
            [&] {
                // A failed screenshot or an unreadable image counts as not yet, and the next try
                // overwrites the file.
                if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, shot.string()},
                            x.Display()) != 0)
                    return false;
                const QImage image(QString::fromStdString(shot.string()));
                if (image.isNull()) return false;
                centre = image.pixel(image.width() / 2, image.height() / 2);
                return Near(centre, expected, tolerance);
            },
            20s, 200ms);
        return centre;
    }
    std::filesystem::path Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        return dir_.Write(name, bytes);
    }
    ScratchDir dir_;
};

TEST_F(FolderApp, AFolderTreeBecomesASaverAndEveryOtherFileIsNamedOnce) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const auto jpeg = SaveImage(picture, "JPEG");
    // Both JPEGs have the same bytes, so either one's stored size can be compared with jpeg.size()
    // below.
    Make("photos/IMG_10.jpg", jpeg);
    Make("photos/IMG_9.jpg", jpeg);
    Make("photos/2019/summer/beach.png", SaveImage(picture, "PNG"));
    Make("photos/2019/clip.webm", {0x1A, 0x45, 0xDF, 0xA3, 1, 2, 3});
    Make("photos/notes.txt", {'h', 'i', '\n'});
    Make("photos/2019/Thumbs.db", {0, 1, 2, 3, 4, 5, 6, 7});
    // 144 megapixels of one colour in 430 KB: 580 MB once decoded.
    Make("photos/bomb.png", MakeSolidPng(12000, 12000, 1, 2, 3));
    const auto out = dir_ / "photos.saver";
    const PackRun run =
        Pack(dir_, {"folder", (dir_ / "photos").string(), "-o", out.string(), "--clock"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // One line for each file passed over, naming it and why.
    const auto lines = Lines(run.Err);
    // Seven files go in, four become items, and three are reported.
    ASSERT_EQ(lines.size(), 3u) << run.Err;
    for (const char* name : {"Thumbs.db", "bomb.png", "notes.txt"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) {
                                    return l.find(name) != std::string::npos &&
                                           l.rfind("skipped", 0) == 0;
                                }),
                  1)
            << name << " in " << run.Err;
    EXPECT_NE(run.Out.find("4 items"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("3 files skipped"), std::string::npos) << run.Out;
    // The bomb was refused from its header: the build stays far below its decoded size.
    EXPECT_LT(run.PeakKib, 400 * 1024) << "peak " << run.PeakKib << " KiB";
    const TPackage package = ReadSaver(out);
    // The extensions stand for 2019/clip.webm, 2019/summer/beach.png and the two JPEGs, in that
    // order.
    std::vector<std::string> exts;
    for (const auto& item : package.Items) exts.push_back(item.Ext);
    // By name, sub-folders where their names fall; the JPEGs and the PNG kept as they are.
    EXPECT_EQ(exts, (std::vector<std::string>{".webm", ".png", ".jpg", ".jpg"}));
    EXPECT_EQ(package.Items[2].DataSize, static_cast<std::int32_t>(jpeg.size()));
    EXPECT_EQ(package.Strings.Title(), "photos");
    EXPECT_EQ(package.Trailer.Stretch, 0);
    EXPECT_GT(package.Strings.Effect().size(), 5u);
    // --clock leaves a named entry in the package; the lookup takes the name in its padded form.
    EXPECT_TRUE(FindNamedEntry(package.Named.Entries, PadNamedDataBytes("o:clock:face")));
}

TEST_F(FolderApp, ByDateFollowsTheDateTaken) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    // The names run a, b, c while the dates run 2022, 2020, 2021, so the two orders differ.
    Make("d/a.jpg", JpegWithExif(picture, 1, "2022:01:01 00:00:00"));
    Make("d/b.jpg", JpegWithExif(picture.scaled(16, 17), 1, "2020:01:01 00:00:00"));
    Make("d/c.jpg", JpegWithExif(picture.scaled(16, 18), 1, "2021:01:01 00:00:00"));
    const auto out = dir_ / "d.saver";
    const PackRun run =
        Pack(dir_, {"folder", (dir_ / "d").string(), "-o", out.string(), "--by-date", "--title",
                    "Jahre", "--seconds", "9", "--effects", "115,125"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TPackage package = ReadSaver(out);
    ASSERT_EQ(package.Items.size(), 3u);
    // Items are told by their stored sizes, in order of date: b from 2020, c from 2021, a from
    // 2022.
    const std::int32_t sizes[] = {
        static_cast<std::int32_t>(std::filesystem::file_size(dir_ / "d/b.jpg")),
        static_cast<std::int32_t>(std::filesystem::file_size(dir_ / "d/c.jpg")),
        static_cast<std::int32_t>(std::filesystem::file_size(dir_ / "d/a.jpg"))};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(package.Items[i].DataSize, sizes[i]) << i;
    EXPECT_EQ(package.Trailer.Seconds, 9);
    EXPECT_EQ(package.Strings.Title(), "Jahre");
    // Each effect number becomes one character of the string, so "115,125" gives two.
    EXPECT_EQ(package.Strings.Effect(), std::string({char(115), char(125)}));
}

TEST_F(FolderApp, BadCommandLinesAndEmptyFolders) {
    std::filesystem::create_directories(dir_ / "empty");
    // There is no -o, so the command line itself is wrong.
    EXPECT_EQ(Pack(dir_, {"folder", (dir_ / "empty").string()}).Status, 2);
    // Here -o is present, and an empty folder alone gives status 1 below, so the 2 can only come
    // from the effect list.
    EXPECT_EQ(Pack(dir_, {"folder", (dir_ / "empty").string(), "-o", (dir_ / "x").string(),
                          "--effects", "0,139"})
                  .Status,
              2);
    const PackRun empty =
        Pack(dir_, {"folder", (dir_ / "empty").string(), "-o", (dir_ / "x").string()});
    EXPECT_EQ(empty.Status, 1);
    EXPECT_NE(empty.Err.find("no pictures"), std::string::npos) << empty.Err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

// build converts a manifest's pictures the same way and keeps the portable ones byte for byte.
TEST_F(FolderApp, BuildConvertsAManifestsPicturesAndKeepsPortableOnes) {
    // Missing names the tools that are not installed; without them the test is skipped, not
    // failed.
    if (const auto m = Missing({"heif-enc"}); !m.empty()) GTEST_SKIP() << m;
    const auto png =
        WriteColourPng(dir_ / "srgb.png", 64, 48, qRgb(9, 99, 199), QColorSpace(QColorSpace::SRgb));
    ASSERT_EQ(Shell("heif-enc -q 90 -o " + (dir_ / "photo.heic").string() + " " + png.string()), 0);
    // The temporary stream is closed before the tool starts. An item is a bare name or an object
    // with options, and both names are relative to the manifest's folder.
    std::ofstream(dir_ / "m.json") << R"({"items": ["photo.heic", {"file": "srgb.png",
                                         "pack": "raw"}]})";
    const auto out = dir_ / "m.saver";
    const PackRun run = Pack(dir_, {"build", (dir_ / "m.json").string(), "-o", out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TPackage package = ReadSaver(out);
    ASSERT_EQ(package.Items.size(), 2u);
    EXPECT_EQ(package.Items[0].Ext, ".jpg");
    EXPECT_EQ(package.Items[1].Ext, ".png");
    // The stored size must equal the source file's, as it does when the PNG is not encoded again.
    EXPECT_EQ(package.Items[1].DataSize,
              static_cast<std::int32_t>(std::filesystem::file_size(png)));
}

// A phone's HEIC in Display P3 through the folder command, shown by the real saver in sRGB.
TEST_F(FolderApp, AHeicPictureIsShownOnScreenInItsColours) {
    if (const auto m = Missing({"Xvfb", "heif-enc"}); !m.empty()) GTEST_SKIP() << m;
    const QColorSpace p3(QColorSpace::DisplayP3);
    const QRgb colour = qRgb(200, 60, 50);
    // heif-enc writes into this folder, so it must exist first; p3.png stays outside it, leaving
    // the HEIC as the one picture to convert.
    std::filesystem::create_directories(dir_ / "phone");
    const auto png = WriteColourPng(dir_ / "p3.png", 160, 120, colour, p3);
    ASSERT_EQ(
        Shell("heif-enc -q 96 -o " + (dir_ / "phone/IMG_0001.HEIC").string() + " " + png.string()),
        0);
    const auto out = dir_ / "phone.saver";
    const PackRun run = Pack(dir_, {"folder", (dir_ / "phone").string(), "-o", out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("1 converted"), std::string::npos) << run.Out;
    Xvfb x({"160x120x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    // Declared after x, so the saver object is destroyed before the X server it draws on.
    SaverProcess saver(dir_, out, {"/s"}, Env(x.Display()));
    // The P3 numbers mean another colour in sRGB, so the screen is compared with the converted
    // colour; the tolerance of 8 allows for the losses of HEIC and JPEG.
    const QRgb expected = InSrgb(colour, p3);
    const QRgb shown = CentreOnScreen(x, expected, 8);
    EXPECT_TRUE(Near(shown, expected, 8))
        << RgbText(shown) << " instead of " << RgbText(expected) << "\n"
        << saver.Stderr();
}

// A saver made for another system: a program of its own, then a package our writer made,
// with the other system's Flash player code and video libraries in it.
TEST_F(FolderApp, AdoptKeepsTheOtherSaversPackageAndShowsIt) {
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    PackageDescription d = EmptyDescription("Elsewhere");
    d.Settings.Seconds = 30;
    d.Strings.S[17].clear();
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    d.Items.push_back({item, RawPayload(SaveImage(red, "PNG"))});
    d.FlashPlayer = PayloadSource::FromBytes(std::vector<std::uint8_t>(5000, 0x90));
    d.NamedData.push_back({"avcodec", 16, PayloadSource::FromBytes({1, 2, 3, 4})});
    d.Settings.VideoLibrariesEmbedded = 1;
    const std::vector<std::uint8_t> package = WritePackageToMemory(d);
    std::vector<std::uint8_t> old = {'M', 'Z'};
    // resize keeps the two letters and fills up to 70000 bytes, so the package starts at offset
    // 70000.
    old.resize(70000, 0xCC);  // the other system's program
    old.insert(old.end(), package.begin(), package.end());
    const auto oldFile = dir_.Write("old.scr", old);
    const auto out = dir_ / "adopted";
    const PackRun run = Pack(dir_, {"adopt", oldFile.string(), "-o", out.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("Flash player code (5000 bytes)"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("video codec libraries (1 of them"), std::string::npos) << run.Out;
    // Our runtime, then the package byte for byte.
    const auto adopted = ReadFile(out);
    const auto runtime = ReadFile(LUMIVALE_SAVER);
    // An equal total size rules out bytes between or after the two parts. It must hold before the
    // std::equal calls, which would otherwise read past the end of adopted.
    ASSERT_EQ(adopted.size(), runtime.size() + package.size());
    EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), adopted.begin()));
    EXPECT_TRUE(std::equal(package.begin(), package.end(), adopted.begin() + runtime.size()));
    Xvfb x({"160x120x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    SaverProcess saver(dir_, out, {"/s"}, Env(x.Display()));
    const QRgb shown = CentreOnScreen(x, qRgb(255, 0, 0), 0);
    // PNG and raw packing lose nothing, so the red must be exact; the mask drops the alpha byte.
    EXPECT_EQ(shown & 0xFFFFFF, 0xFF0000u) << saver.Stderr();
}

TEST_F(FolderApp, AdoptRefusesAFileWithoutAPackage) {
    // There is no signature anywhere in it, which the tool tells apart from a damaged package:
    // status 3 here, 4 below.
    const auto plain = dir_.Write("plain.scr", std::vector<std::uint8_t>(4096, 0x90));
    const PackRun none = Pack(dir_, {"adopt", plain.string(), "-o", (dir_ / "new").string()});
    EXPECT_EQ(none.Status, 3);
    EXPECT_NE(none.Err.find("no package"), std::string::npos) << none.Err;
    // A signature over a package that cannot be read.
    std::vector<std::uint8_t> damaged(4096, 0);
    const std::string sig = "XQPack.sig";
    std::copy(sig.begin(), sig.end(), damaged.end() - 10);
    // PackageSize is the trailer's first field, stored low byte first: FF 00 00 7F reads as
    // 0x7F0000FF, about 2.1 billion, in a file of 4096 bytes.
    damaged[damaged.size() - 542] = 0xFF;  // PackageSize far beyond the file
    damaged[damaged.size() - 539] = 0x7F;
    const auto bad = dir_.Write("bad.scr", damaged);
    EXPECT_EQ(Pack(dir_, {"adopt", bad.string(), "-o", (dir_ / "new").string()}).Status, 4);
    // Both runs name this path, so neither may have created it.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new"));
}

}  // namespace
}  // namespace lumivale::test
