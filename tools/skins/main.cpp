// zelvora-skins: draws the bitmaps of every skinned window of the suite.
//
//     zelvora-skins --out <top of the source tree>   writes <folder>/skin/<id>.bmp and <id>.png
//     zelvora-skins --catalogue                       prints the catalogue as Markdown

#include "tools/skins/catalogue.h"
#include "tools/skins/generator.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: zelvora-skins --out DIR | --catalogue\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    bool catalogue = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--catalogue") == 0) {
            catalogue = true;
        } else {
            return Usage();
        }
    }
    if (catalogue == !out.empty()) {
        return Usage();
    }
    if (catalogue) {
        std::fputs(zelvora::skins::CatalogueMarkdown().c_str(), stdout);
        return 0;
    }
    // Drawing needs fonts, not a display; the same platform everywhere keeps the output alike.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const zelvora::skins::GenerateResult result = zelvora::skins::Generate(out);
    for (const std::string& error : result.errors) {
        std::fprintf(stderr, "zelvora-skins: %s\n", error.c_str());
    }
    std::printf("zelvora-skins: %d bitmaps and icons written, %d stale ones removed\n", result.written, result.removed);
    return result.errors.empty() ? 0 : 1;
}
