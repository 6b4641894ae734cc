#pragma once

// CTransferStaic (sic): a static picture, drawn 1:1 at its top-left corner and shaped to it.
//
//     auto* time = new CTransferStaic(this);
//     time->move(210, 55);
//     time->resize(module.LoadBitmap(139).size());
//     time->SetBitmap(module, 139);
//
// A missing bitmap leaves the control empty: nothing drawn, empty shape. Subclasses that draw
// more on top (a time display, a progress bar) override paintEvent and use Picture().

#include "controls/resource_module.h"

#include <QImage>
#include <QWidget>

class CTransferStaic : public QWidget {
    Q_OBJECT

public:
    explicit CTransferStaic(QWidget* parent = nullptr);

    // Loads the picture and shapes the control to it.
    void SetBitmap(const zelvora::controls::ResourceModule& module, int id);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
