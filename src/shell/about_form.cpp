#include "shell/about_form.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef TVX_FILE_VERSION
#define TVX_FILE_VERSION ""
#endif

namespace tvx {

const char* const kSiteUrl = "https://tarvex.example.org/";

QString TrimFileVersion(QString version)
{
    for (int i = 0; i < 2 && version.endsWith(".0"); ++i)
        version.chop(2);
    return version;
}

QString GetFileVersionString()
{
    return TrimFileVersion(TVX_FILE_VERSION);
}

namespace {

// The program's picture: a database drum under a prompt, drawn rather than shipped.
QPixmap picture()
{
    QPixmap pixmap(256, 256);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 256);
    sky.setColorAt(0, QColor(32, 64, 128));
    sky.setColorAt(1, QColor(10, 24, 60));
    p.setBrush(sky);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(8, 8, 240, 240, 28, 28);
    QLinearGradient drum(60, 0, 196, 0);
    drum.setColorAt(0, QColor(200, 60, 40));
    drum.setColorAt(0.5, QColor(240, 120, 80));
    drum.setColorAt(1, QColor(170, 40, 30));
    p.setBrush(drum);
    p.drawRect(60, 96, 136, 96);
    p.drawEllipse(60, 170, 136, 44);
    p.setBrush(QColor(250, 160, 120));
    p.drawEllipse(60, 74, 136, 44);
    QFont font("Courier New");
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 124, 256, 60), Qt::AlignCenter, "SQL>");
    return pixmap;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("TAboutForm");
    setWindowTitle("О программе Tarvex");
    setFixedSize(474, 256);
    auto* image = new QLabel(this);
    image->setPixmap(picture());
    image->setFixedSize(256, 256);
    auto* title = new QLabel("Tarvex for Oracle", this);
    QFont titleFont("Tahoma");
    titleFont.setPixelSize(27);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    auto* shadow = new QGraphicsDropShadowEffect(title);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(3);
    shadow->setColor(QColor(0, 0, 0, 110));
    title->setGraphicsEffect(shadow);
    lVersion = new QLabel(this);
    lVersion->setObjectName("lVersion");
    QFont versionFont("Tahoma");
    versionFont.setPixelSize(13);
    versionFont.setBold(true);
    lVersion->setFont(versionFont);
    lVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* site = new QLabel(QString("<a href=\"%1\">Сайт программы</a>").arg(kSiteUrl), this);
    site->setOpenExternalLinks(true);
    site->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnClose = new QPushButton("Закрыть", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(8, 16, 12, 12);
    text->addWidget(title);
    text->addStretch();
    text->addWidget(lVersion);
    text->addWidget(site);
    text->addSpacing(12);
    text->addWidget(btnClose, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(image);
    layout->addLayout(text);
}

}  // namespace tvx
