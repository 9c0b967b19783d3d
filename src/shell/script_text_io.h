// Script files on disk: UTF-8 (a BOM skipped) or, when the bytes are not valid UTF-8, Windows-1251;
// written back in the encoding they were read in, every line ending in CR LF, through a temporary
// file and a rename so that a failed write never leaves half a script in place of the old one.
#pragma once

#include <QByteArray>
#include <QString>

#include "text/text_encoding.h"

namespace tvx {

struct ScriptText {
    QByteArray utf8;  // the text as read, line ends as they were
    TextEncoding encoding = TextEncoding::Utf8;
};

// Throws std::runtime_error with a message for the user: the file cannot be read, or is not text.
ScriptText ReadScriptText(const QString& path);

// Empty on success, otherwise the message for the user. A text the code page cannot hold is
// written as UTF-8 instead (nothing is lost) and `encoding` says so afterwards.
QString WriteScriptText(const QString& path, const QByteArray& utf8, TextEncoding& encoding);

// Every line end (CR LF, LF or CR) as CR LF.
QByteArray WithCrLf(const QByteArray& text);

}  // namespace tvx
