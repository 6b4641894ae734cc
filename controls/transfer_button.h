#pragma once

// CTransferButton: a push button drawn only from bitmaps and shaped to its picture.
//
//     auto* open = new CTransferButton(this);
//     const QImage normal = module.LoadBitmap(16051);
//     open->setGeometry(37, 354, normal.width(), normal.height());
//     open->SetBitmaps(module, 16052, 16053, 16051, 16051);   // hover, pressed, normal, fourth
//     AddToolTip(open, QStringLiteral("打开"));
//     connect(open, &QAbstractButton::clicked, this, &CDIYMode2::OnOpen);
//
// Pictures: normal at first; hover when the pointer comes over it (or keyboard focus arrives);
// pressed while the left button is down; normal again on release and when the pointer leaves.
// After a click the button stays normal until the pointer leaves and comes back. Only pressing
// and releasing re-shape the button (to the picture then shown); the other changes swap the
// picture inside the shape it has. The button's text is kept (accessibility, tests) but never
// drawn. A bitmap that fails to load leaves its picture empty: nothing is drawn and, when it is
// the one the button is shaped to, the button is invisible and cannot be clicked.

#include "controls/resource_module.h"

#include <QAbstractButton>
#include <QImage>

class CTransferButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Picture { Hover, Pressed, Normal, Fourth };

    explicit CTransferButton(QWidget* parent = nullptr);

    // Loads the four pictures from `module` (16-bit bitmap ids), shows the normal one and
    // shapes the button to it. May be called again at any time.
    void SetBitmaps(
        const zelvora::controls::ResourceModule& module, int hover, int pressed, int normal, int fourth);
    // Stores the text and attaches it as the button's tooltip (the browser toolbar's way; other
    // windows call AddToolTip themselves).
    void SetToolTipText(const QString& text);
    const QString& ToolTipText() const { return m_toolTipText; }

    // Which picture is on show, and the pictures themselves.
    Picture CurrentPicture() const { return m_current; }
    const QImage& Image(Picture picture) const;
    // True while the pointer is known to be over the button (enter seen, leave not yet).
    bool IsTracking() const { return m_tracking; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void PointerMoved();
    void Show(Picture picture);
    void ShapeToCurrent();

    QImage m_hover;
    QImage m_pressed;
    QImage m_normal;
    QImage m_fourth;
    Picture m_current { Picture::Normal };
    bool m_tracking { false };
    QString m_toolTipText;
};
