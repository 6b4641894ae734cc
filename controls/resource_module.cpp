/*
 * Maps numeric ids to files under a root, which is either the Qt resource prefix
 * ":/<deliverable>/" or a folder. It loads bitmaps and icons from there and returns null objects
 * when no file exists. For example, "Tavolin" with id 16050 gives ":/Tavolin/16050.bmp".
 */
#include "controls/resource_module.h"

#include <QFileInfo>

namespace zelvora::controls {

ResourceModule::ResourceModule(const QString& deliverable)
    : m_root(QStringLiteral(":/") + deliverable + QLatin1Char('/'))
{
}

ResourceModule ResourceModule::AtDirectory(const QString& folder)
{
    ResourceModule module;
    // "skins" and "skins/" both give the root "skins/", so paths never lose or double the
    // separator.
    module.m_root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return module;
}

QString ResourceModule::BitmapPath(int id) const
{
    return m_root + QString::number(id) + QStringLiteral(".bmp");
}

QImage ResourceModule::LoadBitmap(int id) const
{
    const QString path = BitmapPath(id);
    if (!QFileInfo::exists(path))
        return {};
    // Bitmap resources are BMP files; naming the format keeps a mislabelled file from being
    // decoded as something else.
    return QImage(path, "BMP");
}

QIcon ResourceModule::LoadIcon(int id) const
{
    // ".ico" is tried before ".png", and the first existing file wins.
    for (const char* extension : { ".ico", ".png" }) {
        const QString path = m_root + QString::number(id) + QLatin1String(extension);
        if (QFileInfo::exists(path))
            return QIcon(path);
    }
    return {};
}

} // namespace zelvora::controls
