#include "shell/window_services.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolButton>
#include <QUrl>
#include <cmath>

#include "shell/about_form.h"
#include "shell/help_viewer.h"
#include "shell/main_form.h"
#include "shell/skins.h"

namespace tvx {

int GoldenWidth(int height)
{
    // nearbyint rounds in the current mode: to nearest, halves to the even neighbour.
    return static_cast<int>(std::nearbyint(static_cast<long double>(height) * 1.618L));
}

TWindowServices::TWindowServices(TMainForm& form, const QString& skinFolder) : QObject(&form), form_(form)
{
    auto* button = new QToolButton(form.menuBar());
    button->setObjectName("btnSkins");
    button->setAutoRaise(true);
    button->setToolTip("Скин");
    button->setStyleSheet("QToolButton { padding-right: 14px; }");  // room for the menu arrow
    form.menuBar()->setCornerWidget(button, Qt::TopRightCorner);
    skins_ = new TSkins(skinFolder, button, this);
    skins_->ShowError = [this](const QString& message) { QMessageBox::warning(&form_, "Скин", message); };
    skins_->BuildMenu();
    Connect();
}

void TWindowServices::Connect()
{
    auto on = [this](const char* name, auto handler) { connect(form_.Action(name), &QAction::triggered, this, handler); };
    on("actWindow800x600", [this] { form_.resize(800, 600); });
    on("actWindow640x480", [this] { form_.resize(640, 480); });
    on("actWindowCold", [this] { form_.resize(GoldenWidth(form_.height()), form_.height()); });
    on("actContents", [this] { ShowHelp("Contents"); });
    on("actHelpBeginWork", [this] { ShowHelp("BeginWork"); });
    on("actHelpManual", [this] { ShowHelp("Manual_SqlPlus"); });
    on("actSite", [] { QDesktopServices::openUrl(QUrl(kSiteUrl)); });
    on("actAbout", [this] { ShowAbout(); });
}

THelpViewer* TWindowServices::ShowHelp(const QString& topic)
{
    if (!help_)
        help_ = new THelpViewer(&form_);
    help_->ShowTopic(topic);
    help_->show();
    help_->raise();
    help_->activateWindow();
    return help_;
}

void TWindowServices::ShowAbout()
{
    TAboutForm about(&form_);
    about.lVersion->setText("Версия " + GetFileVersionString());
    about.exec();
}

}  // namespace tvx
