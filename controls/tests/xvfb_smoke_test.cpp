// Runs a shaped skinned dialog on a private X server (Xvfb), moves the real pointer over it with
// xdotool and looks at the screen with ImageMagick's import: the corners cut away from the
// dialog show the root window, the OK button turns to its hover picture under the pointer, and
// a click ends the dialog with OK.

#include "controls/tests/smoke_skin.h"
#include "tests/support/test_env.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so Xvfb runs with the test's own environment.
extern char** environ;

using namespace zelvora::controls::test;
using Clock = std::chrono::steady_clock;

namespace {

// Bounds both the wait for Xvfb's display number and each ScreenWhen polling loop.
constexpr auto kDeadline = std::chrono::seconds(30);

// A private X server on a display number it picks itself (-displayfd), stopped at the end.
class XServer {
public:
    // m_pid stays -1 when Start failed or never ran; waitpid reaps the stopped server so no zombie
    // is left.
    ~XServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The display (":N"), or an error text.
    bool Start(const std::string& xvfb, std::string& error)
    {
        // Xvfb writes to the write end, passed by its number through -displayfd, so that end must
        // stay open across the spawn; the read end is close-on-exec so the child does not hold it.
        int fds[2];
        if (pipe(fds) != 0) {
            error = "pipe failed";
            return false;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args { xvfb, "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten",
            "tcp", "-br" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, xvfb.c_str(), nullptr, nullptr, argv.data(), environ);
        // The parent drops its write end at once, so when Xvfb exits the only write end is gone
        // and read returns 0 instead of the loop running to the deadline.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            m_pid = -1;
            error = "cannot start " + xvfb;
            return false;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        // Reads until a newline arrives; the 200 ms poll lets the deadline be checked, and end of
        // file or a read error stops the loop at once.
        const auto until = Clock::now() + kDeadline;
        while (Clock::now() < until && number.find('\n') == std::string::npos) {
            pollfd p { fds[0], POLLIN, 0 };
            if (poll(&p, 1, 200) <= 0)
                continue;
            char buffer[32];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            error = "Xvfb did not report a display";
            return false;
        }
        // A report of "99\n" gives the display ":99".
        m_display = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    QString Display() const { return QString::fromStdString(m_display); }

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

class XvfbSmoke : public testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): the X smoke test of the skinned controls "
                            "does not run";
        // Without Xvfb the test is skipped, but when Xvfb is there the pointer and screenshot
        // tools must be too, so their absence fails.
        for (const char* tool : { "xdotool", "import" })
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/bootstrap installs it)";
        std::string error;
        ASSERT_TRUE(m_server.Start(xvfb.toStdString(), error)) << error;
        // Every child started with m_env (the dialog, xdotool, import) talks to the private server
        // instead of the user's display, and Qt is made to use its X backend.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_server.Display());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // In a sanitizer build the dialog's own leaks count, the system libraries' do not.
        const QString lsan = m_env.value(QStringLiteral("LSAN_OPTIONS"));
        // Keeps any existing options and appends the suppressions with ':': "detect_leaks=1"
        // becomes "detect_leaks=1:suppressions=…".
        m_env.insert(QStringLiteral("LSAN_OPTIONS"),
            (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) + QStringLiteral("suppressions=")
                + QStringLiteral(ZELVORA_SMOKE_SUPPRESSIONS));
        // One file in a fresh temporary directory, overwritten by each screenshot.
        m_shotPath = QString::fromStdString((zelvora::test::MakeTempDir("x") / "screen.png").string());
    }

