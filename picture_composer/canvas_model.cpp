#include "picture_composer/canvas_model.h"

#include <algorithm>

namespace zelvora::picture_composer {

namespace {

    constexpr int kCanvasWidth = kCanvasRect.right - kCanvasRect.left;
    constexpr int kCanvasHeight = kCanvasRect.bottom - kCanvasRect.top;
    constexpr int kPreviewWidth = kPreviewBox.right - kPreviewBox.left;
    constexpr int kPreviewHeight = kPreviewBox.bottom - kPreviewBox.top;
    constexpr int kEdgeWidth = 2;
    constexpr int kHandleSize = 10;
    constexpr int kMinCropSide = 2;

    // The percentage by which an item of the given size shrinks to fit a box: the larger of the
    // two side ratios when both sides are too large, 100 when it fits. Integer division, so a
    // side a few pixels too large may still give 100.
    int ShrinkPercent(int width, int height, int boxWidth, int boxHeight)
    {
        const int64_t byWidth = int64_t(width) * 100 / boxWidth;
        const int64_t byHeight = int64_t(height) * 100 / boxHeight;
        if (width > boxWidth && height > boxHeight)
            return int(std::max(byWidth, byHeight));
        if (width > boxWidth)
            return int(byWidth);
        if (height > boxHeight)
            return int(byHeight);
        return 100;
    }

    // side / percent x 100, truncated. Computed exactly rather than in floating point, so that a
    // picture shown at 100 percent keeps every pixel of its size (29 / 100.0 * 100 is 28.99...).
    int ShrinkSide(int side, int percent)
    {
        return int(int64_t(side) * 100 / percent);
    }

    int ToPicturePixels(int displayPixels, int scale)
    {
        return int(int64_t(displayPixels) * scale / 100);
    }

