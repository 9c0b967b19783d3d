// The standard edit actions, which act on whichever of the editor, the output pane and the plan
// pane has the keyboard focus, and the pop-up menus of the editor, panes, grid and chart.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtCharts/QChartView>

#include "shell/main_form.h"
#include "shell/output_pane.h"
#include "shell/result_grid.h"
#include "shell/result_views.h"
#include "shell/script_editor.h"

namespace tvx {

void TMainForm::CreatePopupMenus()
{
    auto menu = [this](const char* name, std::initializer_list<const char*> actions) {
        auto* popup = new QMenu(this);
        popup->setObjectName(name);
        for (const char* action : actions) {
            if (std::string_view(action) == "-")
                popup->addSeparator();
            else
                popup->addAction(Action(action));
        }
        return popup;
    };
    pmEdit = menu("pmEdit", {"actEditCut", "actEditCopy", "actEditPaste", "actEditSelectAll"});
    QMenu* pmTable = menu("pmTable", {"actEditCopy", "-", "actCell"});
    QMenu* pmGraph = menu("pmGraph", {"actLineSeries", "actPieSeries", "actBarSeries", "-", "actGraphCopy"});
    for (QAbstractScrollArea* pane : {static_cast<QAbstractScrollArea*>(seSQL), static_cast<QAbstractScrollArea*>(reOutput),
                                      static_cast<QAbstractScrollArea*>(rePlan)})
        AttachPopup(pane, pmEdit);
    AttachPopup(findChild<QTableView*>("DBGrid"), pmTable);
    AttachPopup(findChild<QChartView*>("DBChart"), pmGraph);

    // Asking the clipboard on every idle moment could wait on another program; its news is kept.
    auto clipboardChanged = [this] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        clipboardHasText_ = data && data->hasText();
    };
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, clipboardChanged);
    clipboardChanged();
}

void TMainForm::AttachPopup(QAbstractScrollArea* area, QMenu* menu)
{
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area, &QWidget::customContextMenuRequested, this, [this, area, menu](const QPoint& pos) {
        // The menu's edit actions act on the control it was opened on.
        area->setFocus(Qt::PopupFocusReason);
        UpdateActions();
        menu->popup(area->viewport()->mapToGlobal(pos));
    });
}

QWidget* TMainForm::EditTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* target : {static_cast<QWidget*>(seSQL), static_cast<QWidget*>(reOutput), static_cast<QWidget*>(rePlan),
                            static_cast<QWidget*>(results_->Grid())})
        if (focus && (focus == target || target->isAncestorOf(focus)))
            return target;
    return nullptr;
}

void TMainForm::EditAction(const char* slot)
{
    if (QWidget* target = EditTarget())
        QMetaObject::invokeMethod(target, slot);
}

// Cut needs a selection in a control that can be changed, Copy a selection, Paste text on the
// clipboard and a control that can be changed, Select all some text, Undo something to undo.
void TMainForm::UpdateEditActions()
{
    bool selection = false, text = false, writable = false, undo = false;
    if (EditTarget() == seSQL) {
        selection = seSQL->hasSelectedText();
        text = seSQL->length() > 0;
        writable = !seSQL->isReadOnly();
        undo = seSQL->isUndoAvailable();
    } else if (EditTarget() == reOutput) {
        selection = reOutput->hasSelectedText();
        text = reOutput->lineCount() > 0;
    } else if (EditTarget() == rePlan) {
        selection = rePlan->textCursor().hasSelection();
        text = !rePlan->document()->isEmpty();
    } else if (EditTarget() == results_->Grid()) {
        selection = results_->Grid()->HasSelection();
        text = results_->Grid()->model()->rowCount() > 0;
    }
    Action("actEditCut")->setEnabled(selection && writable);
    Action("actEditCopy")->setEnabled(selection);
    Action("actEditPaste")->setEnabled(writable && clipboardHasText_);
    Action("actEditSelectAll")->setEnabled(text);
    Action("actEditUndo")->setEnabled(undo);
}

}  // namespace tvx
