// What the Flash player's private scheme answers: Ruffle's scripts and WebAssembly by plain
// name from its folder, the movie, and nothing else (no way out of the folder, no other files).
#include "flashplayer/FlashPaths.h"

#include <gtest/gtest.h>

#include "package/TestPackages.h"

namespace lumivale::test {
namespace {

TEST(FlashPaths, OnlyRuffleFilesAndTheMovieAreAnswered) {
    ScratchDir dir;
    const auto ruffle = dir / "ruffle";
    std::filesystem::create_directories(ruffle / "sub");
    for (const char* name : {"ruffle.js", "core.ruffle.1.js", "a1.wasm", "LICENSE_MIT", "sub/x.js"})
        dir.Write("ruffle/" + std::string(name), Bytes("content"));
    dir.Write("secret.js", Bytes("not Ruffle's"));
    const QByteArray movie("FWS movie");
    const struct {
        const char* Path;
        const char* Type;  // empty: not answered
    } cases[] = {
        {"/ruffle/ruffle.js", "text/javascript"},
        {"/ruffle/core.ruffle.1.js", "text/javascript"},
        {"/ruffle/a1.wasm", "application/wasm"},
        {"/movie.swf", "application/x-shockwave-flash"},
        {"/ruffle/LICENSE_MIT", ""},  // neither script nor WebAssembly
        {"/ruffle/missing.js", ""},
        {"/ruffle/sub/x.js", ""},
        {"/ruffle/../secret.js", ""},
        {"/ruffle/..%2Fsecret.js", ""},
        {"/ruffle/.hidden.js", ""},
        {"/secret.js", ""},
        {"/etc/passwd", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const TFlashReply reply = AnswerFlashPath(c.Path, ruffle, movie);
        EXPECT_EQ(reply.Type.toStdString(), c.Type) << c.Path;
        if (*c.Type) {
            EXPECT_FALSE(reply.Body.isEmpty()) << c.Path;
        }
    }
    EXPECT_EQ(AnswerFlashPath("/movie.swf", ruffle, movie).Body, movie);
}

}  // namespace
}  // namespace lumivale::test
