/*
 * Writes plain drawn bitmaps for one deliverable into a folder and returns a ResourceModule that
 * reads them. PiecesOf lists, for each known deliverable, the bitmap ids with their size, look and
 * label; Draw turns one piece into an RGB32 image; WritePlaceholderSkin saves each image as a BMP
 * under the file name the module gives for its id. A deliverable name not matched in PiecesOf gets
 * no pieces, leaving the folder empty.
 */
#include "tools/gallery/placeholder_skin.h"

#include <QDir>
#include <QPainter>
#include <map>

namespace zelvora::gallery {

namespace {

    // Every image starts filled with this colour, so whatever the rounded shape does not cover
    // keeps it.
    const QColor kKey(255, 0, 255);

    // The look picks the fill colour, and Block alone is drawn as a solid rectangle with no
    // outline or text.
    enum class Look { Face, Normal, Hover, Pressed, Bar, Block };

    // id is the bitmap id the picture is saved under; an empty label means no text is drawn.
    struct Piece {
        int id;
        QSize size;
        Look look;
        const char* label;
    };

    // Block breaks out of the switch and takes the final return, so every enumerator yields a
    // colour.
    QColor Fill(Look look)
    {
        switch (look) {
        case Look::Face:
            return QColor(236, 240, 248);
        case Look::Normal:
            return QColor(90, 130, 200);
        case Look::Hover:
            return QColor(120, 170, 240);
        case Look::Pressed:
            return QColor(50, 80, 150);
        case Look::Bar:
            return QColor(210, 214, 222);
        case Look::Block:
            break;
        }
        return QColor(40, 160, 70);
    }

    // RGB32 has no alpha channel, so cut-away pixels can only be marked by the key colour.
    QImage Draw(const Piece& piece)
    {
        QImage image(piece.size, QImage::Format_RGB32);
        image.fill(kKey);
        QPainter painter(&image);
        if (piece.look == Look::Block) {
            painter.fillRect(image.rect(), Fill(piece.look));
            return image;
        }
        // Rounded outline, so that the shaping shows; the corners stay in the key colour. No
        // smoothing: a blended edge pixel would be neither key nor face.
        painter.setPen(Fill(piece.look).darker(150));
        painter.setBrush(Fill(piece.look));
        // A quarter of the shorter side: a 68x25 button gets radius 25 / 4 = 6, a 5x10 block would
        // get 1 but returns before this.
        const int radius = std::min(piece.size.width(), piece.size.height()) / 4;
        // The rectangle is one pixel smaller than the image so the pen's outline ends on the last
        // row and column instead of past them.
        painter.drawRoundedRect(QRect(QPoint(0, 0), piece.size - QSize(1, 1)), radius, radius);
        // Tests the first character; pieces with "" skip the text and keep only the shape.
        if (*piece.label) {
            QFont font = painter.font();
            // Font height is the piece height minus 8, held between 8 and 12 pixels: 25 gives 12,
            // 19 gives 11, 16 gives 8.
            font.setPixelSize(std::max(8, std::min(12, piece.size.height() - 8)));
            painter.setFont(font);
            // Dark text on the light face pieces, white on the coloured ones.
            painter.setPen(piece.look == Look::Face ? Qt::darkGray : Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(piece.label));
        }
        return image;
    }

    // Pushes three pieces of one size and label in the order hover, pressed, normal, each with its
    // own look.
    void Buttons(
        std::vector<Piece>& pieces, int hover, int pressed, int normal, QSize size, const char* label)
    {
        pieces.push_back({ hover, size, Look::Hover, label });
        pieces.push_back({ pressed, size, Look::Pressed, label });
        pieces.push_back({ normal, size, Look::Normal, label });
    }

    // Uses the same five ids for every deliverable that calls it: a 210x86 face and two pairs of
    // 38x22 buttons.
    void MessageBox(std::vector<Piece>& pieces)
    {
        pieces.push_back({ 172, { 210, 86 }, Look::Face, "" });
        pieces.push_back({ 168, { 38, 22 }, Look::Normal, "确定" });
        pieces.push_back({ 169, { 38, 22 }, Look::Hover, "确定" });
        pieces.push_back({ 170, { 38, 22 }, Look::Normal, "取消" });
        pieces.push_back({ 171, { 38, 22 }, Look::Hover, "取消" });
    }

