// DBMS_RANDOM: one generator per session, reseeded by SEED / INITIALIZE.
#include <algorithm>
#include <cctype>
#include <random>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {

struct RandomState {
    std::mt19937_64 gen{std::random_device{}()};
};

namespace {

std::mt19937_64& generator(Engine& e)
{
    if (!e.random_) e.random_ = std::make_shared<RandomState>();
    return e.random_->gen;
}

double unit(Engine& e) { return std::uniform_real_distribution<double>(0.0, 1.0)(generator(e)); }

// STRING(opt, len): U upper, L lower, A mixed-case letters, X upper letters and digits, P any
// printable character.
std::string randomString(Engine& e, const std::string& opt, int64_t len)
{
    static const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", lower = "abcdefghijklmnopqrstuvwxyz", digits = "0123456789";
    std::string pool;
    char o = opt.empty() ? 'U' : static_cast<char>(std::toupper(static_cast<unsigned char>(opt[0])));
    if (o == 'L') pool = lower;
    else if (o == 'A') pool = upper + lower;
    else if (o == 'X') pool = upper + digits;
    else if (o == 'P') for (char c = ' '; c <= '~'; ++c) pool += c;
    else pool = upper;
    std::string out;
    len = std::clamp<int64_t>(len, 0, 4000);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    for (int64_t k = 0; k < len; ++k) out += pool[pick(generator(e))];
    return out;
}

}  // namespace

bool dbmsRandom(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (proc == "VALUE") {
        Args a(e, p, {"LOW", "HIGH"});
        if (!a.has(0)) return r = PlValue::number(unit(e)), true;
        double lo = a.value(0).asDouble(), hi = a.value(1).asDouble();
        r = PlValue::number(lo + (hi - lo) * unit(e));
    } else if (proc == "STRING") {
        Args a(e, p, {"OPT", "LEN"});
        r = PlValue::text(randomString(e, a.text(0), a.integer(1, 0)));
    } else if (proc == "NORMAL") {
        r = PlValue::number(std::normal_distribution<double>(0.0, 1.0)(generator(e)));
    } else if (proc == "RANDOM") {
        r = PlValue::integer(std::uniform_int_distribution<int64_t>(-2147483648LL, 2147483647LL)(generator(e)));
    } else if (proc == "SEED" || proc == "INITIALIZE") {
        PlValue v = Args(e, p, {"VAL"}).value(0);
        std::string s = v.asText();
        generator(e).seed(v.isNumeric() ? static_cast<uint64_t>(v.asInteger()) : std::hash<std::string>{}(s));
    } else if (proc != "TERMINATE") {
        return false;
    }
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
