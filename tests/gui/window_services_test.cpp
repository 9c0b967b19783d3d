// The window's smaller services: size presets, the skins menu, the help viewer and the About box.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTextBrowser>
#include <QToolButton>

#include "gui_fixture.h"
#include "shell/about_form.h"
#include "shell/help_viewer.h"
#include "shell/skins.h"
#include "shell/window_services.h"
#include "test_files.h"

namespace tvx::testing {
namespace {

class WindowServicesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
    }
    void TearDown() override
    {
        qApp->setStyleSheet({});
        GuiTest::TearDown();
    }
    QString skinFile(const std::string& name, const std::string& css) const
    {
        return QString::fromStdString(skins.file(name + ".qss", css));
    }
    TempDir skins;
};

TEST_F(WindowServicesTest, PresetsSizeTheWindow)
{
    struct Case { int height, width; };
    for (const Case c : {Case{600, 971}, Case{480, 777}, Case{500, 809}})
        EXPECT_EQ(GoldenWidth(c.height), c.width) << c.height;
    action("actWindow640x480")->trigger();
    EXPECT_EQ(form->size(), QSize(640, 480));
    action("actWindowCold")->trigger();
    EXPECT_EQ(form->size(), QSize(777, 480));
    action("actWindow800x600")->trigger();
    EXPECT_EQ(form->size(), QSize(800, 600));
}

TEST_F(WindowServicesTest, FortyFiveSkinsMakeColumnsOfTwentyTwentyAndFive)
{
    const int others = 1 + static_cast<int>(QStyleFactory::keys().size());
    for (int i = 0; i < 45 - others; ++i)
        skinFile(QString("Skin%1").arg(i, 2, 10, QChar('0')).toStdString(), "QWidget { }");
    TSkins list(QString::fromStdString(skins.path()), nullptr, nullptr);
    ASSERT_EQ(list.Names().size(), 45);
    QStringList sorted = list.Names();
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(list.Names(), sorted);
    list.BuildMenu();
    std::vector<int> columns;
    for (int c = 0;; ++c) {
        auto* column = list.Menu()->findChild<QWidget*>(QString("SkinColumn%1").arg(c));
        if (!column)
            break;
        columns.push_back(static_cast<int>(column->findChildren<QToolButton*>().size()));
    }
    EXPECT_EQ(columns, (std::vector<int>{20, 20, 5}));
}

TEST_F(WindowServicesTest, ASkinAppliesItsSheetAndABrokenOneIsRefused)
{
    skinFile("Good", "QMenuBar { background: #123456; }");
    skinFile("Broken", "QMenuBar { background: #123456; }}} QWidget { color: ");
    TSkins list(QString::fromStdString(skins.path()), nullptr, nullptr);
    QStringList errors;
    list.ShowError = [&](const QString& message) { errors << message; };
    ASSERT_TRUE(list.Select("Good"));
    EXPECT_EQ(qApp->styleSheet(), "QMenuBar { background: #123456; }");
    EXPECT_FALSE(list.Select("Broken"));
    EXPECT_EQ(list.Current(), "Good");
    EXPECT_EQ(qApp->styleSheet(), "QMenuBar { background: #123456; }");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Broken")) << errors[0].toStdString();
    EXPECT_FALSE(list.Select("NoSuchSkin"));
    EXPECT_EQ(errors.size(), 2);
    // The window's own skins: the default one is shipped beside the program.
    EXPECT_TRUE(QFile::exists(QString(TVX_SOURCE_SKINS) + "/WEB2.qss"));
}

TEST_F(WindowServicesTest, EveryHelpTopicOpensAndEveryLinkLeadsToAPage)
{
    const QStringList topics = THelpViewer::Topics();
    for (const char* needed : {"Contents", "BeginWork", "Manual_SqlPlus", "Set", "Show", "Describe", "Connect",
                               "Disconnect", "Password", "AtFile", "Execute", "Spool", "Define", "Undefine",
                               "Prompt", "Remark", "Extract", "Lob", "Variable", "Print", "Exit", "Whenever",
                               "Accept", "Column"})
        EXPECT_TRUE(topics.contains(needed)) << needed;
    action("actContents")->trigger();
    THelpViewer* help = form->Services()->Help();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Browser()->documentTitle(), "Содержание");
    static const QRegularExpression link("href=\"([^\"#]+\\.htm)\"");
    for (const QString& topic : topics) {
        EXPECT_TRUE(help->ShowTopic(topic)) << topic.toStdString();
        const QString html = help->Browser()->toHtml();
        EXPECT_FALSE(help->Browser()->documentTitle().isEmpty()) << topic.toStdString();
        QFile page(":/tarvex/help/" + topic + ".htm");
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(page.readAll());
        for (auto it = link.globalMatch(source); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(":/tarvex/help/" + target)) << topic.toStdString() << " -> " << target.toStdString();
        }
    }
    action("actHelpBeginWork")->trigger();
    EXPECT_EQ(help->Browser()->documentTitle(), "Начало работы");
    action("actHelpManual")->trigger();
    EXPECT_EQ(help->Browser()->documentTitle(), "Справочник команд");
    // A topic that does not exist: a page saying so.
    EXPECT_FALSE(help->ShowTopic("NoSuchTopic"));
    EXPECT_TRUE(help->Browser()->toPlainText().contains("В справке нет раздела «NoSuchTopic»"));
}

TEST_F(WindowServicesTest, AboutShowsTheBuildsVersionTrimmed)
{
    struct Case { const char* file; const char* shown; };
    for (const Case c : {Case{"3.2.1.0", "3.2.1"}, Case{"3.2.0.0", "3.2"}, Case{"3.0.0.0", "3.0"},
                         Case{"3.2.0.1", "3.2.0.1"}, Case{"", ""}})
        EXPECT_EQ(TrimFileVersion(c.file), c.shown) << c.file;
    QString version, caption;
    QSize size;
    modal.expect("tvx::TAboutForm", [&](QWidget* box) {
        auto* about = static_cast<TAboutForm*>(box);
        version = about->lVersion->text();
        caption = about->windowTitle();
        size = about->size();
        about->btnClose->click();
    });
    action("actAbout")->trigger();
    EXPECT_EQ(version, "Версия " + GetFileVersionString());
    EXPECT_FALSE(GetFileVersionString().isEmpty());
    EXPECT_EQ(caption, "О программе Tarvex");
    EXPECT_EQ(size, QSize(474, 256));
}

}  // namespace
}  // namespace tvx::testing
