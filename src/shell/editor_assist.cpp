#include "shell/editor_assist.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>

#include "shell/completion_popup.h"
#include "shell/object_names.h"
#include "shell/script_editor.h"

namespace tvx {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#' || c == '@';
}

// Whether a drag began in the result grid (its title row or its cells).
bool fromGrid(const QObject* source)
{
    for (; source; source = source->parent())
        if (source->objectName() == "DBGrid")
            return true;
    return false;
}

}  // namespace

TEditorAssist::TEditorAssist(TScriptEditor* editor, QWidget* popupParent)
    : QObject(editor), editor_(editor), popup_(new TCompletionPopup(popupParent)), commands_(CommandEntries()),
      constructs_(ConstructEntries())
{
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    connect(popup_, &QListWidget::itemClicked, this, [this] { Complete(); });
    connect(editor_, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (IsOpen())
            QTimer::singleShot(0, this, [this] { Renarrow(); });
    });
}

void TEditorAssist::SetObjectNames(TObjectNames* names)
{
    names_ = names;
    connect(names_, &TObjectNames::ready, this, [this] {
        if (waitingForNames_ && editor_->hasFocus())
            Open(Commands);
    });
}

std::optional<QList<CompletionEntry>> TEditorAssist::NameEntries(long wordStart, bool* pending)
{
    *pending = false;
    if (!names_)
        return std::nullopt;
    // The text of the line up to the word, and the statement so far (back to a ";" or "/").
    // The statement before the word: its last 64 KB are plenty (no copy of a large script).
    const long length = editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(editor_->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    const long from = qMax(0l, wordStart - 65536);
    const QString before = QString::fromUtf8(text + from, wordStart - from);
    const QString after = QString::fromUtf8(text + wordStart, qMin(length - wordStart, 65536l));
    static const QRegularExpression objectContext(R"((?:^|\s)(FROM|JOIN|UPDATE|INTO|DESC|DESCRIBE)\s+$)",
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aliasContext(R"(([\w$#]+)\.$)");
    std::optional<QStringList> names;
    QString category;
    if (const auto alias = aliasContext.match(before); alias.hasMatch()) {
        const qsizetype start = qMax(before.lastIndexOf(';'), before.lastIndexOf("\n/")) + 1;
        const QString statement = before.mid(start) + after.section(';', 0, 0);
        names = names_->Columns(TableOfAlias(statement, alias.captured(1)));
        category = "Столбец";
    } else if (objectContext.match(before).hasMatch()) {
        names = names_->Objects();
        category = "Объект";
    } else {
        return std::nullopt;
    }
    if (!names) {
        *pending = true;
        return std::nullopt;
    }
    QList<CompletionEntry> entries;
    for (const QString& name : *names)
        entries.append({name.toLower(), category + " \\column{}\\style{+B}" + name + "\\style{-B}"});
    return entries;
}

bool TEditorAssist::IsOpen() const
{
    return popup_->isVisible();
}

QString TEditorAssist::WordBeforeCaret(long* start) const
{
    const long caret = editor_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    const QString text = editor_->text(line);
    const long lineStart = editor_->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const QByteArray before = text.toUtf8().left(caret - lineStart);
    const QString head = QString::fromUtf8(before);
    qsizetype from = head.size();
    while (from > 0 && isWordChar(head[from - 1]))
        --from;
    *start = lineStart + head.left(from).toUtf8().size();
    return head.mid(from);
}

void TEditorAssist::Open(List list)
{
    open_ = list;
    if (!Refill())
        return;
    popup_->show();
    popup_->raise();
}

// Narrows the list to the word before the caret; false (the list closed) when nothing is left.
bool TEditorAssist::Refill()
{
    long start = 0;
    const QString word = WordBeforeCaret(&start);
    bool pending = false;
    std::optional<QList<CompletionEntry>> names;
    if (open_ == Commands)
        names = NameEntries(start, &pending);
    waitingForNames_ = pending;
    namesShown_ = names.has_value();
    if (pending) {
        Close();  // the names open the list when they arrive
        return false;
    }
    const QList<CompletionEntry> entries = Narrowed(names ? *names : Entries(open_), word);
    if (entries.isEmpty()) {
        Close();
        return false;
    }
    popup_->SetEntries(entries);
    Place();
    return true;
}

void TEditorAssist::Place()
{
    const long pos = editor_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int x = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0ul, pos));
    const int y = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0ul, pos));
    const int lineHeight = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0ul));
    QWidget* parent = popup_->parentWidget();
    QPoint at = editor_->viewport()->mapTo(parent, QPoint(x, y + lineHeight));
    // Kept inside the window: above the caret when there is no room below.
    if (at.y() + popup_->height() > parent->height())
        at.setY(editor_->viewport()->mapTo(parent, QPoint(x, y)).y() - popup_->height());
    at.setX(qBound(0, at.x(), qMax(0, parent->width() - popup_->width())));
    at.setY(qMax(0, at.y()));
    popup_->move(at);
}

