// The words of a console command as typed, quoted words kept whole.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

struct Token {
    std::string text;  // without its quotes
    bool quoted = false;
};

// Blank-separated words of a console command as typed; a word in single or double quotes may
// hold blanks (two quotes in a row stand for one).
std::vector<Token> Tokens(std::string_view text);

// Whether an unquoted token is one of the words, letter case ignored.
bool Is(const Token& t, std::initializer_list<const char*> words);
// Whether an unquoted token spells `full` down to its first `shortest` letters (SQL*Plus's
// abbreviations: FOR, FORM, FORMA, FORMAT).
bool Abbreviates(const Token& t, std::string_view full, size_t shortest);

}  // namespace tvx
