// gallery: draws every skinned control and both dialogs in their states into PNG files, with
// the artwork each deliverable embeds, for review and for the README.
//
//     gallery [--out DIR] [--placeholders]
//
// A deliverable whose skin is not embedded (or every one, with --placeholders) is drawn with
// plain stand-in pictures of the right sizes. Writes one PNG per control or dialog and
// gallery.png with all of them.

#include "tools/gallery/placeholder_skin.h"
#include "tools/gallery/scenes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: gallery [--out DIR] [--placeholders]\n");
    return 2;
}

// The offscreen platform cannot shape windows and says so for every dialog; the gallery shapes
// its pictures itself.
QtMessageHandler g_defaultHandler = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("does not support setting window masks")))
        g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // A renderer, not an interactive program: no screen needed unless one is asked for.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_defaultHandler = qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);

    QString out = QStringLiteral("gallery");
    bool placeholders = false;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--placeholders"))
            placeholders = true;
        else
            return Usage();
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(out));
        return 1;
    }

    QTemporaryDir stand_ins;
    std::map<QString, zelvora::controls::ResourceModule> modules;
    const auto skin = [&](const QString& deliverable) {
        auto found = modules.find(deliverable);
        if (found != modules.end())
            return found->second;
        const bool embedded = QFileInfo(QStringLiteral(":/") + deliverable).isDir();
        std::printf("%s: %s\n", qPrintable(deliverable),
            embedded && !placeholders ? "embedded artwork" : "placeholder pictures");
        const auto module = embedded && !placeholders
            ? zelvora::controls::ResourceModule(deliverable)
            : zelvora::gallery::WritePlaceholderSkin(deliverable, stand_ins.filePath(deliverable));
        return modules.emplace(deliverable, module).first->second;
    };

    std::vector<zelvora::gallery::Shot> shots;
    for (auto render : { &zelvora::gallery::RenderButtons, &zelvora::gallery::RenderStatics,
             &zelvora::gallery::RenderProgressBars, &zelvora::gallery::RenderMessageDialogs,
             &zelvora::gallery::RenderProgressDialogs }) {
        auto more = render(skin);
        shots.insert(shots.end(), more.begin(), more.end());
    }

    int failures = 0;
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = QDir(out).filePath(name + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    for (const auto& shot : shots)
        save(shot.image, shot.name);
    save(zelvora::gallery::ContactSheet(shots), QStringLiteral("gallery"));
    std::printf("%zu pictures and gallery.png in %s\n", shots.size(), qPrintable(out));
    return failures == 0 ? 0 : 1;
}
