// Everything SET and SHOW deal with, as one value a host reads and gives back.
#pragma once

#include <string>

namespace tvx {

// SQL*Plus's options, with SQL*Plus's defaults where they do not change what this program
// printed before them (trailing blanks, no old/new listing). They hold for the whole run: a
// script started by another shares them.
struct SqlplusSettings {
    int PageSize = 14;           // 0: rows without headings
    // Headings come again every PAGESIZE lines only once a script has set it: until then a
    // listing has one heading, as this program always printed it.
    bool PageSizeSet = false;
    // LINESIZE and NUMWIDTH are 0 until a script sets them: rows then keep this program's own
    // layout (as wide as their columns, numbers as wide as measured) rather than SQL*Plus's.
    int LineSize = 0;            // a row wider than this goes on on further lines
    int FeedbackRows = 1;        // FEEDBACK n: a query's row message from n rows on
    bool Verify = false;         // old and new lines of a statement that substitution changed
    bool DefineOn = true;        // DEFINE OFF: no substitution at all
    char DefineChar = '&';       // DEFINE c: the character that starts a reference
    bool TermOut = true;         // OFF: output of script files goes to the spool only
    bool TrimOut = false;        // no trailing blanks on printed rows
    bool TrimSpool = false;      // no trailing blanks on spooled rows
    std::string ColSep = " ";    // between printed columns
    std::string NullText;        // how NULL prints
    int NumWidth = 0;            // width of a NUMBER column without a model
    std::string NumFormat;       // the default number model
    int LongWidth = 80;          // LONG n: characters of a LONG or CLOB value printed
    bool SqlBlankLines = true;
    bool Tab = false;            // ON: runs of blanks in rows written as tabs (stops every 8)
    int ArraySize = 15;
    int NewPage = 1;             // empty lines before a listing's headings; 0 a form feed, -1 NONE
    std::string ServerOutputFormat = "WORD_WRAPPED";
    bool MarkupCsv = false;      // rows as CSV
    char CsvDelimiter = ',';
    bool CsvQuote = true;

    bool operator==(const SqlplusSettings&) const = default;
};

// The options the engine keeps as plain fields (TVxOracleScript derives from this).
struct ScriptSettings : SqlplusSettings {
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
