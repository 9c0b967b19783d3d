// Script files in the window: encodings and line ends byte for byte, the recent-files list
// across a restart, the questions before unsaved text is lost, failures that keep the user's work,
// files named on the command line or dropped on the window, and the copy a crash leaves.
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <fstream>

#include "gui_fixture.h"
#include "data/profile.h"
#include "shell/recent_files.h"
#include "shell/recovery_copy.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"
#include "test_files.h"

// Readable failures.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tvx::testing {
namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScriptFilesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        database_ = newSandbox("scott", "tiger");
    }
    QString logon() const { return QString::fromStdString("scott/tiger@" + database_); }
    bool startWith(QStringList extra = {})
    {
        extra.prepend(logon());
        if (!start(extra))
            return false;
        files()->ShowError = [this](const QString& message) { errors << message; };
        return true;
    }
    void restart()
    {
        closeWindow();
        form.reset();
        dm.reset();
        Profile = TProfile();
        ASSERT_TRUE(startWith());
    }
    TScriptFiles* files() const { return form->Files(); }
    // As a click does: the idle-time update rules first.
    void trigger(const char* name)
    {
        form->UpdateActions();
        action(name)->trigger();
    }
    QStringList captions() const
    {
        QStringList list;
        for (QAction* a : form->findChild<QMenu*>("miFileReOpen")->actions())
            list << a->text();
        return list;
    }
    QString checked() const
    {
        for (QAction* a : form->findChild<QMenu*>("miFileReOpen")->actions())
            if (a->isChecked())
                return a->text();
        return {};
    }
    QString open(const std::string& path)
    {
        files()->ChooseOpenFile = [p = QString::fromStdString(path)] { return p; };
        trigger("actFileOpen");
        return form->Editor()->text();
    }
    TempDir dir;
    QStringList errors;
    std::string database_;
};

