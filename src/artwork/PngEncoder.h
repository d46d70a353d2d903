#pragma once
// A PNG with an alpha channel (8-bit RGBA, no filter) from a function that shades each pixel.
#include <cstdint>
#include <functional>
#include <vector>

namespace lumivale {

using TAlphaShader = std::function<void(int x, int y, std::uint8_t rgba[4])>;

std::vector<std::uint8_t> EncodeShadedPng(int w, int h, const TAlphaShader& shade);

}  // namespace lumivale
