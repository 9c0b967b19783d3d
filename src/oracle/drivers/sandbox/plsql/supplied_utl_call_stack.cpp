// UTL_CALL_STACK: the call stack from the engine's frames, the error stack and the backtrace
// from the error being handled. Depth 1 is the subprogram running; the backtrace's last entry is
// where the error was raised.
#include <algorithm>
#include <sstream>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

std::vector<const Frame*> callFrames(Engine& e)
{
    std::vector<const Frame*> out;
    const auto& frames = e.frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if ((*it)->unit) out.push_back(*it);
    return out;
}

// UNIT_QUALIFIED_NAME: the unit, then the subprograms that enclose the one running, outermost first.
std::vector<std::string> qualifiedName(const Frame& f)
{
    if (f.label.empty() && f.unit->type == "BLOCK") {
        std::vector<std::string> names = {"__anonymous_block"};
        std::vector<std::string> subs;
        for (const Scope* s = f.scope; s; s = s->parent)
            if (s->parameters) subs.push_back(s->label);
        names.insert(names.end(), subs.rbegin(), subs.rend());
        return names;
    }
    std::vector<std::string> subs;
    for (const Scope* s = f.scope; s; s = s->parent)
        if (s->parameters) subs.push_back(s->label);
    std::reverse(subs.begin(), subs.end());
    // a standalone procedure or function is the unit itself
    bool standalone = f.unit->type == "PROCEDURE" || f.unit->type == "FUNCTION";
    if (standalone && !subs.empty()) subs.erase(subs.begin());
    bool package = f.unit->type == "PACKAGE BODY" || f.unit->type == "PACKAGE";
    if (package && subs.empty()) subs.push_back("__pkg_init");
    subs.insert(subs.begin(), f.unit->name);
    return subs;
}

int unitLine(const Frame& f)
{
    int line = lineAndColumn(f.unit->text, f.statementAt).first;
    // a trigger's lines count from its block
    if (f.unit->type == "TRIGGER" && f.unit->block) line -= lineAndColumn(f.unit->text, f.unit->block->at).first - 1;
    return line;
}

// One entry of the error stack: "ORA-01403: no data found" as 1403 and its text.
struct StackedError {
    int64_t number = 0;
    std::string message;
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool numbered(const std::string& line) { return line.size() > 10 && line.compare(0, 4, "ORA-") == 0 && line[9] == ':'; }

std::vector<StackedError> errorStack(const PlError& err)
{
    std::vector<StackedError> out;
    for (const std::string& line : lines(err.message + err.stack)) {
        if (numbered(line)) {
            if (line.compare(0, 10, "ORA-06512:") == 0) continue;  // the backtrace's part
            out.push_back({std::stoll(line.substr(4, 5)), line.substr(11)});
        } else if (!out.empty() && !line.empty()) {
            out.back().message += "\n" + line;
        }
    }
    return out;
}

// The ORA-06512 lines: "at \"HR.P\", line 5" or "at line 3", innermost first.
std::vector<std::pair<std::string, int64_t>> backtrace(const PlError& err)
{
    std::vector<std::pair<std::string, int64_t>> out;
    for (const std::string& line : lines(err.stack.substr(std::min(err.keptStack, err.stack.size())))) {
        if (line.compare(0, 15, "ORA-06512: at \"") == 0) {
            size_t close = line.find('"', 15), at = line.find("line ", close);
            if (close != std::string::npos && at != std::string::npos)
                out.push_back({line.substr(15, close - 15), std::stoll(line.substr(at + 5))});
        } else if (line.compare(0, 19, "ORA-06512: at line ") == 0) {
            out.push_back({"", std::stoll(line.substr(19))});
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

[[noreturn]] void badDepth(Engine& e) { e.raise(64610, "bad depth indicator"); }

size_t depthArgument(Engine& e, const NamePart& p, size_t count)
{
    int64_t k = Args(e, p, {"DYNAMIC_DEPTH"}).integer(0, 0);
    if (k < 1 || static_cast<size_t>(k) > count) badDepth(e);
    return static_cast<size_t>(k - 1);
}

PlValue nameList(const std::vector<std::string>& names)
{
    auto c = std::make_shared<Collection>();
    c->dense = true;
    int64_t k = 0;
    for (const std::string& n : names) c->items()[++k] = PlValue::text(n);
    return PlValue::collection(c);
}

bool callStack(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    std::vector<const Frame*> frames = callFrames(e);
    if (proc == "DYNAMIC_DEPTH") {
        r = PlValue::integer(static_cast<int64_t>(frames.size()));
        return true;
    }
    if (proc != "LEXICAL_DEPTH" && proc != "UNIT_LINE" && proc != "OWNER" && proc != "SUBPROGRAM" && proc != "CURRENT_EDITION")
        return false;
    const Frame& f = *frames[depthArgument(e, p, frames.size())];
    if (proc == "LEXICAL_DEPTH") r = PlValue::integer(static_cast<int64_t>(qualifiedName(f).size()) - 1);
    else if (proc == "UNIT_LINE") r = PlValue::integer(unitLine(f));
    else if (proc == "OWNER") r = f.label.empty() ? PlValue() : PlValue::text(f.unit->owner);
    else if (proc == "SUBPROGRAM") r = nameList(qualifiedName(f));
    // CURRENT_EDITION: the sandbox has no editions
    return true;
}

bool errorStackCall(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    static const PlError none;
    const PlError& err = e.currentError_ ? *e.currentError_ : none;
    if (proc == "ERROR_DEPTH" || proc == "ERROR_NUMBER" || proc == "ERROR_MSG") {
        std::vector<StackedError> stack = e.currentError_ ? errorStack(err) : std::vector<StackedError>{};
        if (proc == "ERROR_DEPTH") r = PlValue::integer(static_cast<int64_t>(stack.size()));
        else {
            const StackedError& s = stack[depthArgument(e, p, stack.size())];
            r = proc == "ERROR_NUMBER" ? PlValue::integer(s.number) : PlValue::text(s.message);
        }
        return true;
    }
    if (proc == "BACKTRACE_DEPTH" || proc == "BACKTRACE_UNIT" || proc == "BACKTRACE_LINE") {
        auto trace = backtrace(err);
        if (proc == "BACKTRACE_DEPTH") r = PlValue::integer(static_cast<int64_t>(trace.size()));
        else {
            const auto& t = trace[depthArgument(e, p, trace.size())];
            r = proc == "BACKTRACE_LINE" ? PlValue::integer(t.second) : t.first.empty() ? PlValue() : PlValue::text(t.first);
        }
        return true;
    }
    return false;
}

}  // namespace

bool utlCallStack(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (proc == "CONCATENATE_SUBPROGRAM") {
        PlValue names = Args(e, p, {"QUALIFIED_NAME"}).value(0);
        std::string out;
        if (const Collection* c = names.coll())
            c->forEach([&](const CollectionKey&, const PlValue& v) { out += (out.empty() ? "" : ".") + v.asText(); });
        r = out.empty() ? PlValue() : PlValue::text(out);
        return true;
    }
    return callStack(e, proc, p, r) || errorStackCall(e, proc, p, r);
}

}  // namespace tvx::oracle::sandbox::plsql
