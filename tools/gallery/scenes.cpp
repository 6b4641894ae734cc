/*
 * Renders each skinned control and dialog into a Shot: a file name, a title and an image. Controls
 * are children of a Host widget that paints a checked backdrop and, optionally, a face bitmap;
 * Capture shows a widget, lets pending events run and grabs it. Button states are produced by
 * sending synthetic enter, press, release and leave events, and Strip sets the resulting pictures
 * side by side with captions. Top-level dialogs go through CaptureWindow, which clips the grab to
 * the window's visible region. Skins come from the SkinOf callback by deliverable name, and
 * ContactSheet stacks all shots into one image.
 */
#include "tools/gallery/scenes.h"

#include "controls/bitmap_region.h"
#include "controls/message_dlg.h"
#include "controls/process_dlg.h"
#include "controls/skin_font.h"
#include "controls/transfer_button.h"
#include "controls/transfer_prog_ctrl.h"
#include "controls/transparent_static2.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zelvora::gallery {

namespace {

    using controls::ResourceModule;

    // kMargin is the border around each control in its host, the gap between strip cells and the
    // sheet margin; kCaptionHeight is the text row under strip pictures.
    constexpr int kMargin = 8;
    constexpr int kCaptionHeight = 16;

    // Grey and white squares: what shows where a control or window is cut away.
    void PaintBackdrop(QPainter& painter, const QRect& area)
    {
        painter.fillRect(area, QColor(200, 200, 200));
        // Eight-pixel squares: each row steps 16 pixels, and odd rows start 8 pixels in, so with
        // top 0 the row at y = 8 begins at x = left + 8.
        for (int y = area.top(); y < area.bottom(); y += 8)
            for (int x = area.left() + ((y / 8) % 2) * 8; x < area.right(); x += 16)
                painter.fillRect(x, y, 8, 8, QColor(235, 235, 235));
    }

    // A window that paints the backdrop, or a skin picture, under the controls placed on it.
    class Host : public QWidget {
    public:
        // An empty face means the host paints the backdrop only.
        explicit Host(QSize size, QImage face = {})
            : m_face(std::move(face))
        {
            resize(size);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            PaintBackdrop(painter, rect());
            // The clip is the face's BitmapRegion moved to m_faceAt, as the region is computed at
            // the origin; pixels outside it leave the backdrop visible.
            if (!m_face.isNull()) {
                painter.setClipRegion(controls::BitmapRegion(m_face).translated(m_faceAt));
                painter.drawImage(m_faceAt, m_face);
            }
        }

    public:
        // Public so callers can place children relative to the face's top-left corner, as
        // TavolinFace does.
        QPoint m_faceAt { kMargin, kMargin };

    private:
        QImage m_face;
    };

    // processEvents after show lets the pending show and paint events run, so the grab reflects
    // the widget's current state.
    QImage Capture(QWidget& widget)
    {
        widget.show();
        QApplication::processEvents();
        return widget.grab().toImage();
    }

