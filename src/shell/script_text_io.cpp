#include "shell/script_text_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <stdexcept>

namespace tvx {

namespace {

std::optional<QByteArray> ToCp1251(const QByteArray& utf8)
{
    const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
    QByteArray out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = CodePointToCp1251(NextCodePoint(text, i));
        if (!byte)
            return std::nullopt;
        out.append(static_cast<char>(*byte));
    }
    return out;
}

}  // namespace

ScriptText ReadScriptText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString("Не удаётся открыть файл %1.\n%2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QString("Ошибка чтения файла %1.\n%2").arg(path, file.errorString()).toStdString());
    // A NUL byte never occurs in a script: this is a program, a picture or an archive.
    if (bytes.contains('\0'))
        throw std::runtime_error(QString("Файл %1 не является текстовым.").arg(path).toStdString());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    ScriptText result;
    if (IsValidUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        result.utf8 = std::move(bytes);
    } else {
        const std::string utf8 = Cp1251ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        result.utf8 = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
        result.encoding = TextEncoding::Cp1251;
    }
    return result;
}

QByteArray WithCrLf(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.append("\r\n");
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append("\r\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

QString WriteScriptText(const QString& path, const QByteArray& utf8, TextEncoding& encoding)
{
    QByteArray bytes = WithCrLf(utf8);
    if (encoding == TextEncoding::Cp1251) {
        if (auto cp1251 = ToCp1251(bytes))
            bytes = std::move(*cp1251);
        else
            encoding = TextEncoding::Utf8;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString("Не удаётся записать файл %1.\n%2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QString("Не удаётся записать файл %1.\n%2").arg(path, file.errorString());
    return {};
}

}  // namespace tvx
