// The window's action list, its menus, toolbar, pages and status bar.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChartView>

#include "shell/main_form.h"
#include "shell/output_pane.h"
#include "shell/result_chart.h"
#include "shell/result_grid.h"

namespace tvx {

namespace {

// A toolbar picture drawn from a character, for the commands the style has no picture for.
QIcon glyphIcon(const QString& glyph, const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QToolBar* pageToolBar(QWidget* page, QVBoxLayout* layout)
{
    auto* bar = new QToolBar(page);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);
    return bar;
}

QVBoxLayout* pageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

QAction* TMainForm::AddAction(const char* name, const char* caption, const QKeySequence& shortcut, const char* hint,
                              bool checkable, bool checked)
{
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setStatusTip(QString::fromUtf8(hint));
    action->setToolTip(*hint ? QString::fromUtf8(hint) : QString::fromUtf8(caption));
    action->setCheckable(checkable);
    action->setChecked(checked);
    actions_.insert(name, action);
    addAction(action);
    return action;
}

void TMainForm::CreateActions()
{
    const QKeySequence none;
    AddAction("actFileNew", "Создать ...", none, "Создать новый файл");
    AddAction("actFileOpen", "Открыть ...", QKeySequence("Ctrl+O"), "Открыть файл");
    AddAction("actFileSave", "Сохранить ...", none, "Сохранить текущий файл");
    AddAction("actFileSaveAs", "Сохранить как", none, "Сохранить текущий файл под другим именем");
    AddAction("actExit", "Выход", none, "Выход");
    AddAction("actEditUndo", "Отмена", QKeySequence("Ctrl+Z"), "Отмена");
    AddAction("actEditCut", "Вырезать", QKeySequence("Ctrl+X"), "Вырезать");
    AddAction("actEditCopy", "Копировать", QKeySequence("Ctrl+C"), "Копировать");
    AddAction("actEditPaste", "Вставить", QKeySequence("Ctrl+V"), "Вставить");
    AddAction("actEditSelectAll", "Выделить всё", QKeySequence("Ctrl+A"), "Выделить всё");
    AddAction("actClearOutput", "Очистить вывод", QKeySequence("Ctrl+E"), "Очистить буфер вывода");
    AddAction("actTableMode", "Таблица", QKeySequence("Ctrl+T"), "Режим вывода \"Таблица\"", true, false);
    AddAction("actGraphMode", "График", QKeySequence("Ctrl+G"), "Режим вывода \"График\"", true, false);
    AddAction("actPlan", "План", none, "План запроса", true, false);
    AddAction("actAutoTraceExplain", "План выполнения", none, "Вывод плана выполнения запроса", true);
    AddAction("actAutoTraceStatistics", "Статистика", none, "", true);
    AddAction("actAutoTraceSuppress", "Подавление вывода SELECT", none, "", true);
    AddAction("actAutoTraceAllCommand", "Для всех команд", none, "", true);
    AddAction("actEcho", "Эхо команды ", none, "Включение эха вывода текста команды", true, true);
    AddAction("actTiming", "Время выполнения", none, "Вывод времени выполнения команды", true, true);
    AddAction("actHeading", "Заголовки столбцов", none, "Вывод заголовков столбцов запроса ", true, true);
    AddAction("actFeedBack", "Количество строк", none, "Вывод количества строк запроса", true, true);
    AddAction("actWrap", "Перенос", none, "Включение переноса вывода в столбцах запроса", true, false);
    AddAction("actLogon", "Подключиться ...", none, "Подключиться к базе данных");
    AddAction("actLogoff", "Отключиться", none, "");
    AddAction("actCommit", "Фиксация транзакции", none, "Фиксация транзакции");
    AddAction("actRollback", "Откат транзакции", none, "Откат транзакции");
    AddAction("actServerOutput", "Вывод с сервера", none, "", true);
    AddAction("actRun", "Выполнить", QKeySequence("F5"), "Выполнить SQL")
        ->setShortcuts({QKeySequence("F5"), QKeySequence("Ctrl+Return"), QKeySequence("Ctrl+Enter")});
    AddAction("actStop", "Остановить", none, "Отменить выполнение SQL");
    AddAction("actHistoryCommand", "История комманд", QKeySequence("Ctrl+H"), "Вызвать список истории команд");
    AddAction("actPrevCommand", "Предыдущая команда", QKeySequence("Ctrl+P"), "Вызвать предыдущую команду");
    AddAction("actNextCommand", "Следующая команда", QKeySequence("Ctrl+N"), "Вызвать следующую команду");
    AddAction("actHistorySave", "Сохранять историю комманд", none, "", true, true);
    AddAction("actRefreshCommands", "Обновить", none, "Обновить список команд");
    AddAction("actPreferences", "Настройка...", none, "");
    AddAction("actWindow800x600", "800x600", none, "Установить размер окна 800x600");
    AddAction("actWindow640x480", "640x480", none, "Установить размер окна 640x480");
    AddAction("actWindowCold", "Золотое сечение", none, "Установить размер окна в золотое сечение");
    AddAction("actContents", "Содержание...", QKeySequence("F1"), "");
    AddAction("actHelpBeginWork", "Начало работы...", none, "");
    AddAction("actHelpManual", "Справочник...", none, "");
    AddAction("actSite", "Сайт программы...", none, "");
    AddAction("actAbout", "О программе...", none, "");
    AddAction("actFileExport", "Экспорт ...", none, "Экспорт таблицы в файл");
    AddAction("actGraphPrint", "Печать ...", none, "Печать графика");
    AddAction("actGraphCopy", "Копировать в буфер обмена", none, "");
    AddAction("actLineSeries", "Линия", none, "", true, true);
    AddAction("actPieSeries", "Пирог", none, "", true);
    AddAction("actBarSeries", "Брусок", none, "", true);
    AddAction("actCell", "Значение ячейки", none, "");
    AddAction("actRefreshPlan", "Обновить план", none, "Обновить план выполнения запроса");
    AddAction("actPrintPlan", "Печать плана", none, "Напечатать план выполнения запроса");
    AddAction("actPlanSave", "Сохранить план как...", none, "Сохранить план выполнения запроса в файл");

    auto* series = new QActionGroup(this);
    for (const char* name : {"actLineSeries", "actPieSeries", "actBarSeries"})
        series->addAction(Action(name));

    // Script files, window sizes and help come with their own features; until then their
    // actions are shown but cannot be used.
    laterActions_ = {"actFileNew",     "actFileOpen",    "actFileSave",      "actFileSaveAs",
                     "actWindow800x600", "actWindow640x480", "actWindowCold", "actContents",
                     "actHelpBeginWork", "actHelpManual", "actSite",          "actAbout"};
    for (const auto& name : laterActions_)
        Action(name)->setEnabled(false);
    Action("actRun")->setEnabled(false);
    Action("actStop")->setEnabled(false);

    const QColor navy(0, 0, 128), green(0, 128, 0), maroon(128, 0, 0);
    QStyle* s = style();
    Action("actFileNew")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actFileOpen")->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    Action("actFileSave")->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    Action("actEditCut")->setIcon(glyphIcon("✂", navy));
    Action("actEditCopy")->setIcon(glyphIcon("❐", navy));
    Action("actEditPaste")->setIcon(glyphIcon("❏", navy));
    Action("actTableMode")->setIcon(glyphIcon("▦", navy));
    Action("actGraphMode")->setIcon(glyphIcon("◔", navy));
    Action("actCommit")->setIcon(glyphIcon("✔", green));
    Action("actRollback")->setIcon(glyphIcon("↶", maroon));
    Action("actRun")->setIcon(glyphIcon("▶", green));
    Action("actStop")->setIcon(glyphIcon("■", Qt::red));
    Action("actHistoryCommand")->setIcon(glyphIcon("☰", navy));
    Action("actPrevCommand")->setIcon(glyphIcon("◀", navy));
    Action("actNextCommand")->setIcon(glyphIcon("▶", navy));
    Action("actRefreshCommands")->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
}

void TMainForm::CreateMenus()
{
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (std::string_view(name) == "-")
                menu->addSeparator();
            else
                menu->addAction(Action(name));
        }
    };
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("Файл");
    add(file, {"actFileNew", "-", "actFileOpen"});
    miFileReOpen = file->addMenu("Открыть повторно");
    miFileReOpen->setObjectName("miFileReOpen");
    miFileReOpen->setEnabled(false);
    add(file, {"-", "actFileSave", "actFileSaveAs", "-", "actExit"});
    add(bar->addMenu("Правка"), {"actEditUndo", "-", "actEditCut", "actEditCopy", "actEditPaste", "actEditSelectAll",
                                 "-", "actClearOutput"});
    QMenu* view = bar->addMenu("Вид");
    add(view, {"actTableMode", "actGraphMode", "actPlan", "-"});
    add(view->addMenu("Автотрассировка"),
        {"actAutoTraceExplain", "actAutoTraceStatistics", "actAutoTraceSuppress", "actAutoTraceAllCommand"});
    add(view->addMenu("Вывод"), {"actEcho", "actTiming", "actHeading", "actFeedBack", "actWrap"});
    add(bar->addMenu("Сеанс"), {"actLogon", "actLogoff", "-", "actCommit", "actRollback", "-", "actServerOutput"});
    add(bar->addMenu("Выполнить"), {"actRun", "actStop", "-", "actHistoryCommand", "actPrevCommand", "actNextCommand",
                                    "-", "actHistorySave"});
    add(bar->addMenu("Сервис"), {"actPreferences"});
    add(bar->addMenu("Окно"), {"actWindow800x600", "actWindow640x480", "actWindowCold"});
    add(bar->addMenu("Помощь"), {"actContents", "actHelpBeginWork", "actHelpManual", "-", "actSite", "-", "actAbout"});
}

