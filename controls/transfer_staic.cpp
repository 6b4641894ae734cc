/*
 * Shows one bitmap from a resource module at the widget's top-left and shapes the widget to it;
 * when loading fails nothing is painted.
 */
#include "controls/transfer_staic.h"

#include "controls/bitmap_region.h"

#include <QPainter>

CTransferStaic::CTransferStaic(QWidget* parent)
    : QWidget(parent)
{
}

void CTransferStaic::SetBitmap(const zelvora::controls::ResourceModule& module, int id)
{
    m_picture = module.LoadBitmap(id);
    ApplyBitmapRegion(this, m_picture);
}

void CTransferStaic::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}
