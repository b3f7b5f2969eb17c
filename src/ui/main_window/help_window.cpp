#include "ui/main_window/help_window.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace tintara {

QTextBrowser* ShowHelpWindow(QWidget* owner)
{
    auto* view = owner ? owner->findChild<QTextBrowser*>("helpWindow", Qt::FindDirectChildrenOnly) : nullptr;
    if (!view) {
        view = new QTextBrowser(owner);
        view->setObjectName("helpWindow");
        view->setWindowFlags(Qt::Window);
        view->setWindowTitle("Tintara Help");
        view->setOpenLinks(true);
        view->resize(640, 520);
    }
    if (QFile::exists(":/help/index.html"))
        view->setSource(QUrl(kHelpDefaultTopic));
    else
        view->setHtml("<h2>Tintara Help</h2><p>The help pages are not part of this build.</p>");
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

} // namespace tintara
