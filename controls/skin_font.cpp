#include "controls/skin_font.h"

#include <QStringList>
#include <cstdlib>

QFont SkinFont(const QString& face, int height, int weight)
{
    QFont font;
    QStringList families { face };
    // The suite was drawn with SimSun; on Linux the WenQuanYi faces are installed with it.
    if (face == QStringLiteral("宋体"))
        families << QStringLiteral("SimSun") << QStringLiteral("NSimSun");
    families << QStringLiteral("WenQuanYi Zen Hei") << QStringLiteral("Noto Sans CJK SC");
    font.setFamilies(families);
    if (height != 0)
        font.setPixelSize(std::abs(height));
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    return font;
}
