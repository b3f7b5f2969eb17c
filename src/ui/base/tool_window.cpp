#include "ui/base/tool_window.h"

#include "core/base/window_keys.h"
#include "ui/base/caption_drag.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tintara {

namespace {

enum class Glyph { Minimize, Exit };

QIcon glyphIcon(Glyph glyph, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor(192, 192, 192));
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1.5));
    const int w = size.width(), h = size.height();
    if (glyph == Glyph::Minimize) {
        p.drawLine(QPointF(3, h - 4), QPointF(w - 3, h - 4));
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(QPointF(3, 3), QPointF(w - 3, h - 3));
        p.drawLine(QPointF(w - 3, 3), QPointF(3, h - 3));
    }
    return QIcon(pixmap);
}

QToolButton* pictureButton(QWidget* parent, Glyph glyph, const QString& tip, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    const QSize size(TwipsToPixelsX(180), TwipsToPixelsY(195));
    button->setFixedSize(size);
    button->setIconSize(size);
    button->setIcon(glyphIcon(glyph, size));
    button->setToolTip(tip);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ToolWindow::ToolWindow(const std::string& key, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), key_(key)
{
    setObjectName(QString::fromStdString(key));
    setWindowTitle(QString::fromStdString(WindowCaption(key)));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    titleStrip_ = new QFrame(this);
    titleStrip_->setObjectName("Shape1");
    titleStrip_->setFixedHeight(TwipsToPixelsY(240));
    titleStrip_->setAutoFillBackground(true);
    QPalette strip = titleStrip_->palette();
    strip.setColor(QPalette::Window, QColor(0, 0, 128));
    strip.setColor(QPalette::WindowText, Qt::white);
    titleStrip_->setPalette(strip);
    auto* stripLayout = new QHBoxLayout(titleStrip_);
    stripLayout->setContentsMargins(4, 0, 2, 0);
    stripLayout->setSpacing(2);
    titleLabel_ = new QLabel(title, titleStrip_);
    titleLabel_->setObjectName("lblMira");
    QFont font = titleLabel_->font();
    font.setBold(true);
    titleLabel_->setFont(font);
    stripLayout->addWidget(titleLabel_);
    stripLayout->addStretch(1);
    minimiseButton_ = pictureButton(titleStrip_, Glyph::Minimize, "Minimize", "cmdCancel");
    closeButton_ = pictureButton(titleStrip_, Glyph::Exit, "Exit", "cmdQuit");
    stripLayout->addWidget(minimiseButton_);
    stripLayout->addWidget(closeButton_);
    outer->addWidget(titleStrip_);
    MarkTitleStrip(this, titleStrip_);

    body_ = new QWidget(this);
    body_->setObjectName("body");
    outer->addWidget(body_, 1);

    connect(minimiseButton_, &QToolButton::clicked, this, &ToolWindow::onMinimise);
    connect(closeButton_, &QToolButton::clicked, this, &ToolWindow::onClose);

    for (QWidget* surface : {static_cast<QWidget*>(this), static_cast<QWidget*>(titleStrip_),
                             static_cast<QWidget*>(titleLabel_), body_})
        makeDraggable(surface);

    RegisterWindow(this);
}

ToolWindow::~ToolWindow() { UnregisterWindow(this); }

void ToolWindow::makeDraggable(QWidget* surface) { CaptionDrag::install(surface); }

void ToolWindow::placeWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    adjustSize();
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
}

void ToolWindow::load()
{
    placeWindow();
    MoveToFreeSpace(this);
    SetTopMost(this, true);
    show();
    // A window just opened goes above the other top-most windows, which it may still have to
    // share the screen with when there is no free space left.
    raise();
    activateWindow();
    setFocus();
}

void ToolWindow::placeAgain(const QList<QWidget*>& ignored)
{
    placeWindow();
    MoveToFreeSpace(this, ignored);
}

void ToolWindow::unload()
{
    if (unloaded_)
        return;
    close();
}

void ToolWindow::onMinimise()
{
    saveSettings();
    showMinimized();
}

void ToolWindow::onClose()
{
    saveSettings();
    unload();
}

void ToolWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc anywhere in the window that no control wanted minimises it, as the Minimize button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onMinimise();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToolWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize old = event->oldSize();
    if (old.isValid() && (event->size().height() > old.height() || event->size().width() > old.width()))
        KeepGrownWindowClear(this, movingAlong());
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        unloaded_ = true;
        UnregisterWindow(this);
        formUnload();
    }
    event->accept();
}

} // namespace tintara
