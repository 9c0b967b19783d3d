// The cell value viewer (`TCellForm`): one value of the result grid whole, as text or, for
// binary data, as a hexadecimal dump; it can be saved to a file and is never changed.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace tvx {

class THexView;

class TCellForm : public QDialog {
    Q_OBJECT
public:
    explicit TCellForm(QWidget* parent = nullptr);

    // "Значение столбца: FIELD (строка N)", N from 1.
    void SetCell(const QString& field, long long row);
    void ShowText(const QString& text);
    void ShowBytes(QByteArray bytes);
    bool HexShown() const;
    // Text: its lines ended by CR LF (UTF-8); binary: the bytes unchanged. Throws
    // std::runtime_error with a message for the user.
    void SaveTo(const QString& path) const;

    QPlainTextEdit* mCell;
    THexView* heCell;
    QPushButton* btnSave;
    QPushButton* btnChange;
    QPushButton* btnCancel;

private:
    void btnSaveClick();
};

}  // namespace tvx
