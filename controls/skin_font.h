#pragma once

// Fonts as the suite's windows describe them: a face, a height in pixels and a weight.
//
//     painter.setFont(SkinFont(QStringLiteral("宋体"), 12));        // dialog text
//     label->setFont(SkinFont(QStringLiteral("宋体"), 40, 700));    // bold partner label
//
// The height is the height of a line of text (cell height), the weight 0 for "don't care"
// (normal) or 100..900 (700 is bold). "宋体" falls back to the CJK face the system has.

#include <QFont>
#include <QString>

QFont SkinFont(const QString& face, int height, int weight = 0);