TEST_F(ScriptFilesTest, TextIsWrittenBackInTheEncodingItWasReadInWithCrLf)
{
    ASSERT_TRUE(startWith());
    struct Case {
        const char* name;
        std::string bytes, shown, saved;
    };
    const Case cases[] = {
        {"utf8.sql", "\xEF\xBB\xBFSELECT '\xD0\x9F\xD1\x80\xD0\xB8' FROM dual;\nPROMPT x\r", "SELECT 'При' FROM dual;\nPROMPT x\r",
         "SELECT '\xD0\x9F\xD1\x80\xD0\xB8' FROM dual;\r\nPROMPT x\r\n"},
        {"cp1251.sql", "PROMPT \xCF\xF0\xE8\xE2\xE5\xF2\r\nREM \xFF\n", "PROMPT Привет\r\nREM я\n",
         "PROMPT \xCF\xF0\xE8\xE2\xE5\xF2\r\nREM \xFF\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name, c.bytes);
        EXPECT_EQ(open(path), QString::fromUtf8(c.shown)) << c.name;
        form->UpdateActions();
        EXPECT_TRUE(action("actFileSave")->isEnabled()) << "Save is enabled after Open";
        trigger("actFileSave");
        EXPECT_EQ(readBytes(path), c.saved) << c.name;
        EXPECT_FALSE(form->Editor()->Modified());
    }
    // A character the code page cannot hold is not lost: the file becomes UTF-8.
    const std::string path = dir.file("cp1251b.sql", "PROMPT \xCF\r\n");
    open(path);
    form->Editor()->append("PROMPT 日本\r\n");
    trigger("actFileSave");
    EXPECT_EQ(readBytes(path), "PROMPT \xD0\x9F\r\nPROMPT \xE6\x97\xA5\xE6\x9C\xAC\r\n");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ScriptFilesTest, RecentFilesKeepTheirNumbersAndAreRenumberedAfterARestart)
{
    ASSERT_TRUE(startWith());
    Profile.RecentFilesCount = 5;
    std::vector<std::string> paths;
    for (int i = 1; i <= 6; ++i)
        paths.push_back(dir.file("f" + std::to_string(i) + ".sql", "PROMPT " + std::to_string(i) + "\n"));
    for (const auto& p : paths)
        open(p);
    const QString last = QString::fromStdString(paths[5]);
    ASSERT_EQ(captions().size(), 5);
    EXPECT_EQ(captions().first(), "2. " + QString::fromStdString(paths[1]));
    EXPECT_EQ(captions().last(), "6. " + last);
    EXPECT_TRUE(checked().isEmpty());
    // Opened again: one entry, checked. The same name in other letters is another file here.
    open(paths[3]);
    EXPECT_EQ(captions().size(), 5);
    EXPECT_EQ(checked(), "4. " + QString::fromStdString(paths[3]));
    const std::string upper = dir.file("F6.sql", "PROMPT upper\n");
    open(upper);
    EXPECT_EQ(captions().last(), "6. " + QString::fromStdString(upper));
    EXPECT_EQ(captions().size(), 5);
    EXPECT_TRUE(form->findChild<QMenu*>("pmFileReOpen")->actions().size() == 5);

    restart();
    ASSERT_EQ(captions().size(), 5);
    EXPECT_EQ(captions().first(), "1. " + QString::fromStdString(paths[2]));
    EXPECT_EQ(captions().last(), "5. " + QString::fromStdString(upper));
    // A list entry whose file was deleted: an error, and nothing else changes.
    form->Editor()->setText("kept");
    files()->AskSave = [](const QString&) { return TScriptFiles::Discard; };
    QFile::remove(QString::fromStdString(paths[2]));
    form->findChild<QMenu*>("miFileReOpen")->actions().first()->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(form->Editor()->text(), "kept");
    EXPECT_EQ(captions().size(), 5);
    // Choosing an entry opens its file and checks it.
    form->findChild<QMenu*>("pmFileReOpen")->actions().at(1)->trigger();
    EXPECT_EQ(form->Editor()->text(), "PROMPT 4\n");
    EXPECT_EQ(checked(), "2. " + QString::fromStdString(paths[3]));
}

TEST_F(ScriptFilesTest, SaveOnANewScriptProposesUntitledAndLeavesTheListAlone)
{
    ASSERT_TRUE(startWith());
    form->Editor()->setText("SELECT 1 FROM dual;");
    QString proposed;
    const QString path = QString::fromStdString(dir.path()) + "/папка с пробелами/мой скрипт.sql";
    QDir().mkpath(QFileInfo(path).absolutePath());
    files()->ChooseSaveFile = [&](const QString& name) {
        proposed = name;
        return path;
    };
    trigger("actFileSave");
    EXPECT_EQ(proposed, "Untitled.sql");
    EXPECT_EQ(form->FileName, path);
    EXPECT_FALSE(form->Editor()->Modified());
    EXPECT_TRUE(form->windowTitle().endsWith("мой скрипт.sql"));
    EXPECT_TRUE(captions().isEmpty());
    EXPECT_EQ(readBytes(path.toStdString()), "SELECT 1 FROM dual;");
    // Save as again proposes the name the dialog last had.
    trigger("actFileSaveAs");
    EXPECT_EQ(proposed, path);
}

TEST_F(ScriptFilesTest, UnsavedTextIsNeverDroppedWithoutAQuestion)
{
    ASSERT_TRUE(startWith());
    QStringList asked;
    TScriptFiles::Answer answer = TScriptFiles::Cancel;
    files()->AskSave = [&](const QString& name) {
        asked << name;
        return answer;
    };
    trigger("actFileNew");
    EXPECT_TRUE(asked.isEmpty()) << "an empty editor has nothing to lose";
    form->Editor()->setText("SELECT 1 FROM dual;");
    trigger("actFileNew");
    EXPECT_EQ(asked, QStringList{"Untitled.sql"});
    EXPECT_EQ(form->Editor()->text(), "SELECT 1 FROM dual;");
    const std::string other = dir.file("other.sql", "PROMPT other\n");
    files()->ChooseOpenFile = [&] { return QString::fromStdString(other); };
    trigger("actFileOpen");
    EXPECT_EQ(form->Editor()->text(), "SELECT 1 FROM dual;");
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    answer = TScriptFiles::Discard;
    trigger("actFileNew");
    EXPECT_EQ(form->Editor()->text(), "");
    EXPECT_EQ(form->windowTitle(), "Tarvex for Oracle - Untitled.sql ");
    EXPECT_FALSE(action("actFileSave")->isEnabled() && form->Editor()->Modified());
    // Save: the question's first answer writes the file before it is replaced.
    const std::string saved = dir.file("saved.sql");
    form->FileName = QString::fromStdString(saved);
    form->Editor()->setText("PROMPT keep");
    answer = TScriptFiles::Save_;
    trigger("actFileOpen");
    EXPECT_EQ(readBytes(saved), "PROMPT keep");
    EXPECT_EQ(form->Editor()->text(), "PROMPT other\n");
    EXPECT_EQ(asked.size(), 5);
}

TEST_F(ScriptFilesTest, FailuresSayWhatHappenedAndKeepTheText)
{
    ASSERT_TRUE(startWith());
    // Not text: a megabyte of binary with NUL bytes.
    std::string binary(10 << 20, '\0');
    for (size_t i = 0; i < binary.size(); i += 7)
        binary[i] = static_cast<char>(i);
    form->Editor()->setText("mine");
    files()->AskSave = [](const QString&) { return TScriptFiles::Discard; };
    open(dir.file("picture.bin", binary));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("не является текстовым")) << errors[0].toStdString();
    EXPECT_EQ(form->Editor()->text(), "mine");
    // A folder that cannot be written (its "folder" is a file): the mark stays set.
    const std::string blocker = dir.file("blocker", "x");
    form->FileName = QString::fromStdString(blocker + "/script.sql");
    form->Editor()->setText("SELECT 2 FROM dual;");
    trigger("actFileSave");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains("Не удаётся записать")) << errors[1].toStdString();
    EXPECT_TRUE(form->Editor()->Modified());
    EXPECT_TRUE(files()->Unsaved());
}

