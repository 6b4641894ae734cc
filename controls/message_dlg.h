#pragma once

// CMessageDlg: the suite's skinned message box, with one button (OK) or two (OK and Cancel).
//
//     CMessageDlg dlg(MessageDlgVariant::ForMelodra());     // modal, no parent
//     dlg.SetMessage(QStringLiteral("文件格式不支持"));
//     dlg.SetTwoButtons(1);                                  // a question (the ringtone composer)
//     if (dlg.exec() == zelvora::controls::kIdOk) { ... }
//
// The window takes the size and outline of its background (bitmap 172 of the deliverable) and
// is dragged by its body. The message is drawn in 宋体 12 px, black, wrapped at words inside the
// rectangle (5,20)-(205,54) and cut at its edges. The result is the id of the pressed button:
// kIdOk (1) or kIdCancel (2); Escape and closing the window give kIdCancel, Enter kIdOk.

#include "controls/resource_module.h"

#include <QDialog>
#include <QImage>
#include <array>

class CTransferButton;

namespace zelvora::controls {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// What differs between the deliverables' message boxes: where the bitmaps come from. The ids
// are the same in all of them.
struct MessageDlgVariant {
    ResourceModule module;
    int background { 172 };
    std::array<int, 4> okBitmaps { 169, 169, 168, 168 }; // hover, pressed, normal, fourth
    std::array<int, 4> cancelBitmaps { 171, 171, 170, 170 };

    static MessageDlgVariant ForTavolin() { return { ResourceModule(QStringLiteral("Tavolin")) }; }
    static MessageDlgVariant ForCorvane() { return { ResourceModule(QStringLiteral("Corvane")) }; }
    static MessageDlgVariant ForMelodra() { return { ResourceModule(QStringLiteral("Melodra")) }; }
};

} // namespace zelvora::controls

class CMessageDlg : public QDialog {
    Q_OBJECT

public:
    // Where the message is drawn: (5,20) to (205,54), right and bottom edges excluded.
    static constexpr QRect kTextRect { QPoint(5, 20), QPoint(204, 53) };
    // The window's size when its background is missing: 186 x 95 dialog units.
    static constexpr QSize kTemplateSize { 279, 143 };

    explicit CMessageDlg(const zelvora::controls::MessageDlgVariant& variant, QWidget* parent = nullptr);

    void SetMessage(const QString& message);
    const QString& Message() const { return m_message; }
    // Non-zero: OK and Cancel; zero: OK alone (the start).
    void SetTwoButtons(int twoButtons);
    bool HasTwoButtons() const { return m_twoButtons != 0; }

    CTransferButton* OkButton() const { return m_ok; }
    CTransferButton* CancelButton() const { return m_cancel; }

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceButtons();

    zelvora::controls::MessageDlgVariant m_variant;
    QImage m_background;
    QString m_message;
    CTransferButton* m_ok;
    CTransferButton* m_cancel;
    int m_twoButtons { 0 };
};
