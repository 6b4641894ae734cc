#pragma once

// Every bitmap and icon the suite's windows load, per deliverable: id, size, role, whether it is shaped,
// where it sits, and how it is drawn. The table is the documentation of the artwork too:
// `zelvora-skins --catalogue` prints it (tools/skins/catalogue.md is that print).

#include "tools/skins/skin_style.h"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

namespace zelvora::skins {

// Where a control's picture lies on a window picture of the same deliverable.
struct Placement {
    int windowId;
    int x;
    int y;
};

struct SkinBitmap {
    int id;
    QSize size;
    Shaped shaped;
    std::string role;
    // Positions on window pictures; a picture shared by several controls has several.
    std::vector<Placement> placements;
    // Draws the picture into a transparent canvas of `size`.
    std::function<void(QPainter&, QSize)> paint;
    // True where the window's layout fixes the size; otherwise it was chosen to fit the layout.
    bool sizeFixed { false };
};

// An icon resource: a picture with its own transparency, written as "<id>.png".
struct SkinIcon {
    int id;
    QSize size;
    std::string role;
    // Draws the icon into a transparent canvas of `size`.
    std::function<void(QPainter&, QSize)> paint;
};

struct SkinSet {
    std::string deliverable; // resource prefix: ":/<deliverable>/<id>.bmp", ":/<deliverable>/<id>.png"
    std::string folder;      // the deliverable's folder; the pictures go to <folder>/skin/
    std::vector<SkinBitmap> bitmaps;
    std::vector<SkinIcon> icons;
};

// All deliverables with windows, in a fixed order.
const std::vector<SkinSet>& Catalogue();

// The catalogue as a Markdown document.
std::string CatalogueMarkdown();

} // namespace zelvora::skins
