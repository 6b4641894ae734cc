#include "controls/transfer_button.h"

#include "controls/bitmap_region.h"
#include "controls/tooltip.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

CTransferButton::CTransferButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Pointer moves without a button held are what show the hover picture.
    setMouseTracking(true);
    // Clicking does not move the keyboard focus (an owner-drawn button never showed a focus
    // frame either); Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CTransferButton::SetBitmaps(
    const zelvora::controls::ResourceModule& module, int hover, int pressed, int normal, int fourth)
{
    m_pressed = module.LoadBitmap(pressed);
    m_hover = module.LoadBitmap(hover);
    m_normal = module.LoadBitmap(normal);
    m_fourth = module.LoadBitmap(fourth);
    m_current = Picture::Normal;
    ShapeToCurrent();
    update();
}

void CTransferButton::SetToolTipText(const QString& text)
{
    m_toolTipText = text;
    AddToolTip(this, m_toolTipText);
}

const QImage& CTransferButton::Image(Picture picture) const
{
    switch (picture) {
    case Picture::Hover:
        return m_hover;
    case Picture::Pressed:
        return m_pressed;
    case Picture::Fourth:
        return m_fourth;
    case Picture::Normal:
        break;
    }
    return m_normal;
}

void CTransferButton::paintEvent(QPaintEvent*)
{
    // The caption is deliberately not drawn: the picture carries the label.
    const QImage& picture = Image(m_current);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void CTransferButton::PointerMoved()
{
    // Only the first movement after entering shows hover; later movements leave whatever is
    // shown (pressed while held, normal after a click) until the pointer leaves.
    if (!m_tracking) {
        m_tracking = true;
        m_current = Picture::Hover;
    }
    update();
}

void CTransferButton::enterEvent(QEnterEvent* event)
{
    // A disabled button gets no pointer input, so its picture stays as it is.
    if (isEnabled())
        PointerMoved();
    QAbstractButton::enterEvent(event);
}

void CTransferButton::mouseMoveEvent(QMouseEvent* event)
{
    PointerMoved();
    QAbstractButton::mouseMoveEvent(event);
}

void CTransferButton::leaveEvent(QEvent* event)
{
    m_tracking = false;
    Show(Picture::Normal);
    QAbstractButton::leaveEvent(event);
}

void CTransferButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    m_current = Picture::Pressed;
    QAbstractButton::mousePressEvent(event);
    ShapeToCurrent();
    update();
}

void CTransferButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    m_current = Picture::Normal;
    // The base class emits clicked() here, and a click handler may close and delete the window
    // that holds the button.
    const QPointer<CTransferButton> alive(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    ShapeToCurrent();
    update();
}

void CTransferButton::focusInEvent(QFocusEvent* event)
{
    // Focus that comes from the keyboard shows the hover picture; focus given back when the
    // window is activated does not count as the button taking it.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason)
        Show(Picture::Hover);
    QAbstractButton::focusInEvent(event);
}

void CTransferButton::Show(Picture picture)
{
    m_current = picture;
    update();
}

void CTransferButton::ShapeToCurrent()
{
    ApplyBitmapRegion(this, Image(m_current));
}
