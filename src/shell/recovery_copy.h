// A copy of the editor's unsaved text, written every few seconds while it changes, into the
// settings folder and readable by its owner only; removed once the text is saved or dropped. A
// copy whose program is no longer running was left by a crash: the next start offers it.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <future>
#include <optional>

class QTimer;

namespace tvx {

struct RecoveredText {
    QString fileName;  // the script's file, empty for a new one
    QByteArray utf8;
};

class TRecoveryCopy : public QObject {
    Q_OBJECT
public:
    // `folder`: where copies are kept (the settings folder).
    explicit TRecoveryCopy(QString folder, QObject* parent = nullptr);
    ~TRecoveryCopy() override;

    // The text changed: a copy is written at the next tick.
    void Changed() { pending_ = true; }
    bool Pending() const { return pending_; }
    // The text is saved or given up: the copy goes (after a write under way has ended).
    void Discard();
    // Starts writing `utf8` if something changed since the last copy. The write runs on a
    // thread of its own: a script of tens of megabytes would stall typing otherwise. While one
    // write is under way the next tick is skipped.
    void WriteIfPending(const QString& fileName, const QByteArray& utf8);
    // Waits for a write under way to end.
    void WaitForWrite();

    // The copy a crashed run left, taken out of the folder (so it is offered once).
    std::optional<RecoveredText> TakeOrphan();

    QString Path() const;
    int IntervalMs = 5000;

private:
    void Write(const QString& fileName, const QByteArray& utf8);

    QString folder_;
    std::atomic<bool> pending_ = false;
    std::future<void> writing_;
};

}  // namespace tvx
