#pragma once
// A data provider over named entries held in memory, and PNG entries made from QImages.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/DataProvider.h"
#include "render/TestPictures.h"

namespace lumivale::test {

class MemoryProvider final : public TOverlayDataProvider {
  public:
    std::map<std::string, std::vector<std::uint8_t>> Entries;
    int Resets = 0;

    void SetNumber(const std::string& key, std::int32_t value) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &value, 4);
        Entries[key] = b;
    }
    void SetText(const std::string& key, const std::string& text) {
        Entries[key] = std::vector<std::uint8_t>(text.begin(), text.end());
    }
    void SetPng(const std::string& key, const QImage& image) {
        Entries[key] = SaveImage(image, "PNG");
    }

    bool GetStream(std::vector<std::uint8_t>& stream, std::string_view name) override {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end()) return false;
        stream = it->second;
        return true;
    }
    bool GetString(std::string& text, std::string_view name) override {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end()) return false;
        text.assign(it->second.begin(), it->second.end());
        return true;
    }
    bool GetInteger(std::int32_t& value, std::string_view name) override {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end()) return false;
        value = 0;
        if (it->second.size() != 4) return false;
        std::memcpy(&value, it->second.data(), 4);
        return true;
    }
    bool DataExists(std::string_view name) override { return Entries.count(std::string(name)) > 0; }
    void ResetOverlays(bool) override { ++Resets; }
};

// Fonts and timers need the application object: one serves every test of the program, made by
// the first test that needs it and ended with the test program (not later, at exit, when Qt's
// own statics are already gone).
class GuiApplicationEnvironment final : public ::testing::Environment {
  public:
    void TearDown() override { App.reset(); }
    std::unique_ptr<QGuiApplication> App;
};

inline void NeedGuiApplication() {
    static int argc = 1;
    static char name[] = "overlays_tests";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance()) return;
    // The test framework owns its environments.
    static auto* environment = static_cast<GuiApplicationEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment));
    environment->App = std::make_unique<QGuiApplication>(argc, argv);
}

// An opaque square of one colour.
inline QImage Square(int size, QRgb colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace lumivale::test
