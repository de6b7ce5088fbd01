/*
 * Moves primitives and stacks blocks: add() puts each block below the earlier ones by shifting its
 * primitives and breaks by the height reached so far, and take() hands over the finished strip.
 */
#include "block.h"

#include <type_traits>

namespace korva::report::layout {

void translate(Primitive& p, double dx, double dy)
{
    std::visit(
        [dx, dy](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TextPrimitive>)
                v.boxMm.translate(dx, dy);
            else if constexpr (std::is_same_v<T, LinePrimitive>)
                v.lineMm.translate(dx, dy);
            else
                v.rectMm.translate(dx, dy);
        },
        p);
}

void Concatenator::beginKeep()
{
    if (keepDepth_++ == 0)
        keepStartPending_ = true;
}

void Concatenator::endKeep()
{
    if (keepDepth_ > 0)
        --keepDepth_;
}

void Concatenator::add(Block&& b)
{
    const bool insideKeep = keepDepth_ > 0;
    // The boundary before a group's first block stays hard, so the page may turn ahead of the
    // whole group; only later boundaries inside it are soft.
    const bool boundarySoft = insideKeep && !keepStartPending_;
    keepStartPending_ = false;
    const double base = out_.height;
    if (hasContent_ && base > kEps)
        out_.breaks.push_back({base, boundarySoft});
    for (const BreakPoint& bp : b.breaks)
        out_.breaks.push_back({bp.y + base, bp.soft || insideKeep});
    for (Primitive& p : b.prims) {
        translate(p, 0.0, base);
        out_.prims.push_back(std::move(p));
    }
    out_.height += b.height;
    hasContent_ = true;
}

Block Concatenator::take()
{
    Block b = std::move(out_);
    // keepDepth_ is left alone, so a group still open carries on into the next strip.
    out_ = Block();
    hasContent_ = false;
    keepStartPending_ = false;
    return b;
}

} // namespace korva::report::layout
