#pragma once
// Which boxes to repaint for the rectangles that changed on a monitor (where overlays were and
// are). Every box is composed and handed to the display server by itself, so fewer, larger boxes
// cost less than many small ones up to a point: rectangles close together become one box, and
// rectangles that cover most of their bounds become their bounding box. Boxes may overlap. The
// vectors are kept from frame to frame, so that a frame allocates nothing.
#include <cstdint>
#include <vector>

#include "render/Geometry.h"

namespace lumivale {

class TCoverBoxes {
  public:
    // Beyond this many boxes (once merged) the bounding box is repainted instead; so is a set of
    // more rectangles than are worth merging.
    static constexpr std::size_t kMaxBoxes = 256;
    static constexpr std::size_t kMaxMerged = 1024;
    // What one more box costs, in pixels copied: two boxes become their bounding box when it
    // holds no more than this beyond their own areas.
    static constexpr std::int64_t kBoxCost = 4096;

    // The boxes that cover every rectangle of rects (empty ones ignored); valid until the next
    // call.
    const std::vector<TRect>& Cover(const std::vector<TRect>& rects);
    const std::vector<TRect>& Boxes() const { return boxes_; }
    // The pixels of the boxes, overlaps counted twice.
    std::int64_t Area() const;

  private:
    bool MergePass();

    std::vector<TRect> boxes_;
    std::vector<TRect> work_;
};

}  // namespace lumivale
