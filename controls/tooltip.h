#pragma once

// Tooltips for skinned controls.
//
//     AddToolTip(m_btnOpen, QStringLiteral("打开"));
//
// The text is shown as given (no mnemonic or markup handling) when the pointer rests on the
// control, also while its window is not the active one. The tooltip goes with the control.

#include <QString>

class QWidget;

void AddToolTip(QWidget* control, const QString& text);
