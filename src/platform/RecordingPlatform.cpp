/*
 * Turns service calls into text lines, so that a test can check what the program asked for and in
 * which order. Record is the single way into the list and the log file; its mutex also covers
 * Calls and WasCalled, so a test may read while other threads record. The public answer fields are
 * not under that mutex. SpecialFolder, Monitors, MonitorScreen and WindowSize answer without
 * leaving a line.
 */
#include "platform/RecordingPlatform.h"

#include <algorithm>

namespace lumivale {
namespace {

// One call is one line: line breaks inside texts are written as \r and \n.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

TRecordingPlatform::TRecordingPlatform(std::unique_ptr<TPlatform> inner,
                                       const std::filesystem::path& logFile)
    : inner_(std::move(inner)) {
    // Lines already in the file are kept. Without a file name the log stays closed and Record
    // writes to memory only.
    if (!logFile.empty()) log_.open(logFile, std::ios::app);
}

std::vector<std::string> TRecordingPlatform::Calls() const {
    const std::lock_guard lock(mutex_);
    // A copy made under the lock, which the caller can walk while new calls come in.
    return calls_;
}

// Compares the entire line, arguments included: "SetCursorShown 0" finds a hidden cursor,
// "SetCursorShown" alone finds nothing.
bool TRecordingPlatform::WasCalled(const std::string& line) const {
    const std::lock_guard lock(mutex_);
    return std::find(calls_.begin(), calls_.end(), line) != calls_.end();
}

void TRecordingPlatform::Record(std::string line) {
    const std::lock_guard lock(mutex_);
    // std::endl flushes, so another process sees the line at once. The log comes first because the
    // move below empties `line`.
    if (log_.is_open()) log_ << line << std::endl;
    calls_.push_back(std::move(line));
}

void TRecordingPlatform::Trace(const std::string& text) {
    Record("Trace " + OneLine(text));
}

void TRecordingPlatform::ChangePassword(std::optional<std::uint64_t> parent) {
    Record("ChangePassword " + (parent ? std::to_string(*parent) : std::string("none")));
}

bool TRecordingPlatform::VerifyScreenSaverPassword() {
    Record("VerifyScreenSaverPassword");
    return PasswordAccepted;
}

void TRecordingPlatform::SetScreenSaverRunning(bool running) {
    Record("SetScreenSaverRunning " + std::to_string(running ? 1 : 0));
    // Holding the desktop's blanker off stays within the session; tests give it a bus of their
    // own.
    if (inner_) inner_->SetScreenSaverRunning(running);
}

void TRecordingPlatform::SetDisplayPropertiesEnabled(bool enabled) {
    Record("SetDisplayPropertiesEnabled " + std::to_string(enabled ? 1 : 0));
}

bool TRecordingPlatform::OpenAddress(const std::string& utf8Url) {
    Record("OpenAddress " + OneLine(utf8Url));
    // Gives the answer of the address check without starting a handler. A refused address has been
    // recorded as well.
    return IsOpenableAddress(utf8Url);
}

bool TRecordingPlatform::SetWallpaper(const std::filesystem::path& bitmap, TWallpaperStyle style) {
    // Tests must match this form exactly, for example "SetWallpaper /tmp/a.bmp stretched".
    Record("SetWallpaper " + bitmap.string() +
           (style == TWallpaperStyle::Stretched ? " stretched" : " centred"));
    return true;
}

bool TRecordingPlatform::StartOwnExecutable() {
    Record("StartOwnExecutable");
    return true;
}

void TRecordingPlatform::ShowErrorBox(const std::string& utf8Caption, const std::string& utf8Text) {
    Record("ShowErrorBox " + OneLine(utf8Caption) + " | " + OneLine(utf8Text));
}

QImage TRecordingPlatform::CaptureDesktop(int monitor) {
    Record("CaptureDesktop " + std::to_string(monitor));
    // Record has released the lock by now, so a slow capture does not hold up other threads that
    // record or read.
    if (inner_) return inner_->CaptureDesktop(monitor);
    if (monitor < 0 || monitor >= static_cast<int>(FakeMonitors.size())) return {};
    QImage image(FakeMonitors[static_cast<std::size_t>(monitor)].size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill gives every capture the same content.
    image.fill(Qt::black);
    return image;
}

std::filesystem::path TRecordingPlatform::SpecialFolder(TSpecialFolder folder) {
    if (inner_) return inner_->SpecialFolder(folder);
    return FakeFolder;
}

std::vector<QRect> TRecordingPlatform::Monitors() {
    if (inner_) return inner_->Monitors();
    return FakeMonitors;
}

QScreen* TRecordingPlatform::MonitorScreen(int monitor) {
    if (inner_) return inner_->MonitorScreen(monitor);
    // The monitors in FakeMonitors have no QScreen behind them.
    return nullptr;
}

void TRecordingPlatform::SetCursorShown(bool shown) {
    // Repeated requests get a line each; passing over repeats is left to the inner platform.
    Record("SetCursorShown " + std::to_string(shown ? 1 : 0));
    if (inner_) inner_->SetCursorShown(shown);
}

std::optional<QSize> TRecordingPlatform::WindowSize(std::uint64_t windowId) {
    if (inner_) return inner_->WindowSize(windowId);
    return FakeWindowSize;
}

}  // namespace lumivale
