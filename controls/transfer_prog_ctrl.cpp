#include "controls/transfer_prog_ctrl.h"

#include <QPainter>

CTransferProgCtrl::CTransferProgCtrl(QWidget* parent)
    : CTransferStaic(parent)
{
}

void CTransferProgCtrl::SetBitmaps(const zelvora::controls::ResourceModule& module, int background, int block)
{
    m_background = module.LoadBitmap(background);
    m_block = module.LoadBitmap(block);
    SetBitmap(module, background);
}

void CTransferProgCtrl::SetRange(int minimum, int maximum)
{
    m_bar.SetRange(minimum, maximum, width(), m_block.width());
}

void CTransferProgCtrl::AddStep(int increment)
{
    m_bar.AddStep(increment);
}

void CTransferProgCtrl::StepIt()
{
    m_bar.StepIt();
    update();
}

void CTransferProgCtrl::SetPos(int position)
{
    m_bar.SetPos(position);
    update();
}

int CTransferProgCtrl::BlocksDrawn() const
{
    if (m_background.isNull() || m_block.isNull())
        return 0;
    // Blocks that would start past the background's right edge cannot be seen, so the count
    // stops there however large the position's share is.
    const int last = m_bar.LastBlock(m_background.width());
    int drawn = 0;
    for (int i = 0; i <= last; ++i) {
        if (zelvora::controls::BlockBar::BlockX(i, m_block.width()) >= m_background.width())
            break;
        ++drawn;
    }
    return drawn;
}

void CTransferProgCtrl::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    // Composed off-screen in the background's own size and format, then copied in one go, so
    // the bar never shows a half-drawn state; the last block is clipped at the right edge.
    QImage frame(m_background.size(), m_background.format());
    {
        QPainter composer(&frame);
        composer.drawImage(0, 0, m_background);
        const int count = BlocksDrawn();
        for (int i = 0; i < count; ++i)
            composer.drawImage(zelvora::controls::BlockBar::BlockX(i, m_block.width()),
                zelvora::controls::BlockBar::kBlockY, m_block);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, frame);
}
