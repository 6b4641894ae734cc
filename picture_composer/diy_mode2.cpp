/*
 * Runs the composer window: the constructor loads the skin, builds the buttons, lists and
 * captions, reads the settings, fetches the phone list and may open a start file, in that order.
 * Every picture source (open dialog, drop, screen capture, command line) goes through OpenPicture,
 * which asks ComposerDocument to load the file and then LayoutPicture rebuilds the canvas buffer.
 * Mouse presses and moves go to the document's canvas model, which decides what the crop frame
 * does; the window only picks the cursor and repaints. Painting composes the skin with the canvas
 * and preview, or with the prompt, in an off-screen image. Choosing a model hands that model to
 * the document and lays the picture out again.
 */
#include "picture_composer/diy_mode2.h"

#include "picture_composer/composer_dialogs.h"
#include "picture_composer/composer_painter.h"
#include "picture_composer/hand_off.h"

#include "controls/bitmap_region.h"
#include "controls/resource_module.h"
#include "controls/skin_font.h"
#include "controls/tooltip.h"
#include "controls/transfer_button.h"
#include "controls/transparent_static2.h"
#include "controls/window_drag.h"
#include "platform/system/system.h"
#include "settings/installation_settings.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace zelvora::picture_composer {

namespace {

    constexpr int kProgramIcon = 128;

    // Created on first use and kept for the program's life, so every bitmap and icon comes from
    // the one resource module.
    const controls::ResourceModule& Module()
    {
        static const controls::ResourceModule module(QStringLiteral("Tavolin"));
        return module;
    }

    // CRect keeps edges while QRect wants an origin and a size; for example left 10, top 20, Width
    // 400, Height 275 gives QRect(10, 20, 400, 275).
    QRect ToQRect(const CRect& r)
    {
        return QRect(r.left, r.top, r.Width(), r.Height());
    }

    // Turns Qt's button and modifier state into the flag bits DragCrop takes. buttons() is the
    // state during the event, so a move with the left button held carries kMouseLeft even though
    // no button changed.
    uint32_t MouseFlags(const QMouseEvent& event)
    {
        uint32_t flags = 0;
        const Qt::MouseButtons buttons = event.buttons();
        if (buttons & Qt::LeftButton)
            flags |= kMouseLeft;
        if (buttons & Qt::RightButton)
            flags |= kMouseRight;
        if (buttons & Qt::MiddleButton)
            flags |= kMouseMiddle;
        if (buttons & Qt::BackButton)
            flags |= kMouseX1;
        if (buttons & Qt::ForwardButton)
            flags |= kMouseX2;
        if (event.modifiers() & Qt::ShiftModifier)
            flags |= kMouseShift;
        if (event.modifiers() & Qt::ControlModifier)
            flags |= kMouseControl;
        return flags;
    }

    // Each part of the crop frame gets the resize or move cursor that matches it; None falls
    // through to the arrow.
    Qt::CursorShape CursorFor(CropPart part)
    {
        switch (part) {
        case CropPart::Top:
        case CropPart::Bottom:
            return Qt::SizeVerCursor;
        case CropPart::Left:
        case CropPart::Right:
            return Qt::SizeHorCursor;
        case CropPart::Handle:
            return Qt::SizeFDiagCursor;
        case CropPart::Inside:
            return Qt::SizeAllCursor;
        case CropPart::None:
            break;
        }
        return Qt::ArrowCursor;
    }

} // namespace

