#include "shell/recovery_copy.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <chrono>

namespace tvx {

namespace {

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool processAlive(qint64 pid)
{
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

TRecoveryCopy::TRecoveryCopy(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

TRecoveryCopy::~TRecoveryCopy()
{
    WaitForWrite();
}

void TRecoveryCopy::WaitForWrite()
{
    if (writing_.valid())
        writing_.get();
}

QString TRecoveryCopy::Path() const
{
    return QDir(folder_).filePath(QString("recovery-%1.sql").arg(QCoreApplication::applicationPid()));
}

void TRecoveryCopy::Discard()
{
    WaitForWrite();
    pending_ = false;
    QFile::remove(Path());
}

void TRecoveryCopy::WriteIfPending(const QString& fileName, const QByteArray& utf8)
{
    if (!pending_)
        return;
    if (writing_.valid()) {
        if (writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        writing_.get();
    }
    pending_ = false;
    writing_ = std::async(std::launch::async, [this, fileName, utf8] { Write(fileName, utf8); });
}

void TRecoveryCopy::Write(const QString& fileName, const QByteArray& utf8)
{
    QDir().mkpath(folder_);
    QSaveFile file(Path());
    // First line: the script's own file; then the text.
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerOnly) &&
                         file.write(fileName.toUtf8() + '\n') >= 0 && file.write(utf8) == utf8.size() && file.commit();
    if (!written)
        pending_ = true;  // no copy this time; the next tick tries again
}

std::optional<RecoveredText> TRecoveryCopy::TakeOrphan()
{
    static const QRegularExpression name("^recovery-(\\d+)\\.sql$");
    const QDir dir(folder_);
    for (const QString& entry : dir.entryList({"recovery-*.sql"}, QDir::Files, QDir::Time)) {
        const auto match = name.match(entry);
        if (!match.hasMatch() || processAlive(match.captured(1).toLongLong()))
            continue;
        QFile file(dir.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        file.close();
        file.remove();
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0)
            continue;
        return RecoveredText{QString::fromUtf8(bytes.left(end)), bytes.mid(end + 1)};
    }
    return std::nullopt;
}

}  // namespace tvx
