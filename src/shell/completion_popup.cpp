#include "shell/completion_popup.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace tvx {

namespace {

constexpr int kCategoryRole = Qt::UserRole;
constexpr int kHtmlRole = Qt::UserRole + 1;

// Draws an entry: its category in the first column, then the text with its bold words.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(TCompletionPopup* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(ink);
        const QRect rect = option.rect.adjusted(3, 0, -3, 0);
        const QString category = index.data(kCategoryRole).toString();
        int left = rect.left();
        if (!category.isEmpty()) {
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, category);
            left += list_->CategoryWidth();
        }
        QTextDocument doc;
        doc.setDefaultFont(option.font);
        doc.setDocumentMargin(0);
        doc.setHtml(QString("<span style=\"color:%1; white-space:pre\">%2</span>")
                        .arg(ink.name(), index.data(kHtmlRole).toString()));
        painter->translate(left, rect.top() + (rect.height() - doc.size().height()) / 2);
        painter->setClipRect(QRectF(0, 0, rect.right() - left, rect.height()));
        doc.drawContents(painter);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(QFontMetrics(option.font).height() + 4);
        return size;
    }

private:
    TCompletionPopup* list_;
};

}  // namespace

TCompletionPopup::TCompletionPopup(QWidget* parent) : QListWidget(parent)
{
    setObjectName("CompletionPopup");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    categoryWidth_ = QFontMetrics(font).horizontalAdvance("Команды      ");
    setItemDelegate(new EntryDelegate(this));
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(450);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    hide();
}

void TCompletionPopup::SetEntries(const QList<CompletionEntry>& entries)
{
    entries_ = entries;
    clear();
    int widest = 0;
    QFont boldFont = font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    for (const CompletionEntry& entry : entries) {
        const DisplayParts parts = DisplayHtml(entry.display);
        // Measured as if all bold: a little wide at worst, and cheap for thousands of names.
        QString plain = entry.display.mid(entry.display.indexOf("\\column{}") + 1);
        plain.remove("column{}").remove("\\style{+B}").remove("\\style{-B}");
        widest = qMax(widest, (parts.category.isEmpty() ? 0 : categoryWidth_) + bold.horizontalAdvance(plain));
        auto* item = new QListWidgetItem(this);
        item->setData(kCategoryRole, parts.category);
        item->setData(kHtmlRole, parts.html);
        item->setToolTip(entry.insert);
    }
    if (count() > 0)
        setCurrentRow(0);
    // 450 pixels, or what the longest entry needs: an entry is never cut.
    setFixedWidth(qMax(450, widest + 12 + 2 * frameWidth() + verticalScrollBar()->sizeHint().width()));
    const int rows = qBound(1, count(), 12);
    setFixedHeight(rows * (QFontMetrics(font()).height() + 4) + 2 * frameWidth());
}

const CompletionEntry* TCompletionPopup::Current() const
{
    const int row = currentRow();
    return row >= 0 && row < entries_.size() ? &entries_[row] : nullptr;
}

}  // namespace tvx