CDIYMode2::CDIYMode2(ComposerServices services, StartValues start, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_services(std::move(services))
    , m_document(m_services.launcher, std::move(start.cooperationId))
{
    setObjectName(QStringLiteral("CDIYMode2"));
    setWindowIcon(Module().LoadIcon(kProgramIcon));
    setWindowTitle(QStringLiteral("Tavolin"));
    // The fixed size comes first so the window has its size even when the skin bitmap cannot be
    // loaded; LoadSkin then takes the bitmap's own size.
    resize(kSkinSize);
    setAcceptDrops(true);
    setMouseTracking(true);
    LoadSkin();
    CreateControls();
    // Settings must be read before FillPhoneLists, which fetches from m_webServiceUrl, and before
    // the partner text is set on the label made by CreateControls.
    ReadSettings();
    m_partner->setText(QString::fromStdString(m_partnerText));
    FillPhoneLists();
    // Outside the canvas and the preview the window is dragged by its body.
    new controls::BodyDrag(this, [this](const QPoint& p) { return IsBody(p); });
    if (!start.startFile.empty())
        OpenPicture(start.startFile);
}

CDIYMode2::~CDIYMode2() = default;

// When the bitmap fails to load, the window keeps kSkinSize and is not shaped; otherwise its
// region is cut from the bitmap.
void CDIYMode2::LoadSkin()
{
    m_skin = Module().LoadBitmap(kSkinBitmap);
    if (m_skin.isNull())
        return;
    resize(m_skin.size());
    ApplyBitmapRegion(this, m_skin);
}

// The object name is the decimal id, which is how Control finds the button again. The normal
// bitmap is loaded here only to give the button its size.
CTransferButton* CDIYMode2::AddButton(
    int id, QPoint place, int normal, int hover, int pressed, const QString& tip)
{
    auto* button = new CTransferButton(this);
    button->setObjectName(QString::number(id));
    const QImage normalBitmap = Module().LoadBitmap(normal);
    button->setGeometry(QRect(place, normalBitmap.size()));
    button->SetBitmaps(Module(), hover, pressed, normal, normal);
    button->setText(tip);
    AddToolTip(button, tip);
    return button;
}

void CDIYMode2::CreateControls()
{
    // Each button gets its id, its place in window coordinates, the bitmap ids of its normal,
    // hover and pressed states, and a tip that is also its text.
    connect(AddButton(kIdOpen, { 37, 354 }, 16051, 16052, 16053, QStringLiteral("打开")),
        &QAbstractButton::clicked, this, &CDIYMode2::OnOpen);
    connect(AddButton(kIdSave, { 114, 354 }, 16054, 16055, 16056, QStringLiteral("保存")),
        &QAbstractButton::clicked, this, &CDIYMode2::OnSave);
    connect(AddButton(kIdCapture, { 194, 354 }, 16066, 16067, 16068, QStringLiteral("抓屏")),
        &QAbstractButton::clicked, this, &CDIYMode2::OnCapture);
    connect(AddButton(kIdSend, { 459, 356 }, 16057, 16058, 16059, QStringLiteral("发送到手机")),
        &QAbstractButton::clicked, this, &CDIYMode2::OnSend);
    connect(AddButton(kIdClose, { 590, 32 }, 16060, 16061, 16062, QStringLiteral("关闭")),
        &QAbstractButton::clicked, this, &CDIYMode2::OnClose);
    connect(AddButton(kIdMinimise, { 572, 20 }, 16063, 16064, 16065, QStringLiteral("最小化")),
        &QAbstractButton::clicked, this, &CDIYMode2::OnMinimise);

    // A drop-down list keeps the height of one line of text whatever height it is given.
    auto addList = [this](int id, QPoint place) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::number(id));
        // Every list is 130 pixels wide, and as tall as its size hint with at least 15 pixels.
        list->setGeometry(QRect(place, QSize(130, std::max(15, list->sizeHint().height()))));
        return list;
    };
    m_makers = addList(kIdMakers, { 80, 40 });
    m_models = addList(kIdModels, { 274, 40 });
    // Only the user's choices count; filling and selecting from code changes no size.
    connect(m_makers, &QComboBox::activated, this, &CDIYMode2::OnMakerChosen);
    connect(m_models, &QComboBox::activated, this, &CDIYMode2::OnModelChosen);

    // The captions are wider than their text and reach over the lists: like static controls
    // they let the pointer through and stay beneath the lists.
    auto addStatic = [this](int id, QRect place, const QString& text) {
        auto* label = new CTransparentStatic2(this);
        label->setObjectName(QString::number(id));
        label->setGeometry(place);
        label->setText(text);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->lower();
        return label;
    };
    addStatic(kIdMakerCaption, { 19, 43, 200, 15 }, QStringLiteral("手机厂商"));
    addStatic(kIdModelCaption, { 215, 43, 200, 15 }, QStringLiteral("手机型号"));
    m_partner = addStatic(kIdPartner, { 269, 353, 200, 62 }, QString());
    m_partner->setFont(SkinFont(QStringLiteral("宋体"), 40, 700));
}