void TMainForm::CreateToolBar()
{
    QToolBar* bar = addToolBar("ToolBar");
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    bar->setIconSize(QSize(20, 20));
    auto add = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            bar->addAction(Action(name));
        bar->addSeparator();
    };
    add({"actFileNew", "actFileOpen", "actFileSave"});
    add({"actEditCut", "actEditCopy", "actEditPaste"});
    cmbLogonHistory = new QComboBox(bar);
    cmbLogonHistory->setObjectName("cmbLogonHistory");
    cmbLogonHistory->setMinimumWidth(180);
    cmbLogonHistory->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // a long connection is not cut
    cmbLogonHistory->setToolTip("Текущее подключение");
    cmbLogonHistory->setStatusTip("Текущее подключение");
    bar->addWidget(cmbLogonHistory);
    bar->addSeparator();
    add({"actTableMode", "actGraphMode"});
    add({"actCommit", "actRollback"});
    add({"actRun", "actStop"});
    for (const char* name : {"actHistoryCommand", "actPrevCommand", "actNextCommand"})
        bar->addAction(Action(name));
}

void TMainForm::CreatePages()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");

    tsOutput = new QWidget;
    tsOutput->setObjectName("tsOutput");
    reOutput = new TOutputPane(tsOutput);
    reOutput->setObjectName("reOutput");
    pageLayout(tsOutput)->addWidget(reOutput);

    tsTable = new QWidget;
    tsTable->setObjectName("tsTable");
    QVBoxLayout* table = pageLayout(tsTable);
    pageToolBar(tsTable, table)->addAction(Action("actFileExport"));
    table->addWidget(new TResultGrid(tsTable));

    tsGraph = new QWidget;
    tsGraph->setObjectName("tsGraph");
    QVBoxLayout* graph = pageLayout(tsGraph);
    QToolBar* graphBar = pageToolBar(tsGraph, graph);
    graphBar->addAction(Action("actGraphPrint"));
    graphBar->addAction(Action("actGraphCopy"));
    graph->addWidget(new TResultChart(tsGraph));

    tsCommands = new QWidget;
    tsCommands->setObjectName("tsCommands");
    QVBoxLayout* commands = pageLayout(tsCommands);
    pageToolBar(tsCommands, commands)->addAction(Action("actRefreshCommands"));
    lvCommands = new QTreeWidget(tsCommands);
    lvCommands->setObjectName("lvCommands");
    lvCommands->setRootIsDecorated(false);
    lvCommands->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCommands->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCommands->setHeaderLabels({"№", "Строка", "Команда", "Объект"});
    lvCommands->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    lvCommands->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    commands->addWidget(lvCommands);

    tsPlan = new QWidget;
    tsPlan->setObjectName("tsPlan");
    QVBoxLayout* plan = pageLayout(tsPlan);
    QToolBar* planBar = pageToolBar(tsPlan, plan);
    for (const char* name : {"actPlanSave", "actPrintPlan", "actRefreshPlan"})
        planBar->addAction(Action(name));
    rePlan = new QPlainTextEdit(tsPlan);
    rePlan->setObjectName("rePlan");
    rePlan->setReadOnly(true);
    plan->addWidget(rePlan);

    PageControl->addTab(tsOutput, "Вывод");
    PageControl->addTab(tsTable, "Таблица");
    PageControl->addTab(tsGraph, "График");
    PageControl->addTab(tsCommands, "Команды");
    PageControl->addTab(tsPlan, "План");
    PageControl->setTabVisible(4, false);
    PageControl->setCurrentIndex(0);
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(true);
    const int widths[4] = {280, 90, 100, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panels_[i]);
    }
    panels_[1]->setText("Команда: 1");
}

}  // namespace tvx
