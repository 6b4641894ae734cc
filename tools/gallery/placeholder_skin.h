#pragma once

// Stand-in artwork for a deliverable whose skin is not embedded in the gallery: plain shaped
// pictures of the sizes the windows expect, written as loose bitmaps.

#include "controls/resource_module.h"

#include <QString>

namespace zelvora::gallery {

// Writes placeholder bitmaps for every id the gallery shows of `deliverable` into `folder`
// and returns the module reading them.
controls::ResourceModule WritePlaceholderSkin(const QString& deliverable, const QString& folder);

} // namespace zelvora::gallery
