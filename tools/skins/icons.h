#pragma once

// The programs' icons: a rounded indigo-to-teal badge, the suite's colours, with one emblem per
// program. Icons keep real transparency (they are written as PNG with alpha), unlike the keyed
// 24-bit window pictures.

#include <QPainter>
#include <QSize>

namespace zelvora::skins {

void PaintPictureIcon(QPainter& p, QSize size);   // Tavolin: a framed picture
void PaintPhoneIcon(QPainter& p, QSize size);     // Corvane: a phone with an arrow going in
void PaintNoteIcon(QPainter& p, QSize size);      // Melodra: a note
void PaintDownloadIcon(QPainter& p, QSize size);  // Quillet: an arrow down into a tray

} // namespace zelvora::skins
