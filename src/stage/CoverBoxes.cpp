#include "stage/CoverBoxes.h"

#include <algorithm>

namespace lumivale {
namespace {

std::int64_t AreaOf(const TRect& r) {
    return std::int64_t{r.Width()} * r.Height();
}

TRect Bounds(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

bool WorthOne(const TRect& a, const TRect& b, TRect& both) {
    both = Bounds(a, b);
    return AreaOf(both) <= AreaOf(a) + AreaOf(b) + TCoverBoxes::kBoxCost;
}

}  // namespace

std::int64_t TCoverBoxes::Area() const {
    std::int64_t area = 0;
    for (const TRect& r : boxes_) area += AreaOf(r);
    return area;
}

const std::vector<TRect>& TCoverBoxes::Cover(const std::vector<TRect>& rects) {
    boxes_.clear();
    work_.clear();
    TRect bounds;
    std::int64_t area = 0;
    for (const TRect& r : rects) {
        if (r.IsEmpty()) continue;
        bounds = work_.empty() ? r : Bounds(bounds, r);
        area += AreaOf(r);
        // A picture's old and new places come one after the other: most merge at once.
        TRect both;
        if (!work_.empty() && WorthOne(work_.back(), r, both))
            work_.back() = both;
        else
            work_.push_back(r);
    }
    if (work_.empty()) return boxes_;
    // The rectangles cover most of their bounds (overlaps counted twice): one box.
    if (rects.size() > kMaxMerged || area * 3 >= AreaOf(bounds) * 2) {
        boxes_.push_back(bounds);
        return boxes_;
    }
    while (MergePass()) {
    }
    if (work_.size() > kMaxBoxes)
        boxes_.push_back(bounds);
    else
        boxes_.swap(work_);
    return boxes_;
}

bool TCoverBoxes::MergePass() {
    // By their tops: a box can only become one with boxes that start at most a few rows below
    // its bottom, since the rows between them, as wide as the box, would count as added area.
    std::sort(work_.begin(), work_.end(),
              [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    bool merged = false;
    const std::size_t n = work_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (work_[i].IsEmpty()) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            TRect& a = work_[i];
            const TRect& b = work_[j];
            if (std::int64_t{b.Top - a.Bottom} * a.Width() > kBoxCost) break;
            TRect both;
            if (b.IsEmpty() || !WorthOne(a, b, both)) continue;
            a = both;
            work_[j] = TRect{};
            merged = true;
        }
    }
    if (merged)
        work_.erase(
            std::remove_if(work_.begin(), work_.end(), [](const TRect& r) { return r.IsEmpty(); }),
            work_.end());
    return merged;
}

}  // namespace lumivale
