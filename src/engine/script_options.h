// Everything SET and SHOW deal with, as one value a host reads and gives back.
#pragma once

#include <string>

namespace tvx {

// The options the engine keeps as plain fields (TVxOracleScript derives from this).
struct ScriptSettings {
    bool Spool = false;
    std::string SpoolFile;
    bool Timing = true;
    bool FeedBack = true;
    bool Wrap = false;
    bool Echo = true;
    bool Heading = true;
    bool ServerOutput = false;
    int ServerOutputSize = 1000;
    bool TimePrompt = false;
    int CharWidth = 1000;  // widest printed column
    int MaxRowCount = 0;   // rows printed per query; -1 prints none and says nothing of it
    // Rows a query's result snapshot holds for a grid (0: none are made). Independent of
    // MaxRowCount: a grid may hold more rows than the text view prints.
    int GridRowLimit = 0;

    bool operator==(const ScriptSettings&) const = default;
};

// The settings plus those the engine applies through calls (opening the autotrace session).
struct ScriptOptions : ScriptSettings {
    unsigned AutoTrace = 0;            // TAutoTrace bits
    bool Debug = false;
    std::string Invitation = "SQL>";   // the prompt

    bool operator==(const ScriptOptions&) const = default;
};

}  // namespace tvx
