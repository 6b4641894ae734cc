/*
 * Builds a frameless skinned message box that ends with kIdOk or kIdCancel. The constructor
 * creates both buttons and wires each to done() with its id. It then loads the background, sizes
 * and shapes the window to it, and lays out the buttons. SetTwoButtons stores the flag and lays
 * the buttons out again. The paint handler draws the background and then the message.
 */
#include "controls/message_dlg.h"

#include "controls/bitmap_region.h"
#include "controls/skin_font.h"
#include "controls/transfer_button.h"
#include "controls/window_drag.h"

#include <QKeyEvent>
#include <QPainter>

using zelvora::controls::kIdCancel;
using zelvora::controls::kIdOk;

CMessageDlg::CMessageDlg(const zelvora::controls::MessageDlgVariant& variant, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_variant(variant)
    , m_ok(new CTransferButton(this))
    , m_cancel(new CTransferButton(this))
{
    // The background covers the whole window; nothing is erased under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The template size stays only when the background bitmap is missing; otherwise it is replaced
    // by the bitmap's size.
    resize(kTemplateSize);
    m_ok->setText(QStringLiteral("确定"));
    m_cancel->setText(QStringLiteral("取消"));
    // done() makes exec() return the id, so OK gives 1 and Cancel gives 2.
    connect(m_ok, &QAbstractButton::clicked, this, [this] { done(kIdOk); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(kIdCancel); });
    new zelvora::controls::BodyDrag(this);

    m_background = m_variant.module.LoadBitmap(m_variant.background);
    if (!m_background.isNull()) {
        resize(m_background.size());
        ApplyBitmapRegion(this, m_background);
    }
    // m_twoButtons is still 0 here, so OK starts alone at (86,55) and Cancel starts hidden.
    PlaceButtons();
}

void CMessageDlg::SetMessage(const QString& message)
{
    m_message = message;
    update();
}

void CMessageDlg::SetTwoButtons(int twoButtons)
{
    m_twoButtons = twoButtons;
    PlaceButtons();
}

void CMessageDlg::PlaceButtons()
{
    const auto& module = m_variant.module;
    const auto& ok = m_variant.okBitmaps;
    const auto& cancel = m_variant.cancelBitmaps;
    // OK takes the size of bitmap 169 (its hover picture), Cancel that of 170 (its normal one).
    const QSize okSize = module.LoadBitmap(ok[0]).size();
    // With two buttons, OK sits at x 41 and Cancel at x 135, both at y 55. Cancel only gets its
    // bitmaps in this branch.
    if (m_twoButtons) {
        m_ok->setGeometry(QRect(QPoint(41, 55), okSize));
        m_cancel->setGeometry(QRect(QPoint(135, 55), module.LoadBitmap(cancel[2]).size()));
        m_cancel->SetBitmaps(module, cancel[0], cancel[1], cancel[2], cancel[3]);
        m_cancel->show();
    } else {
        m_ok->setGeometry(QRect(QPoint(86, 55), okSize));
        m_cancel->hide();
    }
    m_ok->SetBitmaps(module, ok[0], ok[1], ok[2], ok[3]);
}

void CMessageDlg::reject()
{
    // QDialog::reject would end with 0. Escape and closing the window both reach this override, so
    // they return kIdCancel (2) instead.
    done(kIdCancel);
}

void CMessageDlg::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter end the dialog with kIdOk and are not passed on. Every other key, Escape
    // included, goes to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(kIdOk);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMessageDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(0, 0, m_background);
    painter.setFont(SkinFont(QStringLiteral("宋体"), 12));
    painter.setPen(Qt::black);
    // Wrapped at words and cut at the rectangle: a long message loses its last lines.
    painter.setClipRect(kTextRect);
    // kTextRect spans 200 × 34 pixels, because QRect's corner points are inclusive.
    painter.drawText(kTextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message);
}
