#include "oracle/query.h"

#include "oracle/session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tvx::oracle {
namespace {

std::string normalizeName(const std::string& name)
{
    std::string n = name;
    if (!n.empty() && n[0] == ':')
        n.erase(0, 1);
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return n;
}

bool isNameChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || c >= 0x80;
}

bool isNumber(const std::string& text)
{
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// An OUT value takes the type its variable was declared with, as the client library converts it:
// an integer variable holds a whole number (a NUMBER with a fraction is rounded).
Value convertToBindType(const Value& value, int type)
{
    if (value.isNull())
        return value;
    switch (type) {
    case otInteger:
        if (value.kind() == Value::Kind::Float || (value.kind() == Value::Kind::Text && isNumber(value.asText())))
            return Value::integer(static_cast<int64_t>(std::llround(value.asFloat())));
        return value;
    case otFloat: {
        // A NUMBER: a whole number stays exact, one with a fraction keeps it.
        const bool text = value.kind() == Value::Kind::Text;
        if ((!text && value.kind() != Value::Kind::Float) || (text && !isNumber(value.asText())))
            return value;
        const double d = value.asFloat();
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return Value::integer(static_cast<int64_t>(d));
        return Value::floating(d);
    }
    case otString:
        return value.kind() == Value::Kind::Integer || value.kind() == Value::Kind::Float ? Value::text(value.asText())
                                                                                          : value;
    default:
        return value;
    }
}

}  // namespace

Query::Query(Session* session) : session_(session) {}

Query::~Query()
{
    try {
        close();
    } catch (...) {
    }
}

void Query::setSession(Session* session)
{
    close();
    statement_.reset();
    session_ = session;
}

void Query::setSQL(const std::string& sql)
{
    close();
    sql_ = sql;
}

void Query::deleteVariables() { variables_.clear(); }

BindVariable* Query::findBind(const std::string& name)
{
    std::string n = normalizeName(name);
    for (auto& v : variables_)
        if (v.name == n) return &v;
    return nullptr;
}

const BindVariable* Query::findBind(const std::string& name) const
{
    return const_cast<Query*>(this)->findBind(name);
}

void Query::declareVariable(const std::string& name, int type)
{
    if (BindVariable* v = findBind(name)) {
        v->type = type;
        return;
    }
    BindVariable v;
    v.name = normalizeName(name);
    v.type = type;
    variables_.push_back(std::move(v));
}

void Query::setVariable(const std::string& name, const Value& value)
{
    BindVariable* v = findBind(name);
    if (!v)
        throw OracleError(0, "Variable " + normalizeName(name) + " does not exist", -1);
    v->value = value;
}

void Query::setComplexVariable(const std::string& name, std::shared_ptr<LobLocator> lob)
{
    BindVariable* v = findBind(name);
    if (!v)
        throw OracleError(0, "Variable " + normalizeName(name) + " does not exist", -1);
    v->lob = std::move(lob);
}

Value Query::getVariable(const std::string& name) const
{
    const BindVariable* v = findBind(name);
    return v ? v->value : Value();
}

std::vector<std::string> Query::findVariables(const std::string& sql)
{
    std::vector<std::string> names;
    const size_t n = sql.size();
    for (size_t i = 0; i < n; ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t end = sql.find(c, i + 1);
            i = end == std::string::npos ? n : end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t end = sql.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == ':' && i + 1 < n && isNameChar(static_cast<unsigned char>(sql[i + 1]))) {
            size_t j = i + 1;
            while (j < n && isNameChar(static_cast<unsigned char>(sql[j]))) ++j;
            std::string name = normalizeName(sql.substr(i + 1, j - i - 1));
            bool seen = false;
            for (auto& x : names) seen = seen || x == name;
            if (!seen) names.push_back(std::move(name));
            i = j - 1;
        }
    }
    return names;
}

void locateOffset(const std::string& text, int offset, int& line, int& position)
{
    line = 1;
    position = 1;
    int chars = 0;
    for (size_t i = 0; i < text.size() && chars < offset; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte is part of the previous character
        ++chars;
        if (c == '\n') {
            ++line;
            position = 1;
        } else {
            ++position;
        }
    }
}

void Query::locateError(int offset)
{
    if (offset < 0) {
        errorLine_ = errorPosition_ = 0;
        return;
    }
    locateOffset(sql_, offset, errorLine_, errorPosition_);
}

void Query::execute()
{
    if (!session_)
        throw OracleError::ora(kOraNotConnected, "not connected to ORACLE");
    close();
    errorLine_ = errorPosition_ = 0;
    result_ = StatementResult{};
    rows_.reset(0);
    dropped_ = 0;
    DriverConnection& connection = session_->connection();
    if (!statement_ || statementStale()) {
        statement_.reset();
        statement_ = connection.newStatement();
        statementGeneration_ = session_->connectionGeneration();
    }
    try {
        result_ = statement_->execute(sql_, variables_);
        for (BindVariable& v : variables_)
            v.value = convertToBindType(v.value, v.type);
        active_ = true;
        if (result_.isQuery)
            fetchAll();
    } catch (const OracleError& e) {
        locateError(e.offset());
        throw;
    }
}

void Query::fetchAll()
{
    rows_.reset(result_.columns.size());
    dropped_ = 0;
    size_t fetched = 0;
    bool go = true;
    while (go) {
        const size_t before = rows_.rowCount();
        const size_t got = statement_->fetch(rows_, fetchSize_);
        if (got == 0)
            break;
        size_t taken = got;
        if (afterFetchRecord) {
            for (size_t r = before; r < before + got; ++r) {
                current_ = r;
                if (!afterFetchRecord(*this, fetched + (r - before) + 1)) {
                    taken = r + 1 - before;
                    go = false;
                    break;
                }
            }
        }
        fetched += taken;
        rows_.truncateRows(std::min(before + taken, rowLimit_ > dropped_ ? rowLimit_ - dropped_ : 0));
        if (afterFetchBatch && rows_.rowCount() > 0 && afterFetchBatch(*this)) {
            dropped_ += rows_.rowCount();
            rows_.reset(result_.columns.size());
        }
    }
    result_.rowsProcessed = static_cast<long long>(fetched);
    first();
}

bool Query::statementStale() const
{
    return !session_ || statementGeneration_ != session_->connectionGeneration();
}

void Query::close()
{
    if (statement_ && statementStale())
        statement_.reset();  // its connection is gone; the driver releases what is left
    else if (statement_)
        statement_->close();
    active_ = false;
}

int Query::fieldIndex(const std::string& name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (result_.columns[i].name == name) return i;
    return -1;
}

bool Query::fieldIsNull(int index) const
{
    return recordCount() == 0 || rows_.isNull(current_, index);
}

std::string_view Query::fieldText(int index) const
{
    return recordCount() == 0 ? std::string_view() : rows_.text(current_, index);
}

std::shared_ptr<LobLocator> Query::fieldLob(int index) const
{
    return recordCount() == 0 ? nullptr : rows_.lob(current_, index);
}

void Query::first()
{
    current_ = 0;
    eof_ = recordCount() == 0;
}

void Query::next()
{
    if (current_ + 1 < recordCount())
        ++current_;
    else
        eof_ = true;
}

}  // namespace tvx::oracle