void TEditorAssist::Renarrow()
{
    if (IsOpen())
        Refill();
}

void TEditorAssist::Close()
{
    popup_->hide();
}

void TEditorAssist::Complete()
{
    const CompletionEntry* entry = popup_->Current();
    if (!entry)
        return;
    const CompletionEntry chosen = *entry;
    Close();
    Insert(chosen, open_);
}

void TEditorAssist::Insert(const CompletionEntry& entry, List list)
{
    long start = 0;
    WordBeforeCaret(&start);
    const long caret = editor_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // The insertion handler: line breaks indented by the column where the word began (1-based).
    const int column = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_GETCOLUMN, static_cast<unsigned long>(start))) + 1;
    const QString eol = editor_->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                        : editor_->eolMode() == QsciScintilla::EolMac ? "\r"
                                                                       : "\n";
    const QString text = ExpandInsertText(entry.insert, column, eol);
    const QByteArray bytes = text.toUtf8();
    editor_->beginUndoAction();
    editor_->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    editor_->SendScintilla(QsciScintilla::SCI_SETTARGETEND, static_cast<unsigned long>(caret));
    editor_->SendScintilla(QsciScintilla::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    editor_->endUndoAction();
    const long end = start + bytes.size();
    editor_->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(end));
    // The placeholder jump (the command list only): the first lower-case Cyrillic word selected.
    const int offset = list == Commands ? PlaceholderOffset(text) : -1;
    if (offset < 0)
        return;
    const long at = start + text.left(offset).toUtf8().size();
    const long wordStart = editor_->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(at), 1l);
    const long wordEnd = editor_->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, static_cast<unsigned long>(at), 1l);
    editor_->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(wordStart), wordEnd);
}

void TEditorAssist::DropColumnName(const QString& name, const QPoint& point)
{
    const long pos = editor_->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()),
                                            static_cast<long>(point.y()));
    const QByteArray bytes = name.toLower().toUtf8();
    editor_->beginUndoAction();
    editor_->SendScintilla(QsciScintilla::SCI_INSERTTEXT, static_cast<unsigned long>(pos), bytes.constData());
    editor_->endUndoAction();
    editor_->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(pos + bytes.size()));
    editor_->setFocus();
}

bool TEditorAssist::HandleKey(QKeyEvent* key)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (ctrl && key->key() == Qt::Key_Space) {
        Open(Commands);
        return true;
    }
    if (ctrl && key->key() == Qt::Key_J) {
        Open(Constructs);
        return true;
    }
    if (!IsOpen())
        return false;
    switch (key->key()) {
    case Qt::Key_Escape: Close(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: Complete(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: QApplication::sendEvent(popup_, key); return true;
    default: break;
    }
    // An end-of-token character completes, then goes in after the inserted text.
    if (key->text().size() == 1 && QString("()[]. ").contains(key->text()[0]))
        Complete();
    return false;
}

bool TEditorAssist::HandleDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const bool column = fromGrid(drop->source()) || drop->mimeData()->hasFormat(kColumnMime);
    if (!column || !drop->mimeData()->hasText())
        return false;
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        DropColumnName(drop->mimeData()->text().trimmed(), drop->position().toPoint());
    return true;
}

bool TEditorAssist::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if ((watched == editor_ || watched == editor_->viewport()) && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusOut:
        if (watched == editor_)
            Close();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (watched == editor_->viewport() && HandleDrop(event))
            return true;
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tvx