    // Runs a tool to its end on the private display.
    bool Run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(program, args);
        // A timeout, a crash or a nonzero exit code all count as failure.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    QImage Screen()
    {
        // Captures the whole root window; a failed capture returns a null image, and the
        // conversion gives every shot the same pixel format for comparisons.
        if (!Run(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), m_shotPath }))
            return {};
        return QImage(m_shotPath).convertToFormat(QImage::Format_RGB32);
    }

    // Takes screenshots until `holds` is true of one, or the deadline passes.
    std::optional<QImage> ScreenWhen(const std::function<bool(const QImage&)>& holds)
    {
        const auto until = Clock::now() + kDeadline;
        // A null shot (failed capture) is not an answer: polling goes on until the deadline,
        // pausing 50 ms between captures.
        while (Clock::now() < until) {
            const QImage shot = Screen();
            if (!shot.isNull() && holds(shot))
                return shot;
            QThread::msleep(50);
        }
        return std::nullopt;
    }

    XServer m_server;
    QProcessEnvironment m_env;
    QString m_shotPath;
};

// Converts a point in dialog coordinates to screen coordinates; forcing the alpha byte to 0xFF
// makes the pixel comparable with QColor::rgb() and qRgb, which are opaque.
QRgb At(const QImage& shot, QPoint inDialog)
{
    const QPoint p = kSmokeWindowAt + inDialog;
    return shot.pixel(p) | 0xFF000000u;
}

} // namespace

TEST_F(XvfbSmoke, ShapedDialogShowsNoCornersAndItsButtonFollowsThePointer)
{
    QProcess dialog;
    dialog.setProcessEnvironment(m_env);
    dialog.start(QStringLiteral(ZELVORA_SMOKE_WINDOW), {});
    ASSERT_TRUE(dialog.waitForStarted(30000));
    // Waits until the dialog first writes to its standard output, so a dialog that failed to start
    // reports its standard error.
    ASSERT_TRUE(dialog.waitForReadyRead(30000)) << dialog.readAllStandardError().toStdString();

    const QPoint ok = kSmokeOkCentre;
    // The OK button's normal colour at its centre means the dialog is mapped and painted, so the
    // other pixel checks read a finished frame.
    const auto shown = ScreenWhen([&](const QImage& s) { return At(s, ok) == kSmokeOkNormal.rgb(); });
    ASSERT_TRUE(shown) << "the dialog never showed its OK button";
    const QImage& shot = *shown;
    EXPECT_EQ(At(shot, { 40, 45 }), kSmokeFace.rgb()) << "the body is drawn";
    // These points lie in the cut-away corners; -br gave the root window a black background, so
    // black here means the window's shape removed them.
    for (const QPoint corner : { QPoint(0, 0), QPoint(215, 0), QPoint(0, 89), QPoint(215, 89), QPoint(2, 2) })
        EXPECT_EQ(At(shot, corner), qRgb(0, 0, 0))
            << "corner " << corner.x() << "," << corner.y() << " is cut away: the black root window shows";
    EXPECT_EQ(At(shot, { 86, 55 }), kSmokeFace.rgb())
        << "the button's key-coloured rim is cut away: the face shows";

    // The same point on screen, which is what xdotool needs.
    const QPoint okOnScreen = kSmokeWindowAt + ok;
    ASSERT_TRUE(Run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(okOnScreen.x()), QString::number(okOnScreen.y()) }));
    EXPECT_TRUE(ScreenWhen([&](const QImage& s) { return At(s, ok) == kSmokeOkHover.rgb(); }))
        << "the pointer over OK shows its hover picture";

    // Moving the pointer off the button must bring its normal picture back.
    ASSERT_TRUE(Run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20") }));
    EXPECT_TRUE(ScreenWhen([&](const QImage& s) { return At(s, ok) == kSmokeOkNormal.rgb(); }))
        << "leaving OK shows its normal picture again";

    // Moving and clicking in one xdotool call makes the click land on OK; the dialog should then
    // end and report its result.
    ASSERT_TRUE(Run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(okOnScreen.x()), QString::number(okOnScreen.y()),
            QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(dialog.waitForFinished(30000));
    const QString output = QString::fromUtf8(dialog.readAllStandardOutput());
    // The dialog prints its result on standard output; "result 1" is the OK result and exit code 0
    // a normal end.
    EXPECT_TRUE(output.contains(QStringLiteral("result 1"))) << output.toStdString();
    EXPECT_EQ(dialog.exitCode(), 0) << dialog.readAllStandardError().toStdString();
}
