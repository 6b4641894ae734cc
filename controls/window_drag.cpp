/*
 * Lets a frameless window be dragged by its body and closed by a custom event. BodyDrag watches
 * the window's own mouse events: a left press on a body point either hands the move to the window
 * system or records where the press and the window were, later moves shift the window by the
 * pointer's offset, and the release ends the drag. RequestClose makes sure the window has one
 * close handler, found by object name among its direct children, then sends or posts a registered
 * event type that the handler turns into close().
 */
#include "controls/window_drag.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace zelvora::controls {

BodyDrag::BodyDrag(QWidget* window, IsBody isBody)
    : QObject(window)
    , m_window(window)
    , m_isBody(std::move(isBody))
{
    window->installEventFilter(this);
}

bool BodyDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        // With no m_isBody every point of the window counts as body; otherwise the press position,
        // in window coordinates, must pass it.
        if (press->button() != Qt::LeftButton || (m_isBody && !m_isBody(press->position().toPoint())))
            return false;
        QWindow* handle = m_window->windowHandle();
        // When the system move starts, the window system follows the pointer and the press is
        // consumed; when it is disallowed or refused, the filter falls back to moving the window
        // itself.
        if (m_systemMoveAllowed && handle && handle->startSystemMove())
            return true;
        m_dragging = true;
        m_pressGlobal = press->globalPosition().toPoint();
        m_windowAtPress = m_window->pos();
        return true;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (!m_dragging)
            return false;
        if (!(move->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (a grab, a modal window): stop following.
            m_dragging = false;
            return false;
        }
        // The window keeps its offset from the pointer: at (100,100) with the press at (300,200),
        // a move to (310,205) puts it at (110,105).
        m_window->move(m_windowAtPress + move->globalPosition().toPoint() - m_pressGlobal);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragging || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

QEvent::Type CloseRequestType()
{
    // The static is set up once, so every call returns the same registered type, and sender and
    // handler always agree on it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

    const QString kHandlerName = QStringLiteral("zelvora-close-request-handler");

    // Turns the close request into QWidget::close() for the window it is installed on.
    class CloseRequestHandler : public QObject {
    public:
        explicit CloseRequestHandler(QWidget* window)
            : QObject(window)
        {
            setObjectName(kHandlerName);
            window->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != CloseRequestType())
                return false;
            static_cast<QWidget*>(watched)->close();
            return true;
        }
    };

} // namespace

void AcceptCloseRequests(QWidget* window)
{
    // Checking for the named direct child keeps repeated calls from stacking handlers, which would
    // each call close().
    if (!window->findChild<QObject*>(kHandlerName, Qt::FindDirectChildrenOnly))
        new CloseRequestHandler(window);
}

void RequestClose(QWidget* window, Delivery delivery)
{
    AcceptCloseRequests(window);
    if (delivery == Delivery::Send) {
        QEvent request(CloseRequestType());
        // Send runs the handler before returning, so the window may already be closed here; Post
        // leaves it to the event loop.
        QCoreApplication::sendEvent(window, &request);
    } else {
        QCoreApplication::postEvent(window, new QEvent(CloseRequestType()));
    }
}

} // namespace zelvora::controls