void CDIYMode2::ReadSettings()
{
    const settings::TavolinSettings values = settings::ReadTavolinSettings(m_services.registry);
    m_webServiceUrl = values.webServiceUrl;
    m_partnerText = values.partnerText;
}

void CDIYMode2::FillPhoneLists()
{
    // Synchronous: the window does not appear before the service has answered or failed.
    m_phones = m_services.fetchPhones(m_webServiceUrl);
    // setCurrentIndex does not emit activated, so OnMakerChosen is called directly; without it the
    // model list would stay empty. Index 0 is always the placeholder maker, so the model list
    // starts with the placeholder model.
    m_makers->clear();
    for (const std::string& maker : m_phones.Makers())
        m_makers->addItem(QString::fromStdString(maker));
    m_makers->setCurrentIndex(0);
    OnMakerChosen(0);
}

// Looks only at direct children whose object name is the id as a decimal number, for example
// "1017" for kIdSave; nullptr when there is none.
QWidget* CDIYMode2::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool CDIYMode2::OpenPicture(const std::string& path)
{
    // Any refusal by the document shows the one unsupported-file message, and the canvas is not
    // laid out again.
    if (!m_document.OpenPicture(path)) {
        m_services.dialogs.ShowMessage(QString::fromUtf8(kMsgUnsupportedFile));
        return false;
    }
    LayoutPicture();
    return true;
}

void CDIYMode2::LayoutPicture()
{
    // The canvas buffer is built only here, at layout, not on each paint. Both the preview box and
    // the canvas rectangle are invalidated because both show the new picture.
    m_canvasBuffer = BuildCanvasBuffer(m_skin, m_document.Picture(), m_document.Canvas());
    update(QRegion(ToQRect(kPreviewBox)) + ToQRect(kCanvasRect));
}

void CDIYMode2::DrawComposer(QPainter& painter)
{
    // The palette colour shows wherever the skin has no pixels or failed to load.
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(palette().window().color());
    QPainter offscreen(&frame);
    if (!m_skin.isNull())
        offscreen.drawImage(0, 0, m_skin);
    // With no picture, the prompt takes the place of the canvas and the preview. The output image
    // is rendered again on every paint.
    if (m_document.HasPicture()) {
        PaintCanvas(offscreen, m_canvasBuffer, m_document.Canvas());
        PaintPreview(offscreen, m_document.RenderOutput(), m_document.Canvas());
    } else {
        PaintPrompt(offscreen);
    }
    offscreen.end();
    painter.drawImage(0, 0, frame);
}

void CDIYMode2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawComposer(painter);
}

void CDIYMode2::mousePressEvent(QMouseEvent* event)
{
    // The cursor is set at the press too, so it matches the part under the pointer before a drag
    // starts. Only the left button starts a crop drag, and the press still reaches QDialog.
    UpdateCursor(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_document.Canvas().ButtonDown({ event->position().toPoint().x(), event->position().toPoint().y() });
    QDialog::mousePressEvent(event);
}

void CDIYMode2::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The cursor is chosen before the move is handled, as the window system asks for it.
    UpdateCursor(point);
    // The window is repainted only when DragCrop returns true for this move.
    if (m_document.Canvas().DragCrop(MouseFlags(*event), { point.x(), point.y() })) {
        // Painted at once, not queued, so the frame follows the pointer.
        repaint(QRegion(ToQRect(kCanvasRect)) + ToQRect(m_document.Canvas().PreviewRect()));
    }
}

