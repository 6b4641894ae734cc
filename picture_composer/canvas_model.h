#pragma once

// The picture canvas of the composer window: where the shrunk picture lies, the crop frame
// the user moves and resizes over it, the preview rectangle and the part of the picture that
// goes into the phone-sized output. Pure geometry in window client pixels; no drawing here.

#include <cstdint>

namespace zelvora::picture_composer {

struct CPoint {
    int x { 0 };
    int y { 0 };
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx { 0 };
    int cy { 0 };
    friend bool operator==(const CSize&, const CSize&) = default;
};

// A rectangle that includes its left and top edge and excludes its right and bottom edge.
struct CRect {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const CRect&, const CRect&) = default;
};

// A rectangle in picture pixels given by its origin and size.
struct SourceRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
    friend bool operator==(const SourceRect&, const SourceRect&) = default;
};

// The fixed layout of the composer window.
inline constexpr CRect kCanvasRect { 22, 73, 422, 348 };
inline constexpr CRect kPreviewBox { 444, 131, 591, 295 };
inline constexpr CSize kStartOutputSize { 128, 128 };

// Parts of the crop frame, in the order hit testing tries them.
enum class CropPart : int { None = -1, Top = 0, Left = 1, Right = 2, Bottom = 3, Handle = 4, Inside = 5 };

// Mouse-move flags as the window system reports them: buttons and the Shift and Ctrl keys.
enum MouseFlag : uint32_t {
    kMouseLeft = 0x01,
    kMouseRight = 0x02,
    kMouseShift = 0x04,
    kMouseControl = 0x08,
    kMouseMiddle = 0x10,
    kMouseX1 = 0x20,
    kMouseX2 = 0x40,
};

class CanvasModel {
public:
    // Output size W x H of the phone screen; takes effect at the next Layout.
    void SetOutputSize(CSize size) { m_outputSize = size; }
    CSize OutputSize() const { return m_outputSize; }

    // Lays a picture of the given size out on the canvas: scale, centring, a centred crop
    // frame of the output size and the preview rectangle. Earlier dragging is lost.
    void Layout(int pictureWidth, int pictureHeight);
    // Back to the state without a picture.
    void Clear();
    bool HasPicture() const { return m_hasPicture; }

    // Picture pixels per 100 display pixels (100: shown 1:1, larger: shrunk).
    int Scale() const { return m_scale; }
    CSize DisplaySize() const { return m_displaySize; }
    CRect ImageRect() const { return m_imageRect; }
    CRect CropRect() const { return m_cropRect; }
    CSize CropPictureSize() const { return m_cropPictureSize; }
    CRect PreviewRect() const { return m_previewRect; }

    // The region of the picture under the crop frame, in picture pixels.
    SourceRect OutputSource() const;

    CropPart HitTestCrop(CPoint point) const;

    // Left button down: remembers the point and the part of the frame under it.
    void ButtonDown(CPoint point);
    // One step of moving or resizing the frame on a mouse move. True when the step was
    // taken as a drag (the canvas and the preview need repainting), even when the frame
    // refused to move; false when the move is no drag at all.
    bool DragCrop(uint32_t mouseFlags, CPoint point);
    bool IsDragging() const { return m_dragging; }
    CropPart PressedPart() const { return m_pressedPart; }

private:
    void FitPreview();
    void UpdateCropPictureSize();
    void ResizeFromTopLeft(int delta);
    void ResizeFromBottomRight(int delta);
    void TryResize(const CRect& candidate, CPoint movedCorner);
    void MoveInside(int dx, int dy);

    CSize m_outputSize { kStartOutputSize };
    bool m_hasPicture { false };
    int m_scale { 100 };
    CSize m_displaySize;
    CRect m_imageRect;
    CRect m_cropRect;
    CSize m_cropPictureSize;
    CRect m_previewRect;
    CPoint m_lastPoint;
    CropPart m_pressedPart { CropPart::None };
    bool m_dragging { false };
};

} // namespace zelvora::picture_composer
