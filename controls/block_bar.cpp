#include "controls/block_bar.h"

#include <cmath>
#include <limits>

namespace zelvora::controls {

void BlockBar::SetRange(int32_t minimum, int32_t maximum, int barWidth, int blockWidth)
{
    m_minimum = minimum;
    m_maximum = maximum;
    const int blocksThatFit = (barWidth - 4) / (blockWidth + 1);
    // 64-bit so that an extreme range cannot overflow. An empty span (maximum one below the
    // minimum) gives an infinite or undefined rate as a float division by zero would, spelled
    // out so it is not left to the compiler.
    const int64_t span = int64_t(maximum) - minimum + 1;
    if (span != 0)
        m_blocksPerUnit = float(blocksThatFit) / float(span);
    else if (blocksThatFit != 0)
        m_blocksPerUnit = blocksThatFit > 0 ? std::numeric_limits<float>::infinity()
                                            : -std::numeric_limits<float>::infinity();
    else
        m_blocksPerUnit = std::numeric_limits<float>::quiet_NaN();
}

void BlockBar::AddStep(int32_t increment)
{
    m_step = int32_t(uint32_t(m_step) + uint32_t(increment));
}

void BlockBar::SetPos(int32_t position)
{
    if (position < m_minimum)
        position = m_minimum;
    if (position > m_maximum)
        position = m_maximum;
    m_position = position;
}

void BlockBar::StepIt()
{
    // 64-bit: a large step cannot overflow the sum.
    int64_t position = int64_t(m_position) + m_step;
    if (position < m_minimum)
        position = m_minimum;
    if (position > m_maximum)
        position = (position - m_maximum < m_step) ? m_maximum : m_minimum;
    m_position = int32_t(position);
}

int BlockBar::LastBlock(int limit) const
{
    if (m_position == 0)
        return -1;
    // The product is a 32-bit float, as the rate is; truncation is toward zero, so a product
    // between -1 and 0 still shows block 0.
    const float blocks = float(m_position) * m_blocksPerUnit;
    if (std::isnan(blocks) || blocks <= -1.0f)
        return -1;
    if (blocks >= float(limit))
        return limit;
    return int(blocks);
}

} // namespace zelvora::controls
