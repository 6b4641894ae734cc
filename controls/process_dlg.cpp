/*
 * Builds the skinned progress window from a ProcessDlgVariant: background, block bar, close button
 * and an optional icon and title. SetMessage, SetProgress and StepIt go through OnOwnThread, so
 * worker threads may call them. PostCloseRequest posts an event instead. A close-button click
 * calls the callback's OnCancel and then asks for a close by the variant's delivery. The
 * destructor may call OnCancel again.
 */
#include "controls/process_dlg.h"

#include "controls/bitmap_region.h"
#include "controls/message_dlg.h"
#include "controls/skin_font.h"
#include "controls/transfer_button.h"
#include "controls/transfer_prog_ctrl.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>

namespace zelvora::controls {

ProcessDlgVariant ProcessDlgVariant::ForCorvane()
{
    // Fields are given in declaration order: module, background, bar background, bar block, close
    // button, icon, then title-and-range, close delivery, cancel-on-destroy and erase-background.
    return { ResourceModule(QStringLiteral("Corvane")), 16016, 16025, 16042, 16026, 5, true, Delivery::Send,
        true, true };
}

ProcessDlgVariant ProcessDlgVariant::ForQuillet()
{
    return { ResourceModule(QStringLiteral("Quillet")), 16016, 16025, 16042, 16026, 2000, true,
        Delivery::Send, true, true };
}

ProcessDlgVariant ProcessDlgVariant::ForMelodra()
{
    // Icon 0 means no icon. This variant sets no title or range, posts its close request, does not
    // cancel on destroy and paints opaquely.
    return { ResourceModule(QStringLiteral("Melodra")), 140, 141, 142, 176, 0, false, Delivery::Post, false,
        false };
}

} // namespace zelvora::controls

CProcessDlg::CProcessDlg(const zelvora::controls::ProcessDlgVariant& variant, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_variant(variant)
    , m_bar(new CTransferProgCtrl(this))
    , m_close(new CTransferButton(this))
{
    const auto& module = m_variant.module;
    if (!m_variant.erasesBackground)
        setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kTemplateSize);
    zelvora::controls::AcceptCloseRequests(this);
    new zelvora::controls::BodyDrag(this);

    if (m_variant.setsUpTitleAndRange) {
        if (m_variant.icon != 0)
            setWindowIcon(module.LoadIcon(m_variant.icon));
        setWindowTitle(QStringLiteral("提示信息"));
    }
    m_background = module.LoadBitmap(m_variant.background);
    if (!m_background.isNull()) {
        resize(m_background.size());
        ApplyBitmapRegion(this, m_background);
    }
    // The bar sits at (8,24) with the size of its own background bitmap.
    m_bar->setGeometry(QRect(kBarAt, module.LoadBitmap(m_variant.barBackground).size()));
    m_bar->SetBitmaps(module, m_variant.barBackground, m_variant.barBlock);
    const int close = m_variant.closeButton;
    m_close->setGeometry(QRect(kCloseButtonAt, module.LoadBitmap(close).size()));
    m_close->SetBitmaps(module, close, close, close, close);
    connect(m_close, &QAbstractButton::clicked, this, &CProcessDlg::OnCloseClicked);
    // Variants without this setup leave range and step to the owner, as the Melodra example in the
    // header does.
    if (m_variant.setsUpTitleAndRange) {
        SetRange(1, 100);
        AddStep(1);
    }
}

CProcessDlg::~CProcessDlg()
{
    // OnCancel runs here only if the variant asks for it and the callback was not cleared with
    // SetCallback(nullptr).
    if (m_variant.cancelsOnDestroy && m_callback)
        m_callback->OnCancel();
}

void CProcessDlg::OnOwnThread(std::function<void()> apply)
{
    // On the window's thread the change happens at once. From any other thread it is queued to the
    // window's event loop.
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, std::move(apply), Qt::QueuedConnection);
}

void CProcessDlg::SetMessage(const QString& message)
{
    // The message is captured by value, so the caller's string can go away before a queued call
    // runs.
    OnOwnThread([this, message] {
        m_message = message;
        update();
    });
}

// This setter and AddStep are not in the header's list of thread-safe calls, and they run in
// place.
void CProcessDlg::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_bar->SetRange(minimum, maximum);
}

void CProcessDlg::AddStep(int increment)
{
    // m_step records only the increment last given, not a sum of increments.
    m_step = increment;
    m_bar->AddStep(increment);
}

void CProcessDlg::SetProgress(int position)
{
    OnOwnThread([this, position] { m_bar->SetPos(position); });
}

void CProcessDlg::StepIt()
{
    OnOwnThread([this] { m_bar->StepIt(); });
}

void CProcessDlg::PostCloseRequest()
{
    // postEvent may be called from any thread, and Qt takes ownership of the event.
    QCoreApplication::postEvent(this, new QEvent(zelvora::controls::CloseRequestType()));
}

void CProcessDlg::OnCloseClicked()
{
    // The callback may delete this window (an owner tearing down its upload, say).
    const QPointer<CProcessDlg> alive(this);
    // The callback runs before the close request, so the owner learns of the cancel first.
    if (m_callback)
        m_callback->OnCancel();
    // If OnCancel deleted the window, the QPointer is null and the close request is skipped.
    if (alive)
        zelvora::controls::RequestClose(this, m_variant.closeRequest);
}

void CProcessDlg::reject()
{
    // Escape and window closing end a modal run with kIdCancel (2) instead of QDialog's 0.
    done(zelvora::controls::kIdCancel);
}

void CProcessDlg::paintEvent(QPaintEvent*)
{
    // Without its background the window shows no text line either.
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_background);
    // The text rectangle runs from (8,10) to the window's last pixel, so the width left for the
    // line is the window width minus 8.
    painter.setFont(SkinFont(QStringLiteral("宋体"), 12));
    painter.setPen(Qt::black);
    // One line from (8,10), not wrapped; what does not fit is cut at the window's edge.
    painter.drawText(QRect(kTextAt, QPoint(width() - 1, height() - 1)),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_message);
}
