#include "data/dialog_placement.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLayout>
#include <QSpacerItem>

namespace tvx {

int ExecCentred(QDialog& dialog)
{
    dialog.adjustSize();
    if (QWidget* owner = dialog.parentWidget(); owner && owner->isVisible()) {
        const QRect area = owner->window()->geometry();
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    return dialog.exec();
}

void FitCaption(QDialog& dialog)
{
    // The caption's text, the icon before it and the title bar's buttons after it.
    constexpr int kTitleBarExtras = 130;
    const QFont font = QApplication::font("QMdiSubWindowTitleBar");
    const int width = QFontMetrics(font).horizontalAdvance(dialog.windowTitle()) + kTitleBarExtras;
    if (QLayout* layout = dialog.layout())
        layout->addItem(new QSpacerItem(width - 2 * layout->contentsMargins().left(), 0, QSizePolicy::Fixed));
}

}  // namespace tvx