TEST_F(ScriptFilesTest, AFileOnTheCommandLineOrDroppedOnTheWindowIsOpenedNotRun)
{
    const std::string path = dir.file("cmd line.sql", "SELECT 'x' FROM dual;\n");
    ASSERT_TRUE(startWith({QString::fromStdString(path)}));
    EXPECT_EQ(form->Editor()->text(), "SELECT 'x' FROM dual;\n");
    EXPECT_EQ(form->FileName, QString::fromStdString(path));
    EXPECT_FALSE(form->Running());

    const std::string dropped = dir.file("dropped.sql", "PROMPT dropped\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QWidget* target = form->Editor()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(form->Editor()->text(), "PROMPT dropped\n");
    EXPECT_EQ(form->FileName, QString::fromStdString(dropped));
}

TEST_F(ScriptFilesTest, RunOptionRunsTheOpenedScriptOnce)
{
    const std::string path = dir.file("demo.sql", "PROMPT из файла\n");
    ASSERT_TRUE(startWith({"--run", QString::fromStdString(path)}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return output().contains("из файла"); }, 30000));
    waitIdle();
    EXPECT_EQ(output().count("из файла"), 2) << "the echoed command and its output, once";
}

TEST_F(ScriptFilesTest, AnAtFileTypedInTheWindowIsFoundBesideTheOpenScript)
{
    dir.file("part.sql", "PROMPT рядом со скриптом\n");
    const std::string path = dir.file("main.sql", "@part\n");
    ASSERT_TRUE(startWith());
    open(path);
    run(form->Editor()->text());
    EXPECT_TRUE(output().contains("рядом со скриптом")) << output().toStdString();
}

TEST_F(ScriptFilesTest, ACrashLeavesAnOwnerOnlyCopyThatTheNextStartOffers)
{
    ASSERT_TRUE(startWith());
    form->Editor()->setText("SELECT 'не потерять' FROM dual;");
    TRecoveryCopy& copy = files()->Recovery();
    copy.WriteIfPending("/tmp/x.sql", form->Editor()->Bytes());
    copy.WaitForWrite();
    struct stat st {};
    ASSERT_EQ(::stat(copy.Path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // As if the program had died: the copy stays under the number of a process that is gone.
    const QString orphan = QFileInfo(copy.Path()).absolutePath() + "/recovery-999999999.sql";
    ASSERT_TRUE(QFile::copy(copy.Path(), orphan));
    closeWindow();
    EXPECT_FALSE(QFile::exists(copy.Path())) << "a normal end leaves no copy";
    form.reset();
    dm.reset();
    dm = std::make_unique<TMainDM>();
    form = std::make_unique<TMainForm>(*dm);
    form->Files()->AskSave = [](const QString&) { return TScriptFiles::Discard; };
    bool asked = false;
    form->Files()->AskRestore = [&] { return asked = true; };
    ASSERT_TRUE(form->Start({logon()}));
    EXPECT_TRUE(asked);
    EXPECT_EQ(form->Editor()->text(), "SELECT 'не потерять' FROM dual;");
    EXPECT_EQ(form->FileName, "/tmp/x.sql");
    EXPECT_FALSE(QFile::exists(orphan));
}

}  // namespace
}  // namespace tvx::testing