    // A top-level skinned window as the screen shows it: its visible pixels over the backdrop.
    QImage CaptureWindow(QWidget& window)
    {
        // The grab has the window's own size; the image adds a margin on each side, and the
        // visible region is shifted by the same margin so pixels cut from the window's shape keep
        // the backdrop.
        const QImage pixels = Capture(window);
        QImage image(window.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
        QPainter painter(&image);
        PaintBackdrop(painter, image.rect());
        painter.setClipRegion(controls::VisibleRegion(&window).translated(kMargin, kMargin));
        painter.drawImage(kMargin, kMargin, pixels);
        return image;
    }

    // Pictures side by side, each with its caption underneath.
    QImage Strip(const std::vector<std::pair<QString, QImage>>& states)
    {
        // Each cell is at least 60 pixels wide so captions fit under small pictures: pictures 40
        // and 100 wide give 8 + 68 + 108 = 184.
        int width = kMargin;
        int height = 0;
        for (const auto& [caption, image] : states) {
            width += std::max(image.width(), 60) + kMargin;
            height = std::max(height, image.height());
        }
        QImage strip(width, height + kCaptionHeight + kMargin, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter painter(&strip);
        painter.setFont(SkinFont(QStringLiteral("宋体"), 12));
        int x = kMargin;
        for (const auto& [caption, image] : states) {
            painter.drawImage(x, 0, image);
            // Every caption starts at the tallest picture's height plus 2, so captions line up
            // whatever each picture's height.
            painter.drawText(QRect(x, height + 2, std::max(image.width(), 60), kCaptionHeight),
                Qt::AlignLeft | Qt::AlignTop, caption);
            x += std::max(image.width(), 60) + kMargin;
        }
        return strip;
    }

    void Enter(QWidget* widget)
    {
        // Events land at the widget's centre, with the matching global position from mapToGlobal.
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent enter(local, local, widget->mapToGlobal(local));
        QApplication::sendEvent(widget, &enter);
    }

    void Leave(QWidget* widget)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }

    void Mouse(QWidget* widget, QEvent::Type type)
    {
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        // The press event holds the left button; the release reports the left button as the cause
        // with no buttons still held.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // A button's normal, hover and pressed pictures as the pointer makes them.
    std::vector<std::pair<QString, QImage>> ButtonStates(const ResourceModule& skin, const int (&ids)[4])
    {
        // The host is sized from the normal picture, ids[2]; the four ids go to SetBitmaps in the
        // spec's order.
        const QSize size = skin.LoadBitmap(ids[2]).size();
        Host host(size + QSize(2 * kMargin, 2 * kMargin));
        // Parented to the host, so the button is destroyed with the host when the function
        // returns.
        auto* button = new CTransferButton(&host);
        button->setGeometry(QRect(QPoint(kMargin, kMargin), size));
        button->SetBitmaps(skin, ids[0], ids[1], ids[2], ids[3]);
        std::vector<std::pair<QString, QImage>> states;
        // The order matters: entering gives hover, pressing while inside gives pressed, releasing
        // inside gives released, and each capture records the state just reached.
        states.emplace_back(QStringLiteral("normal"), Capture(host));
        Enter(button);
        states.emplace_back(QStringLiteral("hover"), Capture(host));
        Mouse(button, QEvent::MouseButtonPress);
        states.emplace_back(QStringLiteral("pressed"), Capture(host));
        Mouse(button, QEvent::MouseButtonRelease);
        states.emplace_back(QStringLiteral("released"), Capture(host));
        Leave(button);
        return states;
    }

    struct ButtonSpec {
        const char* deliverable;
        const char* name;
        // Listed in the order SetBitmaps takes; every id here also appears under the same
        // deliverable in PiecesOf.
        int ids[4]; // hover, pressed, normal, fourth
    };

    const ButtonSpec kButtons[] = {
        { "Tavolin", "open", { 16052, 16053, 16051, 16051 } },
        { "Tavolin", "save", { 16055, 16056, 16054, 16054 } },
        { "Tavolin", "capture", { 16067, 16068, 16066, 16066 } },
        { "Tavolin", "send", { 16058, 16059, 16057, 16057 } },
        { "Tavolin", "close", { 16061, 16062, 16060, 16060 } },
        { "Tavolin", "minimise", { 16064, 16065, 16063, 16063 } },
        { "Corvane", "send", { 16019, 16020, 16018, 16018 } },
        { "Corvane", "close", { 16022, 16023, 16021, 16021 } },
        { "Corvane", "code-request", { 16046, 16048, 16045, 16045 } },
        { "Melodra", "open", { 151, 149, 150, 150 } },
        { "Melodra", "send", { 161, 138, 160, 160 } },
        { "Melodra", "save", { 159, 158, 157, 157 } },
        { "Melodra", "exit", { 147, 145, 146, 146 } },
        { "Melodra", "minimise", { 184, 183, 182, 182 } },
        { "Melodra", "play", { 154, 153, 152, 152 } },
        { "Melodra", "pause", { 179, 178, 177, 177 } },
        { "Melodra", "record", { 156, 155, 137, 137 } },
        { "Perchway", "send", { 20002, 20001, 20003, 20003 } },
        { "Perchway", "web", { 20006, 20005, 20007, 20003 } },
    };

} // namespace

// One shot per spec, named like "button-Tavolin-open"; skin is asked again for every entry, even
// when the deliverable repeats.
std::vector<Shot> RenderButtons(const SkinOf& skin)
{
    std::vector<Shot> shots;
    for (const ButtonSpec& look : kButtons) {
        const QString deliverable = QString::fromLatin1(look.deliverable);
        const QString name = QString::fromLatin1(look.name);
        shots.push_back({ QStringLiteral("button-%1-%2").arg(deliverable, name),
            QStringLiteral("CTransferButton: %1 %2").arg(deliverable, name),
            Strip(ButtonStates(skin(deliverable), look.ids)) });
    }
    return shots;
}

namespace {

    // The picture composer's face: skin, buttons and the three transparent captions.
    QImage TavolinFace(const ResourceModule& skin)
    {
        // The face bitmap sizes the host and is painted by Host itself; button and caption
        // positions are given relative to the face and shifted by m_faceAt.
        const QImage face = skin.LoadBitmap(16050);
        Host host(face.size() + QSize(2 * kMargin, 2 * kMargin), face);
        const struct {
            QPoint at;
            int ids[4];
        } buttons[] = {
            { { 37, 354 }, { 16052, 16053, 16051, 16051 } },
            { { 114, 354 }, { 16055, 16056, 16054, 16054 } },
            { { 194, 354 }, { 16067, 16068, 16066, 16066 } },
            { { 459, 356 }, { 16058, 16059, 16057, 16057 } },
            { { 590, 32 }, { 16061, 16062, 16060, 16060 } },
            { { 572, 20 }, { 16064, 16065, 16063, 16063 } },
        };
        for (const auto& b : buttons) {
            auto* button = new CTransferButton(&host);
            // Each button takes the size of its normal picture, ids[2].
            button->setGeometry(QRect(b.at + host.m_faceAt, skin.LoadBitmap(b.ids[2]).size()));
            button->SetBitmaps(skin, b.ids[0], b.ids[1], b.ids[2], b.ids[3]);
        }
        const struct {
            QRect rect;
            const char* text;
            int height;
            int weight;
        } captions[] = {
            { { 19, 43, 200, 15 }, "手机厂商", 12, 0 },
            { { 215, 43, 200, 15 }, "手机型号", 12, 0 },
            { { 269, 353, 200, 62 }, "Zelvora", 40, 700 },
        };
        // The weight is 0 for the two 12-pixel captions and 700 for the 40-pixel one.
        for (const auto& c : captions) {
            auto* label = new CTransparentStatic2(&host);
            label->setGeometry(c.rect.translated(host.m_faceAt));
            label->setFont(SkinFont(QStringLiteral("宋体"), c.height, c.weight));
            label->setText(QString::fromUtf8(c.text));
        }
        return Capture(host);
    }

    // The browser toolbar's face: its background as a static picture with its two buttons on it.
    QImage PerchwayToolbar(const ResourceModule& skin)
    {
        const QImage background = skin.LoadBitmap(20004);
        Host host(background.size() + QSize(2 * kMargin, 2 * kMargin));
        // Here the background is drawn by a CTransferStaic child, not by the Host, so the host has
        // no face.
        auto* face = new CTransferStaic(&host);
        face->setGeometry(QRect(QPoint(kMargin, kMargin), background.size()));
        face->SetBitmap(skin, 20004);
        // The second button starts 19 pixels past the first button's width: with a 70-pixel
        // picture it sits at x = 89, which leaves 11 pixels after the first button ending at 78.
        const int sendWidth = skin.LoadBitmap(20003).width();
        const struct {
            QPoint at;
            int ids[4];
        } buttons[] = { { { 8, 2 }, { 20002, 20001, 20003, 20003 } },
            { { sendWidth + 19, 2 }, { 20006, 20005, 20007, 20003 } } };
        for (const auto& b : buttons) {
            auto* button = new CTransferButton(&host);
            button->setGeometry(QRect(b.at + QPoint(kMargin, kMargin), skin.LoadBitmap(b.ids[2]).size()));
            button->SetBitmaps(skin, b.ids[0], b.ids[1], b.ids[2], b.ids[3]);
        }
        return Capture(host);
    }

    // One CTransferStaic sized to its bitmap and framed by the margin; used for Melodra's 139.
    QImage StaticPicture(const ResourceModule& skin, int id)
    {
        const QSize size = skin.LoadBitmap(id).size();
        Host host(size + QSize(2 * kMargin, 2 * kMargin));
        auto* picture = new CTransferStaic(&host);
        picture->setGeometry(QRect(QPoint(kMargin, kMargin), size));
        picture->SetBitmap(skin, id);
        return Capture(host);
    }

} // namespace

// Three shots, each with its own skin lookup.
std::vector<Shot> RenderStatics(const SkinOf& skin)
{
    return {
        { QStringLiteral("static-Tavolin-face"),
            QStringLiteral("Tavolin face: CTransparentStatic2 captions over the skin, CTransferButton"),
            TavolinFace(skin(QStringLiteral("Tavolin"))) },
        { QStringLiteral("static-Perchway-toolbar"),
            QStringLiteral("Perchway toolbar: CTransferStaic with buttons"),
            PerchwayToolbar(skin(QStringLiteral("Perchway"))) },
        { QStringLiteral("static-Melodra-time"), QStringLiteral("CTransferStaic: Melodra time display (139)"),
            StaticPicture(skin(QStringLiteral("Melodra")), 139) },
    };
}

std::vector<Shot> RenderProgressBars(const SkinOf& skin)
{
    const struct {
        const char* deliverable;
        int background, block;
    } bars[] = { { "Corvane", 16025, 16042 }, { "Melodra", 141, 142 } };
    std::vector<Shot> shots;
    for (const auto& b : bars) {
        const QString deliverable = QString::fromLatin1(b.deliverable);
        const ResourceModule module = skin(deliverable);
        const QSize size = module.LoadBitmap(b.background).size();
        Host host(size + QSize(2 * kMargin, 2 * kMargin));
        auto* bar = new CTransferProgCtrl(&host);
        bar->setGeometry(QRect(QPoint(kMargin, kMargin), size));
        bar->SetBitmaps(module, b.background, b.block);
        bar->SetRange(1, 100);
        std::vector<std::pair<QString, QImage>> states;
        // Range 1..100 captured at its lowest, middle and highest positions, each after SetPos.
        for (int position : { 1, 50, 100 }) {
            bar->SetPos(position);
            states.emplace_back(QStringLiteral("%1 of 1..100").arg(position), Capture(host));
        }
        shots.push_back({ QStringLiteral("progress-%1").arg(deliverable),
            QStringLiteral("CTransferProgCtrl: %1").arg(deliverable), Strip(states) });
    }
    return shots;
}

std::vector<Shot> RenderMessageDialogs(const SkinOf& skin)
{
    // A message longer than the dialog's text box, to show how it is cut.
    const QString longText = QStringLiteral("提交Fulgo图铃成功，请回复确认消息或发短信DGY1234#7上行确认下载。"
                                            "这一行太长，在文字框的底边被截断。");
    const struct {
        const char* deliverable;
        const char* name;
        // Passed as is to SetTwoButtons; only the Melodra two-buttons entry uses 1.
        int twoButtons;
        bool hoverOk;
        QString text;
    } dialogs[] = {
        { "Tavolin", "one-button", 0, false, QStringLiteral("文件格式不支持") },
        { "Corvane", "one-button", 0, true, QStringLiteral("输入的手机号错误") },
        { "Melodra", "two-buttons", 1, false, QStringLiteral("是否保存录音？") },
        { "Melodra", "long-text", 0, false, longText },
    };
    std::vector<Shot> shots;
    for (const auto& d : dialogs) {
        const QString deliverable = QString::fromLatin1(d.deliverable);
        // The variant is built from the deliverable's module alone.
        CMessageDlg dlg(controls::MessageDlgVariant { skin(deliverable) });
        dlg.SetTwoButtons(d.twoButtons);
        dlg.SetMessage(d.text);
        if (d.hoverOk) {
            // Shown first: showing a window re-evaluates what the pointer is over.
            dlg.show();
            QApplication::processEvents();
            // Sends the enter event to the OK button so the capture shows its hover picture.
            Enter(dlg.OkButton());
        }
        shots.push_back({ QStringLiteral("message-%1-%2").arg(deliverable, QLatin1String(d.name)),
            QStringLiteral("CMessageDlg: %1, %2%3")
                .arg(deliverable, QLatin1String(d.name),
                    d.hoverOk ? QStringLiteral(", pointer on OK") : QString()),
            CaptureWindow(dlg) });
    }
    return shots;
}

std::vector<Shot> RenderProgressDialogs(const SkinOf& skin)
{
    using Variant = controls::ProcessDlgVariant;
    const struct {
        const char* deliverable;
        // A static factory of the variant; its result gets the deliverable's module afterwards, so
        // the factory fills only the other fields.
        Variant (*variant)();
        const char* text;
        int position;
    } dialogs[] = {
        { "Corvane", &Variant::ForCorvane, "上传结束", 100 },
        { "Quillet", &Variant::ForQuillet, "开始下载", 1 },
        { "Melodra", &Variant::ForMelodra, "格式转换...", 50 },
    };
    std::vector<Shot> shots;
    for (const auto& d : dialogs) {
        const QString deliverable = QString::fromLatin1(d.deliverable);
        Variant variant = d.variant();
        variant.module = skin(deliverable);
        CProcessDlg dlg(variant);
        // The range is set before the position, so the position is read within 1..100.
        dlg.SetRange(1, 100);
        dlg.SetProgress(d.position);
        dlg.SetMessage(QString::fromUtf8(d.text));
        shots.push_back({ QStringLiteral("process-%1").arg(deliverable),
            QStringLiteral("CProcessDlg: %1 at %2 of 1..100").arg(deliverable).arg(d.position),
            CaptureWindow(dlg) });
    }
    return shots;
}

// Width is the widest image plus two margins; height adds, per shot, a 20-pixel title, the image
// and a margin. Shots 50 and 30 high give 8 + 78 + 58 = 144.
QImage ContactSheet(const std::vector<Shot>& shots)
{
    constexpr int kTitleHeight = 20;
    int width = 0;
    int height = kMargin;
    for (const Shot& shot : shots) {
        width = std::max(width, shot.image.width() + 2 * kMargin);
        height += kTitleHeight + shot.image.height() + kMargin;
    }
    // With no shots the width is 0, so the sheet is a null image.
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(SkinFont(QStringLiteral("宋体"), 14, 700));
    int y = kMargin;
    for (const Shot& shot : shots) {
        painter.drawText(QRect(kMargin, y, width - 2 * kMargin, kTitleHeight),
            Qt::AlignLeft | Qt::AlignVCenter, shot.title);
        // Titles and images alternate down the sheet, and y advances by exactly what the height
        // loop summed.
        y += kTitleHeight;
        painter.drawImage(kMargin, y, shot.image);
        y += shot.image.height() + kMargin;
    }
    return sheet;
}

} // namespace zelvora::gallery