    // Ids vary by deliverable, sizes do not: a 324x48 background, a 300x14 bar, a 5x10 block and a
    // 16x16 close button.
    void ProgressWindow(std::vector<Piece>& pieces, int background, int bar, int block, int close)
    {
        pieces.push_back({ background, { 324, 48 }, Look::Face, "" });
        pieces.push_back({ bar, { 300, 14 }, Look::Bar, "" });
        pieces.push_back({ block, { 5, 10 }, Look::Block, "" });
        pieces.push_back({ close, { 16, 16 }, Look::Normal, "x" });
    }

    // The ids listed here have to include every id the gallery scenes load for that deliverable,
    // or the module has no file for them; Corvane and Quillet share the same progress-window ids.
    std::vector<Piece> PiecesOf(const QString& deliverable)
    {
        std::vector<Piece> pieces;
        if (deliverable == QLatin1String("Tavolin")) {
            pieces.push_back({ 16050, { 625, 417 }, Look::Face, "" });
            Buttons(pieces, 16052, 16053, 16051, { 68, 25 }, "打开");
            Buttons(pieces, 16055, 16056, 16054, { 68, 25 }, "保存");
            Buttons(pieces, 16067, 16068, 16066, { 46, 25 }, "抓屏");
            Buttons(pieces, 16058, 16059, 16057, { 122, 35 }, "发送到手机");
            Buttons(pieces, 16061, 16062, 16060, { 24, 24 }, "x");
            Buttons(pieces, 16064, 16065, 16063, { 19, 19 }, "-");
            MessageBox(pieces);
        } else if (deliverable == QLatin1String("Corvane")) {
            Buttons(pieces, 16019, 16020, 16018, { 64, 24 }, "发送");
            Buttons(pieces, 16022, 16023, 16021, { 20, 20 }, "x");
            Buttons(pieces, 16046, 16048, 16045, { 64, 24 }, "取回密码");
            MessageBox(pieces);
            ProgressWindow(pieces, 16016, 16025, 16042, 16026);
        } else if (deliverable == QLatin1String("Melodra")) {
            Buttons(pieces, 151, 149, 150, { 34, 24 }, "打开");
            Buttons(pieces, 161, 138, 160, { 42, 36 }, "发送");
            Buttons(pieces, 159, 158, 157, { 42, 36 }, "保存");
            Buttons(pieces, 147, 145, 146, { 20, 20 }, "x");
            Buttons(pieces, 184, 183, 182, { 16, 16 }, "-");
            Buttons(pieces, 154, 153, 152, { 24, 24 }, ">");
            Buttons(pieces, 179, 178, 177, { 24, 24 }, "||");
            Buttons(pieces, 156, 155, 137, { 64, 26 }, "录音");
            pieces.push_back({ 139, { 60, 16 }, Look::Bar, "00:00" });
            pieces.push_back({ 180, { 110, 20 }, Look::Bar, "" });
            MessageBox(pieces);
            ProgressWindow(pieces, 140, 141, 142, 176);
        } else if (deliverable == QLatin1String("Quillet")) {
            ProgressWindow(pieces, 16016, 16025, 16042, 16026);
        } else if (deliverable == QLatin1String("Perchway")) {
            pieces.push_back({ 20004, { 178, 26 }, Look::Face, "" });
            Buttons(pieces, 20002, 20001, 20003, { 70, 22 }, "发送");
            Buttons(pieces, 20006, 20005, 20007, { 80, 22 }, "主页");
        }
        return pieces;
    }

} // namespace

// The module is created before drawing because its BitmapPath chooses the file name each id is
// saved under; mkpath leaves an existing folder as it is and each save overwrites a file of the
// same name.
controls::ResourceModule WritePlaceholderSkin(const QString& deliverable, const QString& folder)
{
    QDir().mkpath(folder);
    const auto module = controls::ResourceModule::AtDirectory(folder);
    for (const Piece& piece : PiecesOf(deliverable))
        Draw(piece).save(module.BitmapPath(piece.id), "BMP");
    return module;
}

} // namespace zelvora::gallery
