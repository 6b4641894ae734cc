/*
 * Writes the smoke test's skin into a folder: the rounded dialog face as bitmap 172, and the OK
 * button's normal and hover pictures as 168 and 169. Each is drawn on the magenta key, so the
 * dialog and the button get cut-out shapes.
 */
#include "controls/tests/smoke_skin.h"

#include <QImage>
#include <QPainter>

namespace zelvora::controls::test {

ResourceModule WriteSmokeSkin(const QString& folder)
{
    const auto module = ResourceModule::AtDirectory(folder);
    QImage face(216, 90, QImage::Format_RGB32);
    face.fill(QColor(255, 0, 255));
    {
        QPainter painter(&face);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSmokeFace);
        painter.drawRoundedRect(face.rect(), kSmokeCornerRadius, kSmokeCornerRadius);
    }
    face.save(module.BitmapPath(172), "BMP");
    for (const auto& [id, colour] : { std::pair { 168, kSmokeOkNormal }, { 169, kSmokeOkHover } }) {
        // A key-coloured rim, so the button has an outline to be shaped to.
        QImage button(40, 20, QImage::Format_RGB32);
        button.fill(QColor(255, 0, 255));
        // The temporary QPainter ends with this statement, before the save below.
        QPainter(&button).fillRect(1, 1, 38, 18, colour);
        button.save(module.BitmapPath(id), "BMP");
    }
    return module;
}

} // namespace zelvora::controls::test
