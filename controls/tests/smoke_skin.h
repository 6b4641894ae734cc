#pragma once

// The pictures of the X smoke test's dialog and where its parts are, shared by the dialog
// program and the test that looks at the screen.

#include "controls/resource_module.h"

#include <QColor>
#include <QPoint>

namespace zelvora::controls::test {

inline constexpr QPoint kSmokeWindowAt { 100, 100 };
inline constexpr int kSmokeCornerRadius = 16;
inline const QColor kSmokeFace(230, 230, 230);
inline const QColor kSmokeOkNormal(0, 0, 200);
inline const QColor kSmokeOkHover(0, 200, 0);
// The OK button's centre in the dialog (one-button layout at (86,55), 40 x 20).
inline constexpr QPoint kSmokeOkCentre { 86 + 20, 55 + 10 };

ResourceModule WriteSmokeSkin(const QString& folder);

} // namespace zelvora::controls::test
