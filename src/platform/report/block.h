#pragma once

// Internal to the engine: strips of laid-out content and how they stack.

#include "page.h"

#include <vector>

namespace korva::report::layout {

constexpr double kEps = 1e-6;

// A place where a block may be split across pages. Soft places are used only
// when the block does not fit even on an empty page (inside a group kept
// together).
struct BreakPoint {
    double y = 0.0;
    bool soft = false;
};

// A strip of laid-out content: x in mm from the printable area's left edge,
// y in mm from the strip's top.
struct Block {
    double height = 0.0;
    std::vector<Primitive> prims;
    std::vector<BreakPoint> breaks;   // ascending y, 0 < y < height
};

// Moves a primitive by (dx, dy) mm.
void translate(Primitive& p, double dx, double dy);

// Stacks blocks vertically, leaving a break point between them. Blocks added
// between beginKeep() and the matching endKeep() belong to a group kept
// together: the places between them are soft.
class Concatenator {
public:
    void beginKeep();
    void endKeep();
    int keepDepth() const { return keepDepth_; }
    void add(Block&& b);
    Block take();
    bool isEmpty() const { return out_.height <= 0.0 && out_.prims.empty(); }

private:
    Block out_;
    bool hasContent_ = false;
    int keepDepth_ = 0;
    bool keepStartPending_ = false;
};

} // namespace korva::report::layout
