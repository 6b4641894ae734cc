#pragma once

// Pictures of windows and of the non-button controls. Each function draws into a transparent
// canvas of the given size; what it leaves uncovered becomes the key colour. The layouts these
// pictures serve are fixed by the windows that use them, so the coordinates below match the
// controls placed on them (the catalogue lists the placements).

#include <QPainter>
#include <QSize>

namespace zelvora::skins {

// Windows and dialogs.
void PaintComposerWindow(QPainter& p, QSize size);   // picture composer, 625 x 417
void PaintSendWindow(QPainter& p, QSize size);       // send window
void PaintRingtoneWindow(QPainter& p, QSize size);   // ringtone composer
void PaintToolbar(QPainter& p, QSize size);          // browser hover toolbar
void PaintMessageBox(QPainter& p, QSize size);       // message dialog
void PaintProgressWindow(QPainter& p, QSize size);   // progress dialog

// Controls.
void PaintProgressTrack(QPainter& p, QSize size);    // the empty block progress bar
void PaintProgressBlock(QPainter& p, QSize size);    // one block, drawn over the track
void PaintWaveScreen(QPainter& p, QSize size);       // level display background
void PaintTimeDisplay(QPainter& p, QSize size);      // duration display (text drawn on it)
void PaintSliderChannel(QPainter& p, QSize size);    // position slider, stretched
void PaintSliderThumb(QPainter& p, QSize size);
void PaintVolumeTrack(QPainter& p, QSize size);
void PaintVolumeThumb(QPainter& p, QSize size);

} // namespace zelvora::skins
