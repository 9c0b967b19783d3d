#include "shell/skins.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tvx {

namespace {

// Qt reports a style sheet it cannot parse only as a warning; it is caught here.
bool sheetRejected = false;
QtMessageHandler previousHandler = nullptr;

void watchSheetWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains("Could not parse"))
        sheetRejected = true;
    else if (previousHandler)
        previousHandler(type, context, message);
}

}  // namespace

TSkins::TSkins(QString folder, QToolButton* button, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), button_(button), menu_(new QMenu(button))
{
    menu_->setObjectName("pmSkins");
    ShowError = [](const QString&) {};
    if (button_) {
        button_->setMenu(menu_);
        button_->setPopupMode(QToolButton::InstantPopup);
    }
}

TSkins::~TSkins()
{
    if (!button_)
        delete menu_;  // otherwise the button owns it
}

QStringList TSkins::Names() const
{
    QStringList names{kBuiltIn};
    names += QStyleFactory::keys();
    for (const QFileInfo& file : QDir(folder_).entryInfoList({"*.qss"}, QDir::Files))
        names << file.completeBaseName();
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return names;
}

void TSkins::BuildMenu()
{
    menu_->clear();
    auto* grid = new QWidget;
    auto* columns = new QHBoxLayout(grid);
    columns->setContentsMargins(2, 2, 2, 2);
    columns->setSpacing(0);
    QVBoxLayout* column = nullptr;
    const QStringList names = Names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i % kColumnRows == 0) {
            auto* holder = new QWidget(grid);
            holder->setObjectName(QString("SkinColumn%1").arg(i / kColumnRows));
            column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->setAlignment(Qt::AlignTop);
            columns->addWidget(holder, 0, Qt::AlignTop);
        }
        auto* item = new QToolButton;
        item->setText(names[i]);
        item->setObjectName("Skin_" + names[i]);
        item->setAutoRaise(true);
        item->setCheckable(true);
        item->setChecked(names[i] == current_);
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(item, &QToolButton::clicked, this, [this, name = names[i]] {
            menu_->close();
            Select(name);
        });
        column->addWidget(item);
    }
    auto* action = new QWidgetAction(menu_);
    action->setDefaultWidget(grid);
    menu_->addAction(action);
}

bool TSkins::ApplySheet(const QString& name, bool report)
{
    QFile file(QDir(folder_).filePath(name + ".qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (report)
            ShowError(QString("Скин \"%1\" не найден.").arg(name));
        return false;
    }
    const QString sheet = QString::fromUtf8(file.readAll());
    const QString before = qApp->styleSheet();
    sheetRejected = false;
    previousHandler = qInstallMessageHandler(watchSheetWarnings);
    qApp->setStyleSheet(sheet);
    qInstallMessageHandler(previousHandler);
    if (sheetRejected) {
        qApp->setStyleSheet(before);
        if (report)
            ShowError(QString("Скин \"%1\" содержит ошибки и не применён.").arg(name));
        return false;
    }
    return true;
}

bool TSkins::Select(const QString& name, bool report)
{
    const QStringList styles = QStyleFactory::keys();
    if (styles.contains(name, Qt::CaseInsensitive)) {
        qApp->setStyleSheet({});
        qApp->setStyle(QStyleFactory::create(name));
    } else if (name == kBuiltIn) {
        qApp->setStyleSheet({});
        qApp->setStyle(QStyleFactory::create("Fusion"));
    } else {
        if (!ApplySheet(name, report))
            return false;
        if (QString(qApp->style()->name()).compare("fusion", Qt::CaseInsensitive) != 0)
            qApp->setStyle(QStyleFactory::create("Fusion"));
    }
    current_ = name;
    if (button_)
        button_->setText(name);
    for (auto* item : menu_->findChildren<QToolButton*>())
        item->setChecked(item->text() == name);
    return true;
}

}  // namespace tvx
