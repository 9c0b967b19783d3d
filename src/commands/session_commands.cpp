// CONNECT, DISCONNECT and PASSWORD: the commands that act on the engine's session itself.
// Whatever needs a window (the logon and change-password dialogs) is left to the host through
// its logon and password-change requests.
#include <optional>
#include <utility>
#include <vector>

#include "commands/console_commands.h"
#include "engine/script_host.h"
#include "text/vx_str_utils.h"
#include "oracle/connect_string.h"

namespace tvx {
namespace {

constexpr size_t kJoin = std::string::npos;  // the blank that joins two normalized lines

// The typed text of a command's source, made as the parser makes it (comments removed, tabs
// made blanks, runs of blanks collapsed, lines trimmed and joined by one blank), with the source
// byte each of its bytes came from.
struct MappedText {
    std::string text;
    std::vector<size_t> from;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The source bytes of one line that survive comment removal.
std::vector<size_t> KeptBytes(const std::string& source, size_t begin, size_t end, bool& inBlock)
{
    std::vector<size_t> kept;
    bool inQuote = false;
    for (size_t i = begin; i < end;) {
        if (inBlock) {
            size_t close = source.find("*/", i);
            if (close == std::string::npos || close >= end)
                break;
            inBlock = false;
            i = close + 2;
            continue;
        }
        const char c = source[i];
        const char next = i + 1 < end ? source[i + 1] : '\0';
        if (c == '\'') {
            inQuote = !inQuote;
            kept.push_back(i++);
        } else if (!inQuote && c == '-' && next == '-') {
            break;
        } else if (!inQuote && c == '/' && next == '*') {
            inBlock = true;
            i += 2;
        } else {
            kept.push_back(i++);
        }
    }
    return kept;
}

MappedText NormalizeMapped(const std::string& source)
{
    MappedText n;
    bool inBlock = false;
    size_t begin = 0;
    while (begin < source.size()) {
        size_t end = source.find("\r\n", begin);
        if (end == std::string::npos)
            end = source.size();
        const std::vector<size_t> kept = KeptBytes(source, begin, end, inBlock);

        std::vector<size_t> line;
        for (size_t k = 0; k < kept.size(); ++k)
            if (!(k > 0 && IsBlank(source[kept[k]]) && IsBlank(source[kept[k - 1]])))
                line.push_back(kept[k]);
        auto blank = [&](size_t at) { return static_cast<unsigned char>(source[at]) <= 32; };
        size_t first = 0, last = line.size();
        while (first < last && blank(line[first])) ++first;
        while (last > first && blank(line[last - 1])) --last;

        if (!n.text.empty()) {
            n.text += ' ';
            n.from.push_back(kJoin);
        }
        for (size_t k = first; k < last; ++k) {
            const char c = source[line[k]];
            n.text += IsBlank(c) ? ' ' : c;
            n.from.push_back(line[k]);
        }
        begin = end + 2;
    }
    return n;
}

// The first "/" outside double quotes, or npos.
size_t FirstSlash(const std::string& text)
{
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == '/' && !quoted) return i;
    }
    return std::string::npos;
}

// A connect string that cannot be meant as user/password@database: a second "@" (a password
// holding one must be quoted), or a "/" after the database with no password before it.
bool IsMalformed(const oracle::ConnectString& parts)
{
    bool quoted = false;
    for (char c : parts.database) {
        if (c == '"') quoted = !quoted;
        else if (c == '@' && !quoted) return true;
    }
    const bool easyConnect = parts.database.rfind("//", 0) == 0;
    return parts.passwordBegin == std::string::npos && !easyConnect && FirstSlash(parts.database) != std::string::npos;
}

// The CONNECT command as the user typed it, with its password replaced by asterisks, so that
// it reaches neither the output nor the spool file. Of a malformed connect string everything
// after its first "/" is hidden, whatever follows. Substitution references show as typed.
std::string MaskedConnectSource(const TVxOracleCommand& command, const oracle::ConnectString& parts, bool malformed)
{
    const std::string source = command.ScriptSourceText();
    const MappedText mapped = NormalizeMapped(source);
    const bool replaced = command.SourceText() != source;
    const std::string text = replaced ? StripFinalSemicolon(mapped.text) : command.TypedText();
    const size_t blank = text.find(' ');
    if (blank != std::string::npos && mapped.text.compare(0, text.size(), text) == 0) {
        const size_t start = blank + 1;
        const oracle::ConnectString split = oracle::splitConnectString(text.substr(start));
        const size_t slash = FirstSlash(text.substr(start));
        if (malformed && slash != std::string::npos && mapped.from[start + slash] != kJoin)
            return source.substr(0, mapped.from[start + slash] + 1) + "*****";
        if (malformed && slash == std::string::npos)
            return source;
        if (!malformed && split.passwordBegin != std::string::npos) {
            const size_t b = start + split.passwordBegin, e = start + split.passwordEnd;
            if (text.compare(b, e - b, replaced ? split.password : parts.password) == 0 && mapped.from[b] != kJoin && mapped.from[e - 1] != kJoin &&
                mapped.from[b] <= mapped.from[e - 1]) {
                std::string masked = source;
                masked.replace(mapped.from[b], mapped.from[e - 1] - mapped.from[b] + 1, "*****");
                return masked;
            }
        }
    }
    // Not found where it should be: show the parts instead of risking the password.
    if (malformed)
        return "CONNECT " + parts.username + "/*****";
    std::string shown = "CONNECT " + parts.username + "/*****@" + parts.database;
    if (!parts.modeText.empty())
        shown += " AS " + parts.modeText;
    return shown;
}

oracle::Session& EngineSession(TVxOracleScript& script)
{
    oracle::Session* session = script.Session();
    if (!session)
        throw ScriptError("Сессия не задана");
    return *session;
}

// --- PASSWORD -------------------------------------------------------------------------------

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// An Oracle identifier: a letter followed by letters, digits, "_", "$" and "#", or a quoted one.
bool IsIdentifier(const std::string& name)
{
    if (name.size() >= 3 && name.front() == '"' && name.back() == '"') {
        for (size_t i = 1; i + 1 < name.size(); ++i)
            if (name[i] == '"' || static_cast<unsigned char>(name[i]) < 32)
                return false;
        return true;
    }
    if (name.empty() || !IsAsciiLetter(name[0]))
        return false;
    for (char c : name)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

// ALTER USER ... IDENTIFIED BY ..., built so that neither part can change the statement.
std::string AlterUserStatement(const std::string& user, const std::string& password)
{
    if (user.empty())
        throw ScriptError("Не указано имя пользователя");
    if (!IsIdentifier(user))
        throw ScriptError("Недопустимое имя пользователя: " + user);
    if (password.find('"') != std::string::npos)
        throw ScriptError("Пароль не может содержать символ \"");
    return "ALTER USER " + user + " IDENTIFIED BY \"" + password + "\"";
}

void ChangePassword(TVxOracleScript& script, const std::string& named)
{
    PasswordChangeRequest request{named, {}, {}};
    if (script.Events().OnPasswordChangeRequested(request) == HostAnswer::Cancelled) {
        script.WriteLine("Пароль не изменён.", clNavy);
        return;
    }
    const std::string& user = request.user;
    const std::string& oldPassword = request.oldPassword;
    const std::string& password = request.newPassword;
    if (!oldPassword.empty()) {
        try {
            script.ConnectedSession().changePassword(user, oldPassword, password);
        } catch (const oracle::OracleError&) {
            script.WriteLine("Ошибка изменения пароля пользователя " + user, clRed);
            throw;  // the server's reason follows
        }
    } else {
        const std::string sql = AlterUserStatement(user, password);
        oracle::Query& q = script.StatementQuery();
        q.close();
        q.deleteVariables();
        q.setSQL(sql);
        q.execute();
        q.close();
    }
    script.WriteLine("Пароль изменён.", clNavy);
}

}  // namespace

void ExecuteConnect(TVxOracleScript& script)
{
    const TVxOracleCommand& command = *script.CurrentCommand;
    // The parts as typed: passwords are case-sensitive on the server.
    const std::string text = command.TypedText();
    const size_t blank = text.find(' ');
    const oracle::ConnectString parts =
        oracle::splitConnectString(blank == std::string::npos ? std::string() : text.substr(blank + 1));

    oracle::Session& session = EngineSession(script);
    if (IsMalformed(parts)) {
        script.WriteOutput(script.Invitation() + " ", clMaroon, false, 10, fsBold);
        script.WriteOutput(TrimRight(MaskedConnectSource(command, parts, true)), clBlack, true, 10, fsBold);
        throw ScriptError("Неверная строка подключения: ожидается пользователь/пароль@база "
                          "(пароль с символами @ или / заключается в двойные кавычки)");
    }
    session.LogonUsername = parts.username;
    session.LogonPassword = parts.password;
    session.LogonDatabase = parts.database;
    session.ConnectAs = parts.mode;

    if (!parts.username.empty() && !parts.password.empty() && !parts.database.empty()) {
        script.WriteOutput(script.Invitation() + " ", clMaroon, false, 10, fsBold);
        script.WriteOutput(TrimRight(MaskedConnectSource(command, parts, false)), clBlack, true, 10, fsBold);
        script.WriteSpacer();
        try {
            session.logOn();
        } catch (const oracle::OracleError& e) {
            script.WriteLine(TrimRight(e.message()), clRed);
            script.CurrentCommand->Status = csFailed;
        }
        return;
    }
    LogonRequest request{session};
    const HostAnswer answer = script.Events().OnLogonRequested(request);
    if (answer == HostAnswer::Cancelled || !session.connected())
        script.CurrentCommand->Status = csFailed;
}

void ExecuteDisconnect(TVxOracleScript& script)
{
    EngineSession(script).logOff();
    script.WriteLine("Отключение", clNavy);
}

void ExecutePassword(TVxOracleScript& script)
{
    const std::string user = ExtractWord(2, script.CurrentCommand->Text(), " ");
    try {
        ChangePassword(script, user);
    } catch (const std::exception& e) {
        script.WriteLine(TrimRight(e.what()), clRed);
        script.WriteLine("Пароль пользователя не изменён.", clNavy);
    }
}

}  // namespace tvx