void CDIYMode2::UpdateCursor(const QPoint& point)
{
    // While a drag is in progress the cursor chosen at its start stays, even when the pointer
    // leaves that part of the frame.
    if (m_document.Canvas().IsDragging())
        return;
    setCursor(CursorFor(m_document.Canvas().HitTestCrop({ point.x(), point.y() })));
}

// BodyDrag moves the window only from points outside the canvas and the preview, so a press on the
// canvas works the crop frame instead.
bool CDIYMode2::IsBody(const QPoint& point) const
{
    const CPoint p { point.x(), point.y() };
    return !kCanvasRect.Contains(p) && !m_document.Canvas().PreviewRect().Contains(p);
}

void CDIYMode2::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; any other drag cannot be dropped.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CDIYMode2::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drop is accepted even when its first URL is not a local file, which then opens nothing.
    event->acceptProposedAction();
    // Only the first file counts; the others are ignored.
    if (!urls.isEmpty() && urls.first().isLocalFile())
        OpenPicture(urls.first().toLocalFile().toStdString());
}

void CDIYMode2::OnOpen()
{
    // A cancelled dialog gives nullopt, and nothing happens.
    if (const std::optional<QString> file = m_services.dialogs.ChooseOpenFile(this))
        OpenPicture(file->toStdString());
}

void CDIYMode2::OnSave()
{
    if (!m_document.HasPicture()) {
        m_services.dialogs.ShowMessage(QString::fromUtf8(kMsgSaveNoPicture));
        return;
    }
    const std::optional<QString> chosen = m_services.dialogs.ChooseSaveFile(this);
    if (!chosen)
        return;
    // Only CopyFailed shows a message; the other save statuses pass silently.
    if (m_document.Save(chosen->toStdString()) == SaveStatus::CopyFailed)
        m_services.dialogs.ShowMessage(QString::fromUtf8(kMsgSaveFailed));
}

void CDIYMode2::OnSend()
{
    switch (m_document.Send()) {
    case SendStatus::NoPicture:
        m_services.dialogs.ShowMessage(QString::fromUtf8(kMsgSendNoPicture));
        break;
    case SendStatus::ShellNotStarted:
        m_services.dialogs.ShowMessage(QString::fromUtf8(kMsgShellNotStarted));
        break;
    case SendStatus::Started:
        break;
    }
}

void CDIYMode2::OnCapture()
{
    // The path holds the current tick count, for example 12345 gives the temporary directory,
    // "12345" and then "zelvora.jpg".
    const std::string file = CaptureFilePath(platform::TickCount());
    // A screen that cannot be read leaves no file, and opening it then refuses it.
    WriteJpeg(m_services.dialogs.GrabScreen(), file);
    OpenPicture(file);
}

void CDIYMode2::OnClose()
{
    controls::RequestClose(this, controls::Delivery::Send);
}

void CDIYMode2::OnMinimise()
{
    showMinimized();
}

// The model list is rebuilt from every record of that maker, so a maker listed twice in the first
// list shows the same models under both entries.
void CDIYMode2::OnMakerChosen(int index)
{
    const QString maker = m_makers->itemText(index);
    m_models->clear();
    for (const std::string& model : m_phones.ModelsOf(maker.toStdString()))
        m_models->addItem(QString::fromStdString(model));
    m_models->setCurrentIndex(0);
}

void CDIYMode2::OnModelChosen(int index)
{
    // A model chosen while no picture is open is not passed to the document.
    if (!m_document.HasPicture())
        return;
    m_document.ChooseModel(m_phones, m_models->itemText(index).toStdString());
    LayoutPicture();
}

} // namespace zelvora::picture_composer
