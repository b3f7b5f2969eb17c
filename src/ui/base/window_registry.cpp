#include "ui/base/window_registry.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace tintara {

namespace {

constexpr const char* kWindowKeyProperty = "tintaraWindowKey";

std::vector<QPointer<QWidget>>& registry()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void prune()
{
    auto& r = registry();
    std::erase_if(r, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

void apply(QWidget* window, int command)
{
    switch (command) {
    case kSwHide:
        window->hide();
        break;
    case kSwShow:
        // A hidden window comes back in the state it had, minimised or not.
        if (!window->isVisible())
            window->setVisible(true);
        break;
    case kSwMinimize:
        window->showMinimized();
        break;
    case kSwNormal:
        window->showNormal();
        break;
    default:
        break;
    }
}

} // namespace

void RegisterWindow(QWidget* window)
{
    prune();
    if (!window)
        return;
    for (const auto& w : registry())
        if (w == window)
            return;
    registry().emplace_back(window);
}

void UnregisterWindow(QWidget* window)
{
    std::erase_if(registry(), [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

QList<QWidget*> RegisteredWindows()
{
    prune();
    QList<QWidget*> windows;
    for (const auto& w : registry())
        windows.append(w.data());
    return windows;
}

QList<QWidget*> WindowsWithCaption(const QString& caption)
{
    prune();
    QList<QWidget*> found;
    if (caption.isEmpty())
        return found;
    for (const auto& w : registry())
        if (w->windowTitle() == caption)
            found.append(w.data());
    return found;
}

QWidget* FindWindowByKey(std::string_view key)
{
    prune();
    const QString caption = QString::fromStdString(WindowCaption(key));
    if (caption.isEmpty())
        return nullptr;
    const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    for (const auto& w : registry())
        if (w->windowTitle() == caption || w->property(kWindowKeyProperty).toString() == name)
            return w.data();
    return nullptr;
}

void SetWindowKey(QWidget* window, std::string_view key)
{
    if (window)
        window->setProperty(kWindowKeyProperty, QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

bool IsWindowOpen(std::string_view key) { return FindWindowByKey(key) != nullptr; }

void ShowWindowByKey(std::string_view key, int command, QWidget* window)
{
    if (!window)
        window = FindWindowByKey(key);
    if (window)
        apply(window, command);
}

void ShowToolWindows(int command)
{
    for (const char* key : kToolWindowKeys)
        ShowWindowByKey(key, command);
    prune();
    const auto windows = registry();
    for (const auto& w : windows)
        if (w && w->objectName() == kAutoDetectName)
            apply(w.data(), command);
}

QString GetCaptionOf(const QWidget* window) { return window ? window->windowTitle() : QString(); }

QString ForegroundCaption(bool topLevel)
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return {};
    if (topLevel)
        while (window->parentWidget())
            window = window->parentWidget()->window();
    return GetCaptionOf(window);
}

void SetTopMost(QWidget* window, bool topMost)
{
    if (!window)
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost)
        return;
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

bool DragFormByCaption(QWidget* window)
{
    if (!window)
        return false;
    QWidget* top = window->window();
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

ActivationReturn::ActivationReturn() : cause_(QApplication::activeWindow()) {}

ActivationReturn::~ActivationReturn()
{
    auto usable = [](const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); };
    QWidget* target = cause_.data();
    if (!usable(target))
        target = FindWindowByKey("objLumiview");
    if (!usable(target))
        return;
    // A box still open under this one keeps the focus.
    if (QApplication::activeModalWidget())
        return;
    target->activateWindow();
}

} // namespace tintara
