#pragma once

// Dragging a frameless window by its body, and the window's "close yourself" request.
//
//     new zelvora::controls::BodyDrag(this);                       // whole body drags
//     new zelvora::controls::BodyDrag(this, [this](QPoint p) {     // or only where allowed
//         return !m_canvasRect.contains(p) && !m_previewRect.contains(p); });
//
// A left press on the window itself (not on a child control that takes the press) starts the
// drag. Where the window system can move windows itself, the move is handed to it
// (QWindow::startSystemMove); elsewhere (offscreen, X without a window manager) the window
// follows the pointer until the button is released.
//
//     RequestClose(dialog, Delivery::Send);   // closes it now, as a sent close message would
//     RequestClose(dialog, Delivery::Post);   // closes it once the event loop comes round

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

namespace zelvora::controls {

class BodyDrag : public QObject {
    Q_OBJECT

public:
    using IsBody = std::function<bool(const QPoint& local)>;

    // Watches `window` (a top-level widget) and lives as its child.
    explicit BodyDrag(QWidget* window, IsBody isBody = {});

    // Always move the window by hand, even where the window system could do it.
    void SetSystemMoveAllowed(bool allowed) { m_systemMoveAllowed = allowed; }
    bool IsDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    IsBody m_isBody;
    bool m_systemMoveAllowed { true };
    bool m_dragging { false };
    QPoint m_pressGlobal;
    QPoint m_windowAtPress;
};

enum class Delivery { Send, Post };

// The event type of a close request.
QEvent::Type CloseRequestType();

// Makes `window` act on close requests. RequestClose does it on first use; a window that will
// be sent requests from another thread calls it first, on its own thread.
void AcceptCloseRequests(QWidget* window);

// Asks `window` to close, through QCoreApplication::sendEvent or postEvent. Closing goes through
// QWidget::close(), so a dialog is rejected (a modal one ends) as on any other close.
void RequestClose(QWidget* window, Delivery delivery);

} // namespace zelvora::controls
