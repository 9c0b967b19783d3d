// Constructs the sandbox does not run: a clear ORA-03001 naming each, never a parse error of
// SQLite's that points elsewhere.
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {

const std::vector<UnsupportedConstruct>& unsupportedConstructs()
{
    static const std::vector<UnsupportedConstruct> rules = {
        {"PIVOT", "XML", "PIVOT XML"},
        {"MODEL", "(", "MODEL"},
        {"MODEL", "DIMENSION", "MODEL"},
        {"MODEL", "PARTITION", "MODEL"},
        {"MODEL", "RETURN", "MODEL"},
        {"MODEL", "MAIN", "MODEL"},
        {"MODEL", "REFERENCE", "MODEL"},
        {"MODEL", "IGNORE", "MODEL"},
        {"MODEL", "KEEP", "MODEL"},
        {"MODEL", "UNIQUE", "MODEL"},
        {"MATCH_RECOGNIZE", "(", "MATCH_RECOGNIZE"},
        {"SAMPLE", "(", "SAMPLE"},
        {"SAMPLE", "BLOCK", "SAMPLE"},
        {"CROSS", "APPLY", "CROSS APPLY"},
        {"OUTER", "APPLY", "OUTER APPLY"},
        {"AS", "OF", "flashback query (AS OF)"},
        // SQL/XML: the sandbox has no XMLType
        {"XMLELEMENT", "(", "XMLELEMENT"},
        {"XMLFOREST", "(", "XMLFOREST"},
        {"XMLAGG", "(", "XMLAGG"},
        {"XMLCONCAT", "(", "XMLCONCAT"},
        {"XMLSERIALIZE", "(", "XMLSERIALIZE"},
        {"XMLQUERY", "(", "XMLQUERY"},
        {"XMLTABLE", "(", "XMLTABLE"},
        {"XMLEXISTS", "(", "XMLEXISTS"},
        {"XMLPARSE", "(", "XMLPARSE"},
        {"XMLCAST", "(", "XMLCAST"},
        {"XMLTYPE", "(", "XMLTYPE"},
        {"EXTRACTVALUE", "(", "EXTRACTVALUE"},
    };
    return rules;
}

void checkUnsupported(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (r.toks[i].kind != TokenKind::Word || (i > 0 && r.isSym(i - 1, "."))) continue;
        for (const UnsupportedConstruct& u : unsupportedConstructs()) {
            if (r.toks[i].key != u.first) continue;
            bool follows = std::string(u.second) == "'" ? i + 1 < r.toks.size() && r.toks[i + 1].kind == TokenKind::String
                                                        : r.isSym(i + 1, u.second) || r.isWord(i + 1, u.second);
            if (follows) failAt(r, i, 3001, std::string("unimplemented feature: ") + u.construct + " is not supported by the sandbox database");
        }
    }
}

}  // namespace tvx::oracle::sandbox
