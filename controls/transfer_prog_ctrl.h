#pragma once

// CTransferProgCtrl: a progress bar drawn as a row of block pictures over a background picture.
//
//     auto* bar = new CTransferProgCtrl(this);
//     bar->setGeometry(QRect(QPoint(8, 24), module.LoadBitmap(16025).size()));
//     bar->SetBitmaps(module, 16025, 16042);   // background, block; shapes the bar
//     bar->SetRange(1, 100);                   // after the bar has its final width
//     bar->AddStep(1);
//     bar->SetPos(percent);                    // clamped to the range
//     bar->StepIt();                           // the ringtone composer's way of advancing
//
// Block arithmetic: see controls/block_bar.h. The bar draws nothing when its background is
// missing; a missing block picture draws no blocks (and counts as 0 pixels wide for SetRange).

#include "controls/block_bar.h"
#include "controls/transfer_staic.h"

class CTransferProgCtrl : public CTransferStaic {
    Q_OBJECT

public:
    explicit CTransferProgCtrl(QWidget* parent = nullptr);

    // Loads both pictures, then takes the background as the control's picture and shape.
    void SetBitmaps(const zelvora::controls::ResourceModule& module, int background, int block);
    // Uses the bar's current width.
    void SetRange(int minimum, int maximum);
    // Adds to the step (no repaint).
    void AddStep(int increment);
    void StepIt();
    void SetPos(int position);

    const zelvora::controls::BlockBar& Bar() const { return m_bar; }
    int Position() const { return m_bar.Position(); }
    // How many blocks the bar draws now, the clipped last one included.
    int BlocksDrawn() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    zelvora::controls::BlockBar m_bar;
    QImage m_background;
    QImage m_block;
};
