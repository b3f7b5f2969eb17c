#include "ui/base/notice_service.h"

#include "core/base/numbers.h"
#include "ui/base/window_registry.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace tintara {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The error text separates its lines with carriage returns, which a label does not break at.
QString displayText(const std::string& text)
{
    QString shown = qs(text);
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    return shown;
}

QMessageBox::StandardButtons buttonsOf(int style)
{
    switch (style & 7) {
    case 1: return QMessageBox::Ok | QMessageBox::Cancel;
    case 2: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4: return QMessageBox::Yes | QMessageBox::No;
    case 5: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int resultOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return kResultCancel;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return kResultYes;
    case QMessageBox::No: return kResultNo;
    default: return kResultOk;
    }
}

// Boxes have no parent: a tool window that owned one could be closed under it. They belong to the
// window that was active when they were asked for, the one whose action caused them, so that the
// window system keeps them above it; a window only borrowed for that can go at any time.
void keepAboveCause(QWidget& box)
{
    QWidget* cause = QApplication::activeWindow();
    if (!cause || cause == &box)
        return;
    box.winId();
    if (QWindow* handle = box.windowHandle())
        handle->setTransientParent(cause->window()->windowHandle());
}

// Staying on top keeps boxes above the program's top-most tool windows.
void prepare(QMessageBox& box, const std::string& text, const QString& title, QMessageBox::Icon icon,
             QMessageBox::StandardButtons buttons)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    box.setWindowTitle(title);
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    keepAboveCause(box);
}

// enterMeansNo: the question throws work away, so Enter answers No, not Yes.
bool ask(const std::string& prompt, const std::string& title, QMessageBox::StandardButton yes,
         QMessageBox::StandardButton no, bool enterMeansNo = false)
{
    const ActivationReturn activation;
    QMessageBox box;
    prepare(box, prompt, title.empty() ? QString("Information") : qs(title), QMessageBox::Question, yes | no);
    box.setDefaultButton(enterMeansNo ? no : yes);
    return box.exec() == yes;
}

} // namespace

// Swallows, for a while, the presses that land where a box was, and the releases that go with
// them.
class QtNoticeService::ClickGuard : public QObject {
public:
    ClickGuard()
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &ClickGuard::end);
        qApp->installEventFilter(this);
    }

    void start(const QRect& area, int ms)
    {
        area_ = area;
        active_ = true;
        timer_.start(ms);
    }
    void end()
    {
        timer_.stop();
        active_ = false;
    }
    bool active() const { return active_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The release that ends a press goes where the press went.
            swallowRelease_ = active_ && area_.contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return swallowRelease_;
        case QEvent::MouseButtonRelease:
            if (!swallowRelease_)
                return false;
            swallowRelease_ = false;
            return true;
        default:
            return false;
        }
    }

private:
    QTimer timer_;
    QRect area_;
    bool active_ = false;
    bool swallowRelease_ = false;
};

QStringList dialogNameFilters(const std::string& filter)
{
    const QStringList parts = qs(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        const QString description = parts[i].trimmed();
        const QString suffix = "(" + patterns + ")";
        filters << (description.endsWith(suffix) ? description : description + " " + suffix);
    }
    return filters;
}

ScreenMetrics screenMetrics(const QScreen* screen)
{
    ScreenMetrics metrics;
    if (!screen)
        return metrics;
    metrics.widthPx = screen->geometry().width();
    metrics.heightPx = screen->geometry().height();
    const double dpiX = screen->logicalDotsPerInchX();
    const double dpiY = screen->logicalDotsPerInchY();
    metrics.twipsPerPixelX = dpiX > 0 ? std::max(1, roundToInt(1440.0 / dpiX)) : 15;
    metrics.twipsPerPixelY = dpiY > 0 ? std::max(1, roundToInt(1440.0 / dpiY)) : 15;
    return metrics;
}

PositionedMessageBox::PositionedMessageBox(const QPoint& requested, QWidget* parent)
    : QMessageBox(parent), requested_(requested)
{
}

void PositionedMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event); // settles the box's size
    if (placed_)
        return;
    placed_ = true;
    QScreen* screen = QGuiApplication::screenAt(requested_);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QSize size = frameGeometry().size();
    int left = requested_.x() - origin.x();
    int top = requested_.y() - origin.y();
    int right = left + size.width();
    int bottom = top + size.height();
    ClampRectToScreen(left, top, right, bottom, screenMetrics(screen));
    move(left + origin.x(), top + origin.y());
    raise();
}

void QtNoticeService::showErrorBox(const std::string& text)
{
    const ActivationReturn activation;
    QMessageBox box;
    prepare(box, text, "Error Message", QMessageBox::Information, QMessageBox::Ok);
    box.exec();
}

int QtNoticeService::showPositioned(const std::string& prompt, int style, const std::string& title, int left,
                                    int top, int timeoutMs)
{
    // One positioned box at a time: a newer notice replaces one still open.
    if (box_)
        closeBox();
    const ActivationReturn activation;
    PositionedMessageBox box(QPoint(left, top));
    prepare(box, prompt, qs(title), iconOf(style), buttonsOf(style));
    box_ = &box;
    if (timeoutMs > 0) {
        auto* timer = new QTimer(&box);
        timer->setSingleShot(true);
        timer->setInterval(timeoutMs);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            if (timer_ == timer)
                fireAutoClose();
        });
        timer_ = timer;
        timer->start();
    }
    const int button = box.exec();
    box_ = nullptr;
    timer_ = nullptr;
    return resultOf(button);
}

void QtNoticeService::closeBox()
{
    if (timer_)
        timer_->stop();
    timer_ = nullptr;
    if (box_)
        box_->close();
}

void QtNoticeService::fireAutoClose()
{
    if (box_ && box_->isVisible()) {
        if (!guard_)
            guard_ = new ClickGuard;
        // A little beyond the box's edges: a hand aiming at a button near its edge misses a little.
        guard_->start(box_->frameGeometry().adjusted(-16, -16, 16, 16), kVanishedBoxGuardMs);
    }
    closeBox();
}

QtNoticeService::~QtNoticeService() { delete guard_.data(); }

bool QtNoticeService::guardingClicks() const { return guard_ && guard_->active(); }

void QtNoticeService::endClickGuard()
{
    if (guard_)
        guard_->end();
}

bool QtNoticeService::askYesNo(const std::string& prompt, const std::string& title)
{
    return ask(prompt, title, QMessageBox::Yes, QMessageBox::No);
}

bool QtNoticeService::askOkCancel(const std::string& prompt, const std::string& title)
{
    return ask(prompt, title, QMessageBox::Ok, QMessageBox::Cancel);
}

bool QtNoticeService::askToDiscard(const std::string& prompt, const std::string& title, bool okCancel)
{
    return okCancel ? ask(prompt, title, QMessageBox::Ok, QMessageBox::Cancel, true)
                    : ask(prompt, title, QMessageBox::Yes, QMessageBox::No, true);
}

FileDialogAnswer QtNoticeService::openFileDialog(const FileDialogRequest& request)
{
    return runFileDialog(request, false);
}

FileDialogAnswer QtNoticeService::saveFileDialog(const FileDialogRequest& request)
{
    return runFileDialog(request, true);
}

FileDialogAnswer QtNoticeService::runFileDialog(const FileDialogRequest& request, bool save)
{
    const ActivationReturn activation;
    QFileDialog dialog(nullptr, qs(request.title), qs(request.initialPath));
    // Above the top-most tool windows, as the boxes are, or they would hide the dialog.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    keepAboveCause(dialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = dialogNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size()));
        dialog.selectNameFilter(filters[index - 1]);
    }
    FileDialogAnswer answer;
    answer.filterIndex = request.filterIndex;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.path = dialog.selectedFiles().first().toStdString();
    const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        answer.filterIndex = chosen + 1;
    return answer;
}

void QtNoticeService::standardPosition(int& left, int& top, int leftOffset) const
{
    standardMessagePosition(screenMetrics(QGuiApplication::primaryScreen()), left, top, leftOffset);
}

} // namespace tintara
