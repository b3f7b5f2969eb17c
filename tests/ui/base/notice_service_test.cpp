#include "ui/base/notice_service.h"
#include "io/program/program_services.h"
#include "ui/base/window_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using namespace tintara;

namespace {

template <typename T>
T* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Runs step inside the modal loop once the box or dialog is up. A guard closes whatever is left
// open after a few seconds, so a failing test ends instead of waiting for a person.
class WhileModal {
public:
    explicit WhileModal(std::function<void()> step)
    {
        QTimer::singleShot(0, &context_, std::move(step));
        guard_.setSingleShot(true);
        QObject::connect(&guard_, &QTimer::timeout, [this] {
            guardFired = true;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->done(0);
        });
        guard_.start(5000);
    }
    bool guardFired = false;

private:
    QObject context_;
    QTimer guard_;
};

void click(QMessageBox* box, QMessageBox::StandardButton which)
{
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(which), nullptr);
    box->button(which)->click();
}

void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }

// Shows a notice that never closes by itself at (left, top) and returns where it appeared.
QRect placedAt(QtNoticeService& service, int left, int top)
{
    QRect seen;
    WhileModal step([&] {
        QMessageBox* box = service.positionedBox();
        ASSERT_NE(box, nullptr);
        seen = box->frameGeometry();
        click(box, QMessageBox::Ok);
    });
    service.showPositioned("Save picture complete", kMsgInformation, "Tintara", left, top, 0);
    EXPECT_FALSE(step.guardFired);
    return seen;
}

} // namespace

