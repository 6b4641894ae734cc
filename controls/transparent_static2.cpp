#include "controls/transparent_static2.h"

#include <QPainter>

CTransparentStatic2::CTransparentStatic2(QWidget* parent)
    : QLabel(parent)
{
    setAutoFillBackground(false);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void CTransparentStatic2::paintEvent(QPaintEvent* event)
{
    if (m_snapshot.isNull()) {
        // The first time nothing is put under the text: the parent's own pixels are there.
        TakeSnapshot();
    } else {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_snapshot);
    }
    QLabel::paintEvent(event);
}

void CTransparentStatic2::TakeSnapshot()
{
    QWidget* parent = parentWidget();
    if (!parent || size().isEmpty())
        return;
    QPixmap snapshot(size());
    snapshot.fill(Qt::transparent);
    // Only the parent's own painting, not its children (this label among them).
    parent->render(&snapshot, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    m_snapshot = snapshot;
}
