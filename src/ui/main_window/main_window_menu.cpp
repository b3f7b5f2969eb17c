// The main window's menu: building it from the recent pictures and answering its items.
#include "core/main_window/menu_model.h"
#include "ui/main_window/main_window.h"
#include "io/result_picture/picture_saver.h"
#include "ui/main_window/help_window.h"
#include "ui/main_window/tool_icons.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "ui/main_window/about_window.h"
#include "ui/base/window_registry.h"
#include "core/base/notices.h"
#include "io/program/program_services.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <exception>
#include <map>

namespace tintara {

namespace {

// Turns a menu caption into the text the menu shows; only recent-file captions have their "&"
// doubled, so "R&D.tif" shows as written while a built-in "&Open" keeps its mnemonic.
QString menuText(const std::string& caption, bool isRecent)
{
    QString text = QString::fromStdString(caption);
    // A file name may hold "&"; it is shown as it is, not as a mnemonic.
    if (isRecent)
        text.replace("&", "&&");
    return text;
}

} // namespace

// Rebuilds the whole bar from BuildMenuItems, fed with the three remembered picture paths; it runs
// again whenever those paths change.
void MainWindow::BuildMenu()
{
    // Emptying the bar first keeps a rebuild from adding a second copy of every menu.
    menuBar_->clear();
    // The bar does not own the menus it was given; they go with their items.
    qDeleteAll(menuBar_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    const SettingsStore& s = settings();
    std::map<std::string, QMenu*> menus;
    // A top-level menu is any item with no parent; each other item goes under the menu whose key
    // it names, so each parent must come before its children in the list.
    for (const MenuItem& item : BuildMenuItems(s.dia("cdOpenAsFile1Setting"), s.dia("cdOpenAsFile2Setting"),
                                               s.dia("cdOpenAsFile3Setting"))) {
        if (item.parent.empty()) {
            QMenu* menu = menuBar_->addMenu(QString::fromStdString(item.caption));
            menu->setObjectName(QString::fromStdString(item.key));
            menus[item.key] = menu;
            continue;
        }
        QMenu* parent = menus[item.parent];
        if (item.separator()) {
            parent->addSeparator();
            continue;
        }
        // Only keys of exactly eight characters starting with "keyFile" count as recent files:
        // "keyFile2" does, "keyFile10" would not.
        const bool isRecent = item.key.size() == 8 && item.key.rfind("keyFile", 0) == 0;
        QAction* action = parent->addAction(MenuIcon(item.picture), menuText(item.caption, isRecent));
        action->setObjectName(QString::fromStdString(item.key));
        action->setEnabled(item.enabled);
        // The item's code picks the shortcut; any other code from 'A' to 'Z' gives Ctrl with that
        // letter, so 'Q' (81) gives Ctrl+Q, and codes outside these leave the item with no
        // shortcut.
        if (item.shortcutKey == 79)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        else if (item.shortcutKey == 83)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        else if (item.shortcutKey == 112)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
        else if (item.shortcutKey == 113)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
        else if (item.shortcutKey >= 'A' && item.shortcutKey <= 'Z')
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(item.shortcutKey)));
        // Items the hook does not know (an empty optional) stay plain actions; only answered keys
        // get a check mark.
        if (hooks.menuItemChecked)
            if (const std::optional<bool> on = hooks.menuItemChecked(item.key)) {
                action->setCheckable(true);
                action->setChecked(*on);
            }
        // Undo and Redo get their shortcuts by key, after and over any code-based shortcut above.
        if (item.key == "keyUndo")
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        else if (item.key == "keyRedo")
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        const std::string key = item.key;
        // The menu is rebuilt by some items, so their work runs after the click has finished.
        connect(action, &QAction::triggered, this, [this, key] { QTimer::singleShot(0, this, [this, key] { menuClick(key); }); });
    }
    // The items were just made enabled as the list says; Undo and Redo are then set from the real
    // undo state.
    updateUndoItems();
    QFont font("MS Sans Serif");
    font.setPointSize(9);
    menuBar_->setFont(font);
    menuBar_->adjustSize();
    // The bar is at least 100 pixels wide, even when its menus need less.
    menuBar_->setGeometry(0, 0, std::max(menuBar_->sizeHint().width(), 100), menuBar_->sizeHint().height());
}

