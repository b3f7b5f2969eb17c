#include "ui/main_window/help_window.h"
#include "ui/main_window/tool_icons.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace tintara {

namespace {

// The pages name the buttons' pictures instead of carrying copies of them, so that the help
// always shows the buttons as they look.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource && name.scheme() == "tool") {
            bool ok = false;
            const int index = name.path().toInt(&ok);
            if (ok)
                return ToolButtonIcon(index).pixmap(20, 20);
        }
        return QTextBrowser::loadResource(type, name);
    }
};

} // namespace

QTextBrowser* ShowHelpWindow(QWidget* owner, const char* topic)
{
    auto* view = owner ? owner->findChild<QTextBrowser*>(kHelpWindowName, Qt::FindDirectChildrenOnly) : nullptr;
    if (!view) {
        view = new HelpBrowser(owner);
        view->setObjectName(kHelpWindowName);
        // In the tool windows' layer, so that it can come in front of them and of the main window
        // when asked for again or clicked; like them it is hidden while the program is not active.
        view->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        view->setWindowTitle("Tintara Help");
        // Closed, it goes: the tool windows' return with the program's activation brings back
        // only what is open.
        view->setAttribute(Qt::WA_DeleteOnClose);
        RegisterWindow(view);
        view->setOpenLinks(true);
        view->setOpenExternalLinks(false);
        // At the left of the screen: the tool windows float at the right, and a walk-through
        // is read beside the windows it talks about.
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        view->resize(std::min(560, free.width() / 2), std::min(640, free.height() - 40));
        view->move(free.left() + 8, free.top() + 30);
        // Never over the menu and tool buttons a walk-through tells you to press, and beside
        // the tool windows where the screen has room.
        MoveToFreeSpace(view);
    }
    const QUrl url(QString::fromLatin1(topic));
    if (QFile::exists(":" + url.path()))
        view->setSource(url);
    else
        view->setHtml("<h2>Tintara Help</h2><p>The help pages are not part of this build.</p>");
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

} // namespace tintara
