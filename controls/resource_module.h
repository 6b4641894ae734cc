#pragma once

// Bitmap resources of a deliverable, looked up by numeric id.
//
// Each deliverable embeds its skin as Qt resources under its own prefix, so bitmap 16050 of the
// picture composer is ":/Tavolin/16050.bmp". A window passes the module of the deliverable it
// belongs to wherever a Windows call would have taken a module instance:
//
//     const zelvora::controls::ResourceModule module("Tavolin");
//     QImage skin = module.LoadBitmap(16050);   // null image when the bitmap is missing
//     button->SetBitmaps(module, 16052, 16053, 16051, 16051);
//
// A missing bitmap is not an error here: it gives a null QImage, and every control treats a
// null image as "nothing to draw, empty shape". Tests and the gallery may point a module at a
// folder of loose files instead (ResourceModule::AtDirectory).

#include <QIcon>
#include <QImage>
#include <QString>

namespace zelvora::controls {

class ResourceModule {
public:
    // The resources embedded under ":/<deliverable>/".
    explicit ResourceModule(const QString& deliverable);
    // Loose files "<folder>/<id>.bmp".
    static ResourceModule AtDirectory(const QString& folder);

    // The path a bitmap id is looked up at.
    QString BitmapPath(int id) const;
    // The bitmap, or a null image when it is missing or unreadable.
    QImage LoadBitmap(int id) const;
    // An icon resource "<id>.ico" (else "<id>.png"), or a null icon.
    QIcon LoadIcon(int id) const;

    // ":/<deliverable>/" or "<folder>/".
    const QString& Root() const { return m_root; }

private:
    ResourceModule() = default;
    QString m_root;
};

} // namespace zelvora::controls
