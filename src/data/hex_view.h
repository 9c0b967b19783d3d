// A read-only hexadecimal view of binary data: 16 bytes a row, the row's offset in hexadecimal
// with 0x, the bytes, and their printable characters. Only the rows on screen are drawn, so a
// value of any size pages without delay.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

namespace tvx {

class THexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THexView(QWidget* parent = nullptr);
    void SetData(QByteArray data);
    const QByteArray& Data() const { return data_; }
    qsizetype RowCount() const { return (data_.size() + 15) / 16; }
    // The text of one row as drawn ("0x00000010  41 42 ...  AB...").
    QString RowText(qsizetype row) const;
    qsizetype FirstVisibleRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollBars();
    int RowHeight() const;

    QByteArray data_;
};

}  // namespace tvx