// Undo stays enabled while either the target editor or the hook (asked with false for undo, true
// for redo) has something to take back.
void MainWindow::updateUndoItems()
{
    if (QAction* undo = menuItem("keyUndo"))
        undo->setEnabled(editor_->canUndo() || (hooks.moreUndo && hooks.moreUndo(false)));
    if (QAction* redo = menuItem("keyRedo"))
        redo->setEnabled(editor_->canRedo() || (hooks.moreUndo && hooks.moreUndo(true)));
}

QAction* MainWindow::menuItem(const std::string& key) const
{
    // The search goes through the menus under the bar by object name, which BuildMenu sets to each
    // item's key; it returns null for a key not in the menu.
    return menuBar_->findChild<QAction*>(QString::fromStdString(key));
}

void MainWindow::menuClick(const std::string& key)
{
    try {
        // The hook is asked first, so other windows can take over any key, built-in ones included.
        if (hooks.menuItem && hooks.menuItem(key))
            return;
        if (key == "keyWorkOpen") {
            // The picture browser stays on the Load picture button; the menu and Ctrl+O give
            // the desktop's own open dialog.
            openWithFileDialog();
        } else if (key == "keyOpenSlide") {
            openSlideWithFileDialog();
        } else if (key == "keySavePic") {
            SaveWorkFile(kSavePlain);
        } else if (key == "keyFile1" || key == "keyFile2" || key == "keyFile3") {
            // "keyFile2" gives "File2", and so the setting "cdOpenAsFile2Setting" that BuildMenu
            // read for that item.
            const std::string path = settings().dia("cdOpenAs" + key.substr(3) + "Setting");
            // A recent picture that is gone leads to the browser, which asks for itself.
            if (QFileInfo::exists(QString::fromStdString(path)) && !mayReplaceWork())
                return;
            // Detection windows close before the recent picture opens, even if opening then fails.
            for (QPointer<QWidget>& w : detectionWindows)
                if (w)
                    w->close();
            // The path is remembered again only when the picture really opened.
            if (OpenPicture(1, true, path))
                AddRecentFile(settings(), path);
            // The rebuild shows the new order of recent files and resets every item to its listed
            // state, so Save is enabled again after it.
            BuildMenu();
            if (pictureLoaded_ || !workingFile.empty())
                if (QAction* save = menuItem("keySavePic"))
                    save->setEnabled(true);
        } else if (key == "keyUndo") {
            undoTargets();
        } else if (key == "keyRedo") {
            redoTargets();
        } else if (key == "keyExportTargets") {
            exportTargets();
        } else if (key == "keyImportTargets") {
            importTargets();
        } else if (key == "keyTargetsList") {
            // The list opens, or comes back to the front when it is open.
            if (QWidget* list = FindWindowByKey("frmTargetsList")) {
                list->showNormal();
                list->raise();
            } else {
                OpenToolWindow("frmTargetsList");
            }
        } else if (key == "keyLoadHelp") {
            ShowHelpWindow(this);
        } else if (key == "keyOpenSample") {
            openSample();
        } else if (key == "keyLoadHelpWWW") {
            try {
                AboutWindow about;
                about.keepOpen = true;
                about.exec();
            } catch (const std::exception& e) {
                ReportError("modPrepocty", "LoadHelpWWW", kErrInvalidProcedureCall, e.what());
            }
        } else if (key == "keyExit") {
            // Exiting stops here when the user keeps the unsaved work.
            if (!mayCloseWithWork())
                return;
            exiting_ = true;
            for (const char* k : {"objColor", "objPnt"})
                if (QWidget* w = FindWindowByKey(k))
                    w->close();
            if (tray_)
                tray_->hide();
            // Stopping the timer ends the tool windows' following of the program's activation.
            timer_->stop();
            if (hooks.endProgram)
                hooks.endProgram();
        }
    } catch (const std::exception& e) {
        // Any standard exception from an item is reported here and not passed back to the event
        // loop.
        ReportError("frmLumiview", "SmartMenuXP1_Click", kErrInvalidProcedureCall, e.what());
    }
}

} // namespace tintara