TEST(QtNoticeService, PositionedBoxGoesToTheRequestedPointAndStaysOnTheScreen)
{
    QtNoticeService service;
    const QRect screen = screenRect();
    const QRect free = placedAt(service, screen.left() + 100, screen.top() + 90);
    EXPECT_EQ(free.topLeft(), screen.topLeft() + QPoint(100, 90));
    const QSize size = free.size();
    ASSERT_TRUE(size.width() > 0 && size.width() < screen.width() && size.height() < screen.height());

    const struct {
        const char* edge;
        QPoint requested;
        QPoint expected;
    } cases[] = {
        {"left", {screen.left() - 60, screen.top() + 100}, {screen.left(), screen.top() + 100}},
        {"top", {screen.left() + 100, screen.top() - 40}, {screen.left() + 100, screen.top()}},
        {"right", {screen.right() - 20, screen.top() + 100},
         {screen.left() + screen.width() - size.width(), screen.top() + 100}},
        {"bottom", {screen.left() + 100, screen.bottom() - 20},
         {screen.left() + 100, screen.top() + screen.height() - size.height()}},
        {"bottom right", {screen.right() + 500, screen.bottom() + 500},
         {screen.left() + screen.width() - size.width(), screen.top() + screen.height() - size.height()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const QRect placed = placedAt(service, c.requested.x(), c.requested.y());
        EXPECT_EQ(placed.topLeft(), c.expected);
        EXPECT_EQ(placed.size(), size);
    }
}

TEST(QtNoticeService, PositionedBoxClosesByItsTimer)
{
    QtNoticeService service;
    bool timerRunning = false;
    int interval = 0;
    WhileModal step([&] {
        ASSERT_NE(service.autoCloseTimer(), nullptr);
        timerRunning = service.autoCloseTimer()->isActive();
        interval = service.autoCloseTimer()->interval();
        service.fireAutoClose();
    });
    EXPECT_EQ(service.showPositioned("Process stopped!", kMsgInformation, "Tintara", 50, 50, 4000), kResultOk);
    EXPECT_FALSE(step.guardFired);
    EXPECT_TRUE(timerRunning);
    EXPECT_EQ(interval, 4000);
    EXPECT_EQ(service.positionedBox(), nullptr);

    // The real timer does the same on its own.
    WhileModal guard([] {});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(service.showPositioned("Save setup file complete.", kMsgInformation, "Tintara", 50, 50, 30),
              kResultOk);
    EXPECT_FALSE(guard.guardFired);
    EXPECT_GE(clock.elapsed(), 25);
}

TEST(QtNoticeService, TimeoutOfZeroNeverCloses)
{
    QtNoticeService service;
    bool stillOpen = false;
    WhileModal step([&] {
        EXPECT_EQ(service.autoCloseTimer(), nullptr);
        pumpFor(60);
        stillOpen = service.positionedBox() && service.positionedBox()->isVisible();
        click(service.positionedBox(), QMessageBox::Ok);
    });
    service.showPositioned("x", kMsgExclamation, "Tintara", 10, 10, 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(step.guardFired);
}

TEST(QtNoticeService, TimerOfAnEarlyClosedBoxLeavesTheNextOneAlone)
{
    QtNoticeService service;
    QPointer<QTimer> firstTimer;
    WhileModal first([&] {
        firstTimer = service.autoCloseTimer();
        click(service.positionedBox(), QMessageBox::Ok); // the user is quicker than the timer
    });
    service.showPositioned("first", kMsgInformation, "Tintara", 10, 10, 60);
    EXPECT_TRUE(firstTimer.isNull()); // went with its box

    bool openAfterFirstTimeout = false;
    int remaining = 0;
    QElapsedTimer clock;
    WhileModal second([&] {
        clock.start();
        remaining = service.autoCloseTimer() ? service.autoCloseTimer()->remainingTime() : -1;
        pumpFor(120); // past the first box's timeout
        openAfterFirstTimeout = service.positionedBox() && service.positionedBox()->isVisible();
    });
    service.showPositioned("second", kMsgInformation, "Tintara", 10, 10, 500);
    EXPECT_GT(remaining, 300);
    EXPECT_TRUE(openAfterFirstTimeout);
    EXPECT_GE(clock.elapsed(), 450); // closed by its own timer, not before
    EXPECT_FALSE(second.guardFired);
}

TEST(QtNoticeService, ANewerNoticeReplacesAnOpenOne)
{
    QtNoticeService service;
    bool firstHidden = false;
    WhileModal first([&] {
        QPointer<QMessageBox> older = service.positionedBox();
        WhileModal second([&] {
            firstHidden = older && !older->isVisible();
            click(service.positionedBox(), QMessageBox::Ok);
        });
        service.showPositioned("second", kMsgInformation, "Tintara", 10, 10, 0);
    });
    service.showPositioned("first", kMsgInformation, "Tintara", 10, 10, 0);
    EXPECT_FALSE(first.guardFired);
    EXPECT_TRUE(firstHidden);
    EXPECT_EQ(service.positionedBox(), nullptr);
}

TEST(QtNoticeService, ReportErrorShowsTheErrorBox)
{
    QtNoticeService service;
    NoticeService* previous = setNoticeService(&service);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    WhileModal step([&] {
        QMessageBox* box = visibleTopLevel<QMessageBox>();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        format = box->textFormat();
        click(box, QMessageBox::Ok);
    });
    ReportError("frmColor", "cmdSave_Click", -53, "<b>File not found</b>");
    setNoticeService(previous);
    EXPECT_FALSE(step.guardFired);
    EXPECT_EQ(title, "Error Message");
    EXPECT_EQ(text, "Module Name:     \tfrmColor\nProcedure Name:  \tcmdSave_Click\nError Number:    \t-53\n"
                    "Error Message:   \t<b>File not found</b>");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(format, Qt::PlainText); // a description is shown as written, never as markup
}

TEST(QtNoticeService, QuestionsAnswerWithTheClickedButton)
{
    QtNoticeService service;
    QString title;
    WhileModal yes([&] {
        QMessageBox* box = visibleTopLevel<QMessageBox>();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        click(box, QMessageBox::Yes);
    });
    EXPECT_TRUE(service.askYesNo("Delete all targets?", ""));
    EXPECT_EQ(title, "Information");

    WhileModal cancel([&] {
        QMessageBox* box = visibleTopLevel<QMessageBox>();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        click(box, QMessageBox::Cancel);
    });
    EXPECT_FALSE(service.askOkCancel("Overwrite?", "Setup"));
    EXPECT_EQ(title, "Setup");
}

TEST(QtNoticeService, StandardPositionFollowsThePrimaryScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen->logicalDotsPerInchX() != 96 || screen->logicalDotsPerInchY() != 96)
        GTEST_SKIP() << "the figures below are for a 96 dpi screen";
    QtNoticeService service;
    int left = 0, top = 0;
    service.standardPosition(left, top);
    // 15 twips per pixel: left = width * 15 / 31 - 130, top = height * 15 / 46.5, rounded.
    EXPECT_EQ(left, qRound(screen->geometry().width() * 15 / 31.0 - 130));
    EXPECT_EQ(top, qRound(screen->geometry().height() * 15 / 46.5));
    service.standardPosition(left, top, 300);
    EXPECT_EQ(left, qRound(screen->geometry().width() * 15 / 31.0 - 300));
}

TEST(QtNoticeService, FileDialogFilters)
{
    EXPECT_EQ(dialogNameFilters("Setup files (*.ini)|*.ini|All files (*.*)|*.*"),
              (QStringList{"Setup files (*.ini)", "All files (*.*)"}));
    EXPECT_EQ(dialogNameFilters("*.ini|*.ini"), QStringList{"*.ini (*.ini)"});
    EXPECT_EQ(dialogNameFilters("Pictures|*.bmp;*.jpg|odd"), QStringList{"Pictures (*.bmp *.jpg)"});
    EXPECT_TRUE(dialogNameFilters("").isEmpty());
}

TEST(QtNoticeService, OpenDialogReturnsTheChosenFileAndFilter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("setup.ini");
    QFile(file).open(QIODevice::WriteOnly);
    QtNoticeService service;
    QString initialFilter;
    WhileModal step([&] {
        auto* dialog = visibleTopLevel<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        initialFilter = dialog->selectedNameFilter();
        dialog->selectNameFilter("All files (*)");
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
    const FileDialogAnswer answer =
        service.openFileDialog({"Open setup", dir.path().toStdString(), "Setup|*.ini|All files|*", 1});
    EXPECT_FALSE(step.guardFired);
    EXPECT_EQ(initialFilter, "Setup (*.ini)");
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.path, file.toStdString());
    EXPECT_EQ(answer.filterIndex, 2);

    WhileModal cancel([] {
        if (auto* dialog = visibleTopLevel<QFileDialog>())
            dialog->reject();
    });
    EXPECT_FALSE(service.saveFileDialog({"Save", dir.path().toStdString(), "*.ini|*.ini", 1}).accepted);
}

// A notice, question or file dialog belongs to the window whose action caused it (the active one),
// so the window system keeps it above that window; it stays above the top-most tool windows too.
TEST(QtNoticeService, BoxesAndDialogsStayAboveTheWindowThatCausedThem)
{
    QWidget cause(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cause.setWindowTitle("Tintara, Calculate");
    cause.show();
    QApplication::setActiveWindow(&cause);
    ASSERT_EQ(QApplication::activeWindow(), &cause);

    QtNoticeService service;
    struct Seen {
        const QWindow* owner = nullptr;
        bool onTop = false;
    };
    auto seenOf = [](QWidget* box) {
        Seen seen;
        if (box) {
            seen.owner = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        }
        return seen;
    };

    Seen notice, question, dialog;
    {
        WhileModal step([&] {
            notice = seenOf(service.positionedBox());
            click(service.positionedBox(), QMessageBox::Ok);
        });
        service.showPositioned("Save picture complete", kMsgInformation, "Tintara", 10, 10, 0);
    }
    {
        WhileModal step([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            question = seenOf(box);
            click(box, QMessageBox::No);
        });
        QApplication::setActiveWindow(&cause);
        service.askYesNo("Do you want clear all targets on picture?", "Information");
    }
    {
        WhileModal step([&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            dialog = seenOf(box);
            if (box)
                box->reject();
        });
        QApplication::setActiveWindow(&cause);
        FileDialogRequest request;
        request.title = "Save As";
        service.saveFileDialog(request);
    }
    for (const Seen* seen : {&notice, &question, &dialog}) {
        EXPECT_EQ(seen->owner, cause.windowHandle());
        EXPECT_TRUE(seen->onTop);
    }
}

// When a box closes, the window whose action caused it is active again, or the main window when
// none was: some window managers give the focus to nothing, and the program would then look
// inactive and hide its tool windows until the user clicked one of its windows.
TEST(QtNoticeService, ClosedBoxesGiveTheActivationBack)
{
    QWidget main;
    main.setWindowTitle("Tintara");
    RegisterWindow(&main);
    SetWindowKey(&main, "objLumiview");
    main.show();
    QWidget cause(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    cause.setWindowTitle("Tintara, Calculate");
    cause.show();

    QtNoticeService service;
    const struct {
        const char* name;
        QWidget* activeBefore;
        QWidget* activeAfter;
    } cases[] = {{"a tool window caused it", &cause, &cause}, {"no window was active", nullptr, &main}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setActiveWindow(c.activeBefore);
        ASSERT_EQ(QApplication::activeWindow(), c.activeBefore);
        {
            WhileModal step([&] {
                // The window manager moves the focus to the box and, on closing, to nothing.
                QApplication::setActiveWindow(service.positionedBox());
                click(service.positionedBox(), QMessageBox::Ok);
            });
            service.showPositioned("Please select colours or load etalon file and repeat action.",
                                   kMsgInformation, "", 10, 10, 0);
        }
        pumpFor(50);
        EXPECT_EQ(QApplication::activeWindow(), c.activeAfter);
        {
            WhileModal step([&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                click(box, QMessageBox::Yes);
            });
            QApplication::setActiveWindow(c.activeBefore);
            service.askYesNo("Do you want clear all targets on picture?", "Information");
        }
        pumpFor(50);
        EXPECT_EQ(QApplication::activeWindow(), c.activeAfter);
    }
    UnregisterWindow(&main);
}

// A box that closes by itself just as the user clicks at its button: the click lands where the box
// was, on the picture under it, and must go nowhere (there it would place a target and clear the
// counts). Clicks elsewhere, a box the user closed, and the end of the moment all let clicks through.
TEST(QtNoticeService, AClickAsABoxClosesItselfGoesNowhere)
{
    struct Picture : QWidget {
        int presses = 0;
        int releases = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
        void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    } picture;
    const QRect screen = screenRect();
    picture.setGeometry(screen.adjusted(0, 0, 0, -40));
    picture.show();
    QtNoticeService service;
    QRect boxArea;
    WhileModal vanish([&] {
        boxArea = service.positionedBox()->frameGeometry();
        service.fireAutoClose();
    });
    service.showPositioned("Save picture complete", kMsgInformation, "Tintara", screen.left() + 200,
                           screen.top() + 150, 3500);
    ASSERT_FALSE(vanish.guardFired);
    ASSERT_FALSE(boxArea.isEmpty());
    EXPECT_TRUE(service.guardingClicks());
    const QPoint onButton = picture.mapFromGlobal(boxArea.bottomRight() - QPoint(30, 15));
    const QPoint nearEdge = picture.mapFromGlobal(boxArea.topLeft() - QPoint(8, 8));
    QTest::mouseClick(&picture, Qt::LeftButton, Qt::NoModifier, onButton);
    QTest::mouseDClick(&picture, Qt::LeftButton, Qt::NoModifier, nearEdge);
    EXPECT_EQ(picture.presses, 0);
    EXPECT_EQ(picture.releases, 0);
    const QPoint elsewhere = picture.mapFromGlobal(boxArea.bottomRight() + QPoint(60, 60));
    QTest::mouseClick(&picture, Qt::LeftButton, Qt::NoModifier, elsewhere);
    EXPECT_EQ(picture.presses, 1);
    EXPECT_EQ(picture.releases, 1);
    service.endClickGuard();
    EXPECT_FALSE(service.guardingClicks());
    QTest::mouseClick(&picture, Qt::LeftButton, Qt::NoModifier, onButton);
    EXPECT_EQ(picture.presses, 2);

    // Closed by the user: the click was on its button, the next one is meant for the picture.
    WhileModal answered([&] { click(service.positionedBox(), QMessageBox::Ok); });
    service.showPositioned("Save picture complete", kMsgInformation, "Tintara", screen.left() + 200,
                           screen.top() + 150, 3500);
    EXPECT_FALSE(service.guardingClicks());
    QTest::mouseClick(&picture, Qt::LeftButton, Qt::NoModifier, onButton);
    EXPECT_EQ(picture.presses, 3);
}

// Enter on a question answers with its default button: Yes for an ordinary question, No (Cancel)
// for one that throws work away.
TEST(QtNoticeService, EnterOnAQuestionThatThrowsWorkAwayKeepsIt)
{
    QtNoticeService service;
    auto enter = [] {
        QMessageBox* box = visibleTopLevel<QMessageBox>();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Return);
    };
    {
        WhileModal step(enter);
        EXPECT_TRUE(service.askYesNo("Do you want clear all targets on picture?", "Information"));
        EXPECT_FALSE(step.guardFired);
    }
    {
        WhileModal step(enter);
        EXPECT_FALSE(service.askToDiscard("Targets and results on the picture will be lost. Close the program?",
                                          "Information", false));
        EXPECT_FALSE(step.guardFired);
    }
    {
        WhileModal step(enter);
        EXPECT_FALSE(service.askToDiscard("Loading new image will erase current data results. Do you wish to proceed?",
                                          "Information", true));
        EXPECT_FALSE(step.guardFired);
    }
    QString shown;
    WhileModal yes([&] {
        QMessageBox* box = visibleTopLevel<QMessageBox>();
        ASSERT_NE(box, nullptr);
        shown = box->text();
        click(box, QMessageBox::Yes);
    });
    EXPECT_TRUE(service.askToDiscard("Close the program?", "Information", false));
    EXPECT_EQ(shown, "Close the program?");
}
