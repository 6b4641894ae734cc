#pragma once

// The numbers behind the block progress bar (CTransferProgCtrl), kept apart from its painting.
//
// The bar shows blocks of a fixed picture, 1 pixel apart, starting 2 pixels in. SetRange fixes
// how many blocks one unit of position is worth:
//     blocks per unit = ((bar width - 4) div (block width + 1)) / (maximum - minimum + 1)
// (integer division first, then a 32-bit float division), and a position p shows the blocks
// 0 .. trunc(p * blocks per unit), none at all when p is 0. So a 1..100 bar shows one block at
// its minimum and one block more than fits whole at its maximum (clipped by the bar's edge).

#include <cstdint>

namespace zelvora::controls {

class BlockBar {
public:
    void SetRange(int32_t minimum, int32_t maximum, int barWidth, int blockWidth);
    void AddStep(int32_t increment);
    // Clamps to [minimum, maximum], so any value is accepted.
    void SetPos(int32_t position);
    // position + step; below the minimum it stops at the minimum; past the maximum it stops at
    // the maximum when it overshot by less than one step, else it wraps to the minimum.
    void StepIt();

    // Index of the last block to draw, -1 for none; never more than `limit`, the caller's
    // bound for blocks that can still be seen.
    int LastBlock(int limit) const;
    // Left edge of block `index`.
    static int BlockX(int index, int blockWidth) { return 2 + index * (blockWidth + 1); }
    static constexpr int kBlockY = 2;

    int32_t Position() const { return m_position; }
    int32_t Step() const { return m_step; }
    int32_t Minimum() const { return m_minimum; }
    int32_t Maximum() const { return m_maximum; }
    float BlocksPerUnit() const { return m_blocksPerUnit; }

private:
    int32_t m_position { 0 };
    int32_t m_step { 0 };
    int32_t m_minimum { 0 };
    int32_t m_maximum { 0 };
    float m_blocksPerUnit { 0 };
};

} // namespace zelvora::controls
