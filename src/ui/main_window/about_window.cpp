#include "ui/main_window/about_window.h"

#include "core/base/version.h"
#include "ui/base/caption_drag.h"
#include "ui/base/twips.h"

#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tintara {

namespace {

QPixmap banner(QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(210, 225, 250));
    g.setColorAt(1, QColor(120, 150, 215));
    p.fillRect(pixmap.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor nuclei[] = {QColor(170, 60, 130), QColor(90, 70, 190), QColor(150, 90, 60)};
    for (int i = 0; i < 9; ++i) {
        p.setBrush(nuclei[i % 3]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(size.width() - 30 - (i * 37) % 160, 20 + (i * 23) % (size.height() - 30)), 9, 8);
    }
    QFont title("Verdana", 26, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(0, 0, 110));
    p.drawText(QRect(18, 8, size.width(), size.height() - 30), Qt::AlignLeft | Qt::AlignVCenter, "Tintara");
    return pixmap;
}

QPixmap flagPicture(const QColor& top, const QColor& bottom)
{
    QPixmap pixmap(22, 14);
    QPainter p(&pixmap);
    p.fillRect(0, 0, 22, 7, top);
    p.fillRect(0, 7, 22, 7, bottom);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 21, 13);
    return pixmap;
}

} // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("frmAbout");
    setModal(true);
    setFixedSize(TwipsToPixelsX(7050), TwipsToPixelsY(2655));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);

    logo = new QLabel(this);
    logo->setObjectName("Picture2");
    logo->setFixedSize(TwipsToPixelsX(7035), TwipsToPixelsY(1395));
    logo->setPixmap(banner(logo->size()));
    versionLabel_ = new QLabel(logo);
    versionLabel_->setObjectName("Label1");
    QFont version("Verdana");
    version.setPointSizeF(9.75);
    version.setBold(true);
    version.setItalic(true);
    versionLabel_->setFont(version);
    QPalette dark = versionLabel_->palette();
    dark.setColor(QPalette::WindowText, QColor(0, 0, 128));
    versionLabel_->setPalette(dark);
    versionLabel_->move(22, logo->height() - 24);
    layout->addWidget(logo);

    descriptionFrame = new QFrame(this);
    descriptionFrame->setObjectName("fraAbout");
    auto* frameLayout = new QVBoxLayout(descriptionFrame);
    frameLayout->setContentsMargins(8, 0, 8, 0);
    frameLayout->setSpacing(0);
    descriptionLabel = new QLabel("Colour analysis of stained microscope pictures", descriptionFrame);
    descriptionLabel->setObjectName("lblAbout");
    descriptionLabel->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(descriptionLabel);
    auto* authors = new QHBoxLayout;
    for (const char* name : {"Design and analysis: the Tintara team", "Programming: the Tintara team"}) {
        auto* label = new QLabel(name, descriptionFrame);
        QFont small = label->font();
        small.setPointSize(7);
        label->setFont(small);
        authors->addWidget(label, 1, Qt::AlignCenter);
        CaptionDrag::install(label);
    }
    frameLayout->addLayout(authors);
    layout->addWidget(descriptionFrame);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    noticeLabel_ = new QLabel(this);
    noticeLabel_->setObjectName("Label2");
    QFont small = noticeLabel_->font();
    small.setPointSize(7);
    noticeLabel_->setFont(small);
    bottom->addWidget(noticeLabel_, 1);
    flag1 = new QLabel(this);
    flag1->setPixmap(flagPicture(Qt::white, QColor(220, 20, 60)));
    flag1->setToolTip("Made in Europe");
    flag2 = new QLabel(this);
    flag2->setPixmap(flagPicture(QColor(0, 87, 183), QColor(255, 215, 0)));
    flag2->setToolTip("Runs on Linux");
    for (int i = 0; i < 4; ++i) {
        auto* shape = new QFrame(this);
        shape->setFixedSize(6, 6);
        shape->setFrameShape(QFrame::Box);
        shapes_.append(shape);
        bottom->addWidget(shape);
        if (i == 1) {
            bottom->addWidget(flag1);
            bottom->addWidget(flag2);
        }
    }
    okButton_ = new QPushButton("&OK", this);
    okButton_->setObjectName("cmdOK");
    okButton_->setDefault(true);
    bottom->addWidget(okButton_);
    layout->addLayout(bottom);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    for (QWidget* surface : {static_cast<QWidget*>(this), static_cast<QWidget*>(descriptionFrame),
                             static_cast<QWidget*>(logo), static_cast<QWidget*>(versionLabel_),
                             static_cast<QWidget*>(descriptionLabel), static_cast<QWidget*>(noticeLabel_)})
        CaptionDrag::install(surface);

    timer_ = new QTimer(this);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, &AboutWindow::tick);
}

void AboutWindow::formLoad()
{
    if (loaded_)
        return;
    loaded_ = true;
    noticeLabel_->setText(QString::fromStdString(NoticeLine(QDate::currentDate().year())));
    versionLabel_->setText(QString::fromStdString(VersionLabel()));
    versionLabel_->adjustSize();
    flag1->setVisible(keepOpen);
    flag2->setVisible(keepOpen);
    for (QFrame* shape : shapes_)
        shape->setVisible(keepOpen);
    okButton_->setVisible(keepOpen);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    timer_->start();
}

void AboutWindow::showEvent(QShowEvent* event)
{
    formLoad();
    QDialog::showEvent(event);
}

void AboutWindow::tick()
{
    if (keepOpen)
        return;
    if (++ticks_ >= timer_->interval())
        accept();
}

int AboutWindow::exec()
{
    formLoad();
    return QDialog::exec();
}

} // namespace tintara
