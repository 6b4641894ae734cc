/*
 * Helps the composer window's tests set up an installation and drive widgets. It writes the
 * registry values and the scrambled settings file the window reads at start, and sends synthetic
 * mouse events straight to a widget. It also selects combo-box entries so that the window's
 * handlers run.
 */
#include "picture_composer/tests/window_fixture.h"

#include "settings/scramble.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace zelvora::picture_composer::test {

void WriteInstallation(const platform::Registry& registry, const std::filesystem::path& dir,
    const std::string& webServiceUrl, const std::string& partnerText)
{
    // `registry` is only read, so a second Registry over the same file is opened to write.
    platform::Registry writable(registry.File());
    ASSERT_EQ(
        writable.SetString(platform::RegRoot::LocalMachine, "software\\zelvora", "path", dir.string() + "/"),
        platform::RegResult::Success);
    ASSERT_EQ(writable.SetString(platform::RegRoot::LocalMachine, "software\\zelvora", "ini", "zelvora.ini"),
        platform::RegResult::Success);
    const std::string plain
        = "[WebService]\nURL=" + webServiceUrl + "\n[Cooperation]\nURL=" + partnerText + "\n";
    // The INI text is scrambled with the key byte derived from kKeyString before it reaches the
    // disk.
    zelvora::test::WriteFile(
        dir / "zelvora.ini", settings::Scramble(plain, settings::KeyByte(settings::kKeyString)));
}

namespace {

    void SendMouse(QWidget* window, QEvent::Type type, QPoint point, Qt::MouseButton button,
        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        // The event carries both the window-local point and the same point mapped to global screen
        // coordinates.
        QMouseEvent event(
            type, QPointF(point), QPointF(window->mapToGlobal(point)), button, buttons, modifiers);
        // sendEvent delivers the event synchronously, so its effects are visible as soon as the
        // call returns.
        QApplication::sendEvent(window, &event);
    }

} // namespace

void Press(QWidget* window, QPoint point)
{
    // A press names the left button as the cause and also as held.
    SendMouse(window, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, {});
}

void Move(QWidget* window, QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // A move has no causing button; any buttons still held are passed in `buttons`.
    SendMouse(window, QEvent::MouseMove, point, Qt::NoButton, buttons, modifiers);
}

void Release(QWidget* window, QPoint point)
{
    // A release names the left button as the cause, with no buttons held afterwards.
    SendMouse(window, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, {});
}

void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand.
    emit list->activated(index);
}

QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace zelvora::picture_composer::test
