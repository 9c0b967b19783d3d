#include "data/cell_form.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <stdexcept>

#include "data/hex_view.h"

namespace tvx {

TCellForm::TCellForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TCellForm");
    setWindowTitle("Значение столбца");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font("Tahoma");
    font.setPointSize(9);
    setFont(font);
    resize(485, 300);
    mCell = new QPlainTextEdit(this);
    mCell->setObjectName("mCell");
    mCell->setReadOnly(true);
    mCell->setLineWrapMode(QPlainTextEdit::NoWrap);
    mCell->setStyleSheet("QPlainTextEdit { background: white; }");
    mCell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mCell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    heCell = new THexView(this);
    heCell->hide();
    btnSave = new QPushButton("Сохранить...", this);
    btnSave->setObjectName("btnSave");
    btnChange = new QPushButton("Изменить", this);
    btnChange->setObjectName("btnChange");
    btnChange->setEnabled(false);
    btnChange->hide();  // the viewer only shows
    btnCancel = new QPushButton("Закрыть", this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnChange);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->addWidget(mCell, 1);
    layout->addWidget(heCell, 1);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TCellForm::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCellForm::SetCell(const QString& field, long long row)
{
    setWindowTitle(QString("Значение столбца: %1 (строка %2)").arg(field).arg(row));
}

void TCellForm::ShowText(const QString& text)
{
    heCell->hide();
    mCell->show();
    mCell->setPlainText(text);
}

void TCellForm::ShowBytes(QByteArray bytes)
{
    mCell->hide();
    heCell->show();
    heCell->SetData(std::move(bytes));
    // Wide enough for a whole row of 16 bytes and their characters.
    const int row = heCell->fontMetrics().horizontalAdvance(heCell->RowText(0)) + 60;
    if (width() < row)
        resize(row, height());
}

bool TCellForm::HexShown() const
{
    return !heCell->isHidden();
}

void TCellForm::SaveTo(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes;
    if (HexShown()) {
        bytes = heCell->Data();
    } else {
        QString text = mCell->toPlainText();
        text.replace("\r\n", "\n").replace('\r', '\n');
        bytes = text.replace('\n', "\r\n").toUtf8();
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

void TCellForm::btnSaveClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool hex = HexShown();
    dialog.setNameFilters(hex ? QStringList{"Двоичные файлы (*.dat)", "Все файлы (*)"}
                              : QStringList{"Текстовые файлы (*.txt)", "Все файлы (*)"});
    dialog.setDefaultSuffix(hex ? "dat" : "txt");
    dialog.selectFile(hex ? "Cell.dat" : "Cell.txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        SaveTo(dialog.selectedFiles().first());
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Ошибка", QString::fromUtf8(e.what()));
    }
}

}  // namespace tvx
