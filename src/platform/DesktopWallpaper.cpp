/*
 * Turns a picture path and a style into calls to the desktop's own configuration programs.
 * DesktopFromName picks the desktop kind, and SetDesktopWallpaper hands that kind to one of three
 * setters, which build TCommand values and pass them to the runner given by the caller; RunCommand
 * is the runner that starts real processes. A setter reports failure through Fail, which fills the
 * error text and returns false. Settings written before a failure stay written, and no state is
 * kept between calls.
 */
#include "platform/DesktopWallpaper.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdio>

namespace lumivale {
namespace {

// The limit holds for one command, so a setter that runs several can take longer in total.
constexpr int kCommandTimeoutMs = 5000;

// Folds ASCII letters only and ignores the locale, so the bytes of other UTF-8 characters pass
// unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string FileUri(const std::filesystem::path& picture) {
    return QUrl::fromLocalFile(QString::fromStdString(picture.string()))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// A script string literal: quoted, with quotes, backslashes and control characters escaped.
std::string ScriptString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Lets a setter note the reason and leave in one statement. A null `error` drops the text.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

bool SetGnome(const std::filesystem::path& picture, TWallpaperStyle style,
              const TCommandRunner& run, std::string* error) {
    const std::string schema = "org.gnome.desktop.background";
    const std::string uri = FileUri(picture);
    const std::string options = style == TWallpaperStyle::Stretched ? "stretched" : "centered";
    // The || stops at the first failure: when the options cannot be set, picture-uri is not
    // touched.
    if (run({"gsettings", {"set", schema, "picture-options", options}}, nullptr) != 0 ||
        run({"gsettings", {"set", schema, "picture-uri", uri}}, nullptr) != 0)
        return Fail(error, "gsettings could not set " + schema);
    // The dark style's picture exists from GNOME 42 on; older desktops lack the key.
    run({"gsettings", {"set", schema, "picture-uri-dark", uri}}, nullptr);
    // The result for the dark key is not looked at, so a desktop without it still counts as set.
    return true;
}

bool SetXfce(const std::filesystem::path& picture, TWallpaperStyle style, const TCommandRunner& run,
             std::string* error) {
    // Every monitor and workspace has its own picture; set each one the desktop lists.
    std::string listed;
    if (run({"xfconf-query", {"-c", "xfce4-desktop", "-l"}}, &listed) != 0)
        return Fail(error, "xfconf-query could not list the desktop's properties");
    std::vector<std::string> images;
    std::size_t start = 0;
    // Takes one property from each line. A last line without a line feed counts too, because `end`
    // then falls back to the size of the text.
    while (start < listed.size()) {
        std::size_t end = listed.find('\n', start);
        if (end == std::string::npos) end = listed.size();
        const std::string line = listed.substr(start, end - start);
        const std::string suffix = "/last-image";
        if (line.size() > suffix.size() && line.rfind('/', 0) == 0 &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            images.push_back(line);
        start = end + 1;
    }
    // With no such property listed, one path is assumed; the -n and -t options below let
    // xfconf-query create a property that does not exist yet.
    if (images.empty()) images.push_back("/backdrop/screen0/monitor0/workspace0/last-image");
    // xfdesktop's image styles: 1 centred, 3 stretched.
    const std::string imageStyle = style == TWallpaperStyle::Stretched ? "3" : "1";
    for (const std::string& image : images) {
        // Cuts off "last-image" but keeps the slash before it: ".../workspace0/last-image" gives
        // ".../workspace0/image-style".
        const std::string styleProperty =
            image.substr(0, image.size() - std::string("last-image").size()) + "image-style";
        if (run({"xfconf-query",
                 {"-c", "xfce4-desktop", "-p", styleProperty, "-n", "-t", "int", "-s", imageStyle}},
                nullptr) != 0 ||
            run({"xfconf-query",
                 {"-c", "xfce4-desktop", "-p", image, "-n", "-t", "string", "-s",
                  picture.string()}},
                nullptr) != 0)
            return Fail(error, "xfconf-query could not set " + image);
    }
    return true;
}

bool SetPlasma(const std::filesystem::path& picture, TWallpaperStyle style,
               const TCommandRunner& run, std::string* error) {
    // The whole script travels as one argument, and its "string:" prefix tells dbus-send the
    // argument's type. With --print-reply the program waits for the answer, so an error reply
    // shows in its exit status.
    const TCommand call{"dbus-send",
                        {"--session", "--print-reply", "--dest=org.kde.plasmashell",
                         "--type=method_call", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript",
                         "string:" + PlasmaWallpaperScript(picture, style)}};
    if (run(call, nullptr) != 0) return Fail(error, "Plasma's scripting call failed");
    return true;
}

}  // namespace

// The first entry that matches as a whole decides: "ubuntu:GNOME" ends at "ubuntu", while
// "Foo:XFCE" passes over "foo" and gives Xfce.
TDesktopKind DesktopFromName(std::string_view xdgCurrentDesktop) {
    const std::string names = Lower(xdgCurrentDesktop);
    std::size_t start = 0;
    // With <= an empty text is still one empty entry. It matches nothing, `start` moves past the
    // end and the result is Unknown.
    while (start <= names.size()) {
        std::size_t end = names.find(':', start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        if (name == "gnome" || name == "gnome-classic" || name == "gnome-flashback" ||
            name == "ubuntu" || name == "unity" || name == "budgie" || name == "cinnamon" ||
            name == "x-cinnamon" || name == "mate")
            return TDesktopKind::Gnome;
        if (name == "xfce") return TDesktopKind::Xfce;
        if (name == "kde") return TDesktopKind::Plasma;
        start = end + 1;
    }
    return TDesktopKind::Unknown;
}

// Blocks until the program ends. A program that is not found, does not start, runs too long or
// crashes gives -1; a normal end gives its own exit code.
int RunCommand(const TCommand& command, std::string* output) {
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(command.Program));
    if (program.isEmpty()) return -1;
    QStringList arguments;
    for (const std::string& a : command.Arguments) arguments << QString::fromStdString(a);
    QProcess process;
    // With an output string the error channel is kept apart, so only standard output reaches the
    // caller. Without one, the program's messages go to our own stderr.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels
                                         : QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        // kill() does not wait, so the process gets up to a second to go before QProcess is
        // destroyed.
        process.waitForFinished(1000);
        return -1;
    }
    // Filled whatever the exit code is, but left as it was on the early returns above.
    if (output) *output = process.readAllStandardOutput().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string PlasmaWallpaperScript(const std::filesystem::path& picture, TWallpaperStyle style) {
    // Plasma's image fill modes: 0 stretch, 6 centred at its own size.
    const char* fillMode = style == TWallpaperStyle::Stretched ? "0" : "6";
    // The config group is chosen before the writes because writeConfig writes into the current
    // group. The picture goes in as a URI inside a script literal, so no character of the path can
    // end the string early.
    return "var all = desktops();"
           " for (var i = 0; i < all.length; i++) {"
           " var d = all[i];"
           " d.wallpaperPlugin = \"org.kde.image\";"
           " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
           " d.writeConfig(\"Image\", " +
           ScriptString(FileUri(picture)) + "); d.writeConfig(\"FillMode\", " + fillMode + "); }";
}

bool SetDesktopWallpaper(TDesktopKind kind, const std::filesystem::path& picture,
                         TWallpaperStyle style, const TCommandRunner& run, std::string* error) {
    switch (kind) {
        case TDesktopKind::Gnome:
            return SetGnome(picture, style, run, error);
        case TDesktopKind::Xfce:
            return SetXfce(picture, style, run, error);
        case TDesktopKind::Plasma:
            return SetPlasma(picture, style, run, error);
        case TDesktopKind::Unknown:
            break;
    }
    // Reached for Unknown without any command having been run.
    return Fail(error, "this desktop has no wallpaper setter that Lumivale knows");
}

}  // namespace lumivale
