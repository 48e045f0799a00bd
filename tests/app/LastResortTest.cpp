#include "app/GuardedApplication.h"
#include "app/ProgramLog.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Has no Q_OBJECT, so its meta-object still names it QObject, the class name the log lines are
// expected to carry.
class Throwing : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("nobody caught this");
        return QObject::event(event);
    }
};

} // namespace

// An error that a handler let through reaches the application's last guard: it is logged, no
// box is shown, and the program goes on.
TEST(LastResortTest, AnUncaughtErrorIsLoggedAndNoBoxIsShown)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    RecordingPresenter presenter;
    int boxes = 0;
    QTimer watch; // a box would block: count it and close it
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++boxes;
                box->reject();
            }
        }
    });
    watch.start();

    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // The second event shows that delivery goes on after the first throw: two events, two log
    // lines.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(presenter.shown().isEmpty());
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logFilePath().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(u"!! QObject error - nobody caught this"_qs), 2) << text.toStdString();
}

int main(int argc, char** argv)
{
    // Comes first because Qt reads the environment while the application object is constructed.
    prepareTestEnvironment();
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