    bool Within(int value, int low, int high)
    {
        return value >= low && value <= high;
    }

} // namespace

void CanvasModel::Layout(int pictureWidth, int pictureHeight)
{
    m_hasPicture = true;
    m_scale = ShrinkPercent(pictureWidth, pictureHeight, kCanvasWidth, kCanvasHeight);
    const int dispW = ShrinkSide(pictureWidth, m_scale);
    const int dispH = ShrinkSide(pictureHeight, m_scale);
    m_displaySize = { dispW, dispH };

    const int x = kCanvasRect.left + (kCanvasWidth / 2 - dispW / 2);
    const int y = kCanvasRect.top + (kCanvasHeight / 2 - dispH / 2);
    m_imageRect = { x, y, x + dispW, y + dispH };

    // The frame is the phone size on screen wherever the shrunk picture is large enough.
    const int cropW = dispW >= m_outputSize.cx ? m_outputSize.cx : dispW;
    const int cropH = dispH >= m_outputSize.cy ? m_outputSize.cy : dispH;
    const int left = x + (dispW / 2 - cropW / 2);
    const int top = y + (dispH / 2 - cropH / 2);
    m_cropRect = { left, top, left + cropW, top + cropH };
    UpdateCropPictureSize();

    m_dragging = false;
    m_pressedPart = CropPart::None;
    FitPreview();
}

void CanvasModel::Clear()
{
    const CSize outputSize = m_outputSize;
    *this = CanvasModel {};
    m_outputSize = outputSize;
}

void CanvasModel::FitPreview()
{
    const int cropW = m_cropRect.Width();
    const int cropH = m_cropRect.Height();
    const int percent = ShrinkPercent(cropW, cropH, kPreviewWidth, kPreviewHeight);
    const int pw = ShrinkSide(cropW, percent);
    const int ph = ShrinkSide(cropH, percent);
    const int left = kPreviewBox.left + (kPreviewWidth / 2 - pw / 2);
    const int top = kPreviewBox.top + (kPreviewHeight / 2 - ph / 2);
    m_previewRect = { left, top, left + pw, top + ph };
}

void CanvasModel::UpdateCropPictureSize()
{
    m_cropPictureSize
        = { ToPicturePixels(m_cropRect.Width(), m_scale), ToPicturePixels(m_cropRect.Height(), m_scale) };
}

SourceRect CanvasModel::OutputSource() const
{
    return { ToPicturePixels(m_cropRect.left - m_imageRect.left, m_scale),
        ToPicturePixels(m_cropRect.top - m_imageRect.top, m_scale),
        ToPicturePixels(m_cropRect.Width(), m_scale), ToPicturePixels(m_cropRect.Height(), m_scale) };
}

CropPart CanvasModel::HitTestCrop(CPoint point) const
{
    const CRect& c = m_cropRect;
    if (!c.Contains(point))
        return CropPart::None;
    const struct {
        CropPart part;
        CRect region;
    } parts[] = {
        { CropPart::Top, { c.left, c.top, c.right, c.top + kEdgeWidth } },
        { CropPart::Left, { c.left, c.top, c.left + kEdgeWidth, c.bottom } },
        { CropPart::Right, { c.right - kEdgeWidth, c.top, c.right, c.bottom } },
        { CropPart::Bottom, { c.left, c.bottom - kEdgeWidth, c.right, c.bottom } },
        { CropPart::Handle,
            { c.right - kHandleSize, c.bottom - kHandleSize, c.right - kEdgeWidth, c.bottom - kEdgeWidth } },
        { CropPart::Inside,
            { c.left + kEdgeWidth, c.top + kEdgeWidth, c.right - kEdgeWidth, c.bottom - kEdgeWidth } },
    };
    for (const auto& p : parts) {
        if (p.region.Contains(point))
            return p.part;
    }
    return CropPart::None;
}

void CanvasModel::ButtonDown(CPoint point)
{
    m_lastPoint = point;
    m_pressedPart = HitTestCrop(point);
}

bool CanvasModel::DragCrop(uint32_t mouseFlags, CPoint point)
{
    if (mouseFlags != kMouseLeft || m_pressedPart == CropPart::None) {
        m_dragging = false;
        return false;
    }
    const int dx = point.x - m_lastPoint.x;
    const int dy = point.y - m_lastPoint.y;
    switch (m_pressedPart) {
    case CropPart::Top:
        ResizeFromTopLeft(dy);
        break;
    case CropPart::Left:
        ResizeFromTopLeft(dx);
        break;
    case CropPart::Right:
    case CropPart::Handle:
        ResizeFromBottomRight(dx);
        break;
    case CropPart::Bottom:
        ResizeFromBottomRight(dy);
        break;
    case CropPart::Inside:
        MoveInside(dx, dy);
        break;
    case CropPart::None:
        break;
    }
    if (m_pressedPart != CropPart::Inside)
        UpdateCropPictureSize();
    m_dragging = true;
    m_lastPoint = point;
    return true;
}

// Edges and the handle move a corner diagonally, so width and height change by the same
// number of pixels. A step that would take the corner off the picture, or leave the frame
// narrower or lower than two pixels, changes nothing.
void CanvasModel::ResizeFromTopLeft(int delta)
{
    CRect c = m_cropRect;
    c.left += delta;
    c.top += delta;
    TryResize(c, { c.left, c.top });
}

void CanvasModel::ResizeFromBottomRight(int delta)
{
    CRect c = m_cropRect;
    c.right += delta;
    c.bottom += delta;
    TryResize(c, { c.right, c.bottom });
}

void CanvasModel::TryResize(const CRect& candidate, CPoint movedCorner)
{
    const CRect& i = m_imageRect;
    if (Within(movedCorner.x, i.left, i.right) && Within(movedCorner.y, i.top, i.bottom)
        && candidate.Width() >= kMinCropSide && candidate.Height() >= kMinCropSide)
        m_cropRect = candidate;
}

// The two directions of a move are tried independently, so the frame slides along the
// picture's edge instead of sticking to it; the frame never leaves the picture.
void CanvasModel::MoveInside(int dx, int dy)
{
    const CRect& i = m_imageRect;
    CRect& c = m_cropRect;
    if (c.left + dx >= i.left && c.right + dx <= i.right) {
        c.left += dx;
        c.right += dx;
    }
    if (c.top + dy >= i.top && c.bottom + dy <= i.bottom) {
        c.top += dy;
        c.bottom += dy;
    }
}

} // namespace zelvora::picture_composer
