#include "controls/tooltip.h"

#include <QTextDocument>
#include <QWidget>

void AddToolTip(QWidget* control, const QString& text)
{
    // The suite's tooltips show even over inactive windows (a hover toolbar sits in the
    // browser's window; composers run beside it). Qt checks the attribute on the window.
    control->setAttribute(Qt::WA_AlwaysShowToolTips);
    control->window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    // Plain text on purpose: a text that looks like markup is shown as it is written.
    control->setToolTip(Qt::mightBeRichText(text)
            ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped())
            : text);
}
