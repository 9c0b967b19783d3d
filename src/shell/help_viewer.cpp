#include "shell/help_viewer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace tvx {

namespace {

const char* const kHelpRoot = ":/tarvex/help/";

}  // namespace

THelpViewer::THelpViewer(QWidget* owner) : QDialog(owner), browser_(new QTextBrowser(this))
{
    setObjectName("THelpViewer");
    setWindowTitle("Справка Tarvex for Oracle");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(760, 560);
    browser_->setObjectName("HelpBrowser");
    browser_->setSearchPaths({kHelpRoot});
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* back = bar->addAction("◀ Назад", browser_, &QTextBrowser::backward);
    QAction* forward = bar->addAction("Вперёд ▶", browser_, &QTextBrowser::forward);
    bar->addAction("Содержание", this, [this] { ShowContents(); });
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        setWindowTitle("Справка Tarvex for Oracle - " + browser_->documentTitle());
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_);
}

QStringList THelpViewer::Topics()
{
    QStringList topics;
    for (const QString& name : QDir(kHelpRoot).entryList({"*.htm"}, QDir::Files))
        topics << name.chopped(4);
    return topics;
}

bool THelpViewer::ShowTopic(const QString& topic)
{
    QString page = topic;
    if (!page.endsWith(".htm", Qt::CaseInsensitive))
        page += ".htm";
    if (!QFile::exists(kHelpRoot + page)) {
        browser_->setHtml(QString("<html><head><title>Раздел не найден</title></head><body>"
                                  "<h2>Раздел справки не найден</h2><p>В справке нет раздела «%1».</p>"
                                  "<p><a href=\"Contents.htm\">Содержание</a></p></body></html>")
                              .arg(topic.toHtmlEscaped()));
        setWindowTitle("Справка Tarvex for Oracle - Раздел не найден");
        return false;
    }
    browser_->setSource(QUrl("qrc" + QString(kHelpRoot) + page));
    return true;
}

}  // namespace tvx
