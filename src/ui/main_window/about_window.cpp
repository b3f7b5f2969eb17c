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

frmAbout::frmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("frmAbout");
    setModal(true);
    setFixedSize(TwipsToPixelsX(7050), TwipsToPixelsY(2655));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);

    Picture2 = new QLabel(this);
    Picture2->setObjectName("Picture2");
    Picture2->setFixedSize(TwipsToPixelsX(7035), TwipsToPixelsY(1395));
    Picture2->setPixmap(banner(Picture2->size()));
    Label1 = new QLabel(Picture2);
    Label1->setObjectName("Label1");
    QFont version("Verdana");
    version.setPointSizeF(9.75);
    version.setBold(true);
    version.setItalic(true);
    Label1->setFont(version);
    QPalette dark = Label1->palette();
    dark.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label1->setPalette(dark);
    Label1->move(22, Picture2->height() - 24);
    layout->addWidget(Picture2);

    fraAbout = new QFrame(this);
    fraAbout->setObjectName("fraAbout");
    auto* frameLayout = new QVBoxLayout(fraAbout);
    frameLayout->setContentsMargins(8, 0, 8, 0);
    frameLayout->setSpacing(0);
    lblAbout = new QLabel("Colour analysis of stained microscope pictures", fraAbout);
    lblAbout->setObjectName("lblAbout");
    lblAbout->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(lblAbout);
    auto* authors = new QHBoxLayout;
    for (const char* name : {"Design and analysis: the Tintara team", "Programming: the Tintara team"}) {
        auto* label = new QLabel(name, fraAbout);
        QFont small = label->font();
        small.setPointSize(7);
        label->setFont(small);
        authors->addWidget(label, 1, Qt::AlignCenter);
        CaptionDrag::install(label);
    }
    frameLayout->addLayout(authors);
    layout->addWidget(fraAbout);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    QFont small = Label2->font();
    small.setPointSize(7);
    Label2->setFont(small);
    bottom->addWidget(Label2, 1);
    Image2 = new QLabel(this);
    Image2->setPixmap(flagPicture(Qt::white, QColor(220, 20, 60)));
    Image2->setToolTip("Made in Europe");
    Image3 = new QLabel(this);
    Image3->setPixmap(flagPicture(QColor(0, 87, 183), QColor(255, 215, 0)));
    Image3->setToolTip("Runs on Linux");
    for (int i = 0; i < 4; ++i) {
        auto* shape = new QFrame(this);
        shape->setFixedSize(6, 6);
        shape->setFrameShape(QFrame::Box);
        shapes_.append(shape);
        bottom->addWidget(shape);
        if (i == 1) {
            bottom->addWidget(Image2);
            bottom->addWidget(Image3);
        }
    }
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    bottom->addWidget(cmdOK);
    layout->addLayout(bottom);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    for (QWidget* surface : {static_cast<QWidget*>(this), static_cast<QWidget*>(fraAbout),
                             static_cast<QWidget*>(Picture2), static_cast<QWidget*>(Label1),
                             static_cast<QWidget*>(lblAbout), static_cast<QWidget*>(Label2)})
        CaptionDrag::install(surface);

    Timer1 = new QTimer(this);
    Timer1->setInterval(40);
    connect(Timer1, &QTimer::timeout, this, &frmAbout::tick);
}

void frmAbout::formLoad()
{
    if (loaded_)
        return;
    loaded_ = true;
    Label2->setText(QString::fromStdString(NoticeLine(QDate::currentDate().year())));
    Label1->setText(QString::fromStdString(VersionLabel()));
    Label1->adjustSize();
    Image2->setVisible(NotClose);
    Image3->setVisible(NotClose);
    for (QFrame* shape : shapes_)
        shape->setVisible(NotClose);
    cmdOK->setVisible(NotClose);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Timer1->start();
}

void frmAbout::showEvent(QShowEvent* event)
{
    formLoad();
    QDialog::showEvent(event);
}

void frmAbout::tick()
{
    if (NotClose)
        return;
    if (++ticks_ >= Timer1->interval())
        accept();
}

int frmAbout::exec()
{
    formLoad();
    return QDialog::exec();
}

} // namespace tintara
