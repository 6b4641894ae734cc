#pragma once

// CProcessDlg: the skinned progress window (a text line, a block progress bar, a close button).
//
// The launcher runs it modally:
//     CProcessDlg dlg(ProcessDlgVariant::ForQuillet());
//     dlg.SetMessage(QStringLiteral("开始下载"));
//     dlg.SetCallback(this);                  // IProcessDlgCallback
//     dlg.exec();                             // ends on the close button or PostCloseRequest()
// The sender and the ringtone composer keep one beside their main window (show()/hide()):
//     m_panel = new CProcessDlg(ProcessDlgVariant::ForMelodra(), this);
//     m_panel->SetRange(0, 100); m_panel->SetProgress(0); m_panel->AddStep(1);
//     m_panel->StepIt();
//
// The close button calls the callback's OnCancel, then closes the window (a modal one ends).
// In the sender's and the launcher's copies the callback is told OnCancel again when the window
// is destroyed, unless it cleared itself (SetCallback(nullptr)) in between. So an owner that is
// the callback must clear it, or delete the window, before its own destructor runs.
//
// SetMessage, SetProgress, StepIt and PostCloseRequest may be called from a worker thread; they
// are carried out on the window's thread.

#include "controls/resource_module.h"
#include "controls/window_drag.h"

#include <QDialog>
#include <QImage>

class CTransferButton;
class CTransferProgCtrl;

class IProcessDlgCallback {
public:
    virtual void OnCancel() = 0;

protected:
    ~IProcessDlgCallback() = default;
};

namespace zelvora::controls {

// What differs between the deliverables' progress windows.
struct ProcessDlgVariant {
    ResourceModule module;
    int background;
    int barBackground;
    int barBlock;
    int closeButton; // one bitmap for all four states
    int icon; // 0: the window gets no icon
    // Window icon and title "提示信息", and the bar's range 1..100 with a step of 1, at creation.
    bool setsUpTitleAndRange;
    // How the close button's close request reaches the window.
    Delivery closeRequest;
    // OnCancel when the window is destroyed.
    bool cancelsOnDestroy;
    // The window's background is erased (to the palette colour) before painting.
    bool erasesBackground;

    static ProcessDlgVariant ForCorvane();
    static ProcessDlgVariant ForQuillet();
    static ProcessDlgVariant ForMelodra();
};

} // namespace zelvora::controls

class CProcessDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr QPoint kBarAt { 8, 24 };
    static constexpr QPoint kCloseButtonAt { 308, 0 };
    static constexpr QPoint kTextAt { 8, 10 };
    // The window's size when its background is missing: 186 x 95 dialog units.
    static constexpr QSize kTemplateSize { 279, 143 };

    explicit CProcessDlg(const zelvora::controls::ProcessDlgVariant& variant, QWidget* parent = nullptr);
    ~CProcessDlg() override;

    // The text line at (8,10).
    void SetMessage(const QString& message);
    void SetRange(int minimum, int maximum);
    void AddStep(int increment);
    // The bar's SetPos: clamped to the range.
    void SetProgress(int position);
    void StepIt();
    void SetCallback(IProcessDlgCallback* callback) { m_callback = callback; }
    // Asks the window to close once its event loop comes round (the launcher's "download
    // ended").
    void PostCloseRequest();

    const QString& Message() const { return m_message; }
    IProcessDlgCallback* Callback() const { return m_callback; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int StepIncrement() const { return m_step; }
    CTransferProgCtrl* Bar() const { return m_bar; }
    CTransferButton* CloseButton() const { return m_close; }

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCloseClicked();
    // Runs `apply` now on the window's thread, or queues it there from another thread.
    void OnOwnThread(std::function<void()> apply);

    zelvora::controls::ProcessDlgVariant m_variant;
    CTransferProgCtrl* m_bar;
    QImage m_background;
    QString m_message;
    int m_minimum { 0 };
    int m_maximum { 0 };
    int m_step { 0 };
    IProcessDlgCallback* m_callback { nullptr };
    CTransferButton* m_close;
};
