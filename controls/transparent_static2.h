#pragma once

// CTransparentStatic2: a text label without a background, for captions on a skin.
//
//     auto* maker = new CTransparentStatic2(this);
//     maker->setGeometry(19, 43, 200, 15);
//     maker->setText(QStringLiteral("手机厂商"));
//
// The text (QLabel's: its font, its alignment, wrapped at words) is drawn straight onto the
// parent's pixels. Before its first drawing the label keeps a copy of the parent's pixels
// behind it and paints that copy under the text from then on, so a changed text never leaves
// the old one showing. The copy is taken once: re-skin the parent before the label first shows.

#include <QLabel>
#include <QPixmap>

class CTransparentStatic2 : public QLabel {
    Q_OBJECT

public:
    explicit CTransparentStatic2(QWidget* parent = nullptr);

    // The copy of the parent's pixels; null until the label first painted.
    const QPixmap& Snapshot() const { return m_snapshot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TakeSnapshot();

    QPixmap m_snapshot;
};
