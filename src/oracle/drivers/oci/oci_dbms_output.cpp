// DBMS_OUTPUT lines, read with GET_LINES into an array bind: one round trip per batch of lines.
#include "oracle/drivers/oci/oci_bind_define.h"
#include "oracle/drivers/oci/oci_connection.h"
#include "oracle/drivers/oci/oci_statement.h"
#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {

void OciConnection::fetchDbmsOutputBatch()
{
    SessionCore& core = *core_;
    PreparedStatement statement(core, kGetDbmsOutputSql);
    const size_t n = kDbmsOutputBatch;
    dbmsOutputBuffer_.resize(n * kDbmsOutputLineBytes);
    std::vector<sb2> ind(n, kIndNull);
    LengthArray alen;
    alen.assign(n, 0, core.library->wideLengths());
    std::vector<ub2> rcode(n, 0);
    ub4 elements = 0;
    sb4 lineCount = static_cast<sb4>(n);
    core.check(bindByName(core, statement.handle(), ":LINES", dbmsOutputBuffer_.data(), kDbmsOutputLineBytes,
                          kSqltChr, ind.data(), &alen, rcode.data(), static_cast<ub4>(n), &elements));
    core.check(bindByName(core, statement.handle(), ":NUMLINES", &lineCount, sizeof lineCount, kSqltInt, nullptr,
                          nullptr, nullptr));
    {
        BusyScope busy(core);
        core.check(core.api.stmtExecute(core.svc, statement.handle(), core.err, 1, 0, nullptr, nullptr, kDefault));
    }
    size_t got = lineCount < 0 ? 0 : std::min<size_t>(static_cast<size_t>(lineCount), n);
    for (size_t i = 0; i < got; ++i) {
        std::string_view text;
        if (ind[i] != kIndNull)
            text = std::string_view(dbmsOutputBuffer_.data() + i * kDbmsOutputLineBytes,
                                    std::min<size_t>(alen[i], kDbmsOutputLineBytes));
        dbmsOutput_.push_back(isValidUtf8(text) ? std::string(text) : repairedUtf8(text));
    }
    dbmsOutputDrained_ = got < n;
}

}  // namespace tvx::oracle::oci
