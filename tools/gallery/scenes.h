#pragma once

// The gallery's pictures: every skinned control and both dialogs in their states, drawn with a
// deliverable's skin.

#include "controls/resource_module.h"

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace zelvora::gallery {

// One picture of the gallery: a control (or dialog) in one or more states side by side.
struct Shot {
    QString name; // file name without ".png"
    QString title; // what it shows
    QImage image;
};

using SkinOf = std::function<controls::ResourceModule(const QString& deliverable)>;

std::vector<Shot> RenderButtons(const SkinOf& skin);
std::vector<Shot> RenderStatics(const SkinOf& skin);
std::vector<Shot> RenderProgressBars(const SkinOf& skin);
std::vector<Shot> RenderMessageDialogs(const SkinOf& skin);
std::vector<Shot> RenderProgressDialogs(const SkinOf& skin);

// All shots stacked into one sheet with their titles.
QImage ContactSheet(const std::vector<Shot>& shots);

} // namespace zelvora::gallery
