// Names of token kinds, for messages and dumps.
#include "python_parser/tokens.hpp"

namespace vorlen::python_parser {

// Gives the display string of a token kind. Kinds with a fixed spelling map to that spelling, such
// as "->" or "nonlocal". Kinds whose text varies map to an upper-case category name, such as
// "NAME" or "FSTRING_MIDDLE". Every TokenKind enumerator has its own case, so the final "?" is
// reached only by an integer cast to TokenKind that names no enumerator. The results are string
// literals with static storage, so callers may keep the pointers.
const char* token_kind_name(TokenKind kind) {
  switch (kind) {
    // Category names are spelled as in Python's token module, so they can be compared with its
    // output by name.
    case TokenKind::EndMarker: return "ENDMARKER";
    case TokenKind::Name: return "NAME";
    case TokenKind::Number: return "NUMBER";
    case TokenKind::String: return "STRING";
    case TokenKind::Newline: return "NEWLINE";
    case TokenKind::Indent: return "INDENT";
    case TokenKind::Dedent: return "DEDENT";
    // F-strings and t-strings are split into start, middle and end tokens, and each piece has its
    // own name.
    case TokenKind::FStringStart: return "FSTRING_START";
    case TokenKind::FStringMiddle: return "FSTRING_MIDDLE";
    case TokenKind::FStringEnd: return "FSTRING_END";
    case TokenKind::TStringStart: return "TSTRING_START";
    case TokenKind::TStringMiddle: return "TSTRING_MIDDLE";
    case TokenKind::TStringEnd: return "TSTRING_END";
    case TokenKind::Comment: return "COMMENT";
    // The kind that marks where the tokenizer stopped uses the token module's spelling,
    // "ERRORTOKEN".
    case TokenKind::Error: return "ERRORTOKEN";
    // From here on, the name is the token's exact source text, so a message can quote it as the
    // user wrote it.
    case TokenKind::LPar: return "(";
    case TokenKind::RPar: return ")";
    case TokenKind::LSqb: return "[";
    case TokenKind::RSqb: return "]";
    case TokenKind::LBrace: return "{";
    case TokenKind::RBrace: return "}";
    case TokenKind::Colon: return ":";
    case TokenKind::Comma: return ",";
    case TokenKind::Semi: return ";";
    case TokenKind::Dot: return ".";
    case TokenKind::Ellipsis: return "...";
    case TokenKind::At: return "@";
    case TokenKind::RArrow: return "->";
    case TokenKind::ColonEqual: return ":=";
    case TokenKind::Equal: return "=";
    case TokenKind::Exclamation: return "!";
    case TokenKind::Plus: return "+";
    case TokenKind::Minus: return "-";
    case TokenKind::Star: return "*";
    case TokenKind::Slash: return "/";
    case TokenKind::DoubleSlash: return "//";
    case TokenKind::Percent: return "%";
    case TokenKind::DoubleStar: return "**";
    case TokenKind::VBar: return "|";
    case TokenKind::Amper: return "&";
    case TokenKind::Circumflex: return "^";
    case TokenKind::Tilde: return "~";
    case TokenKind::LeftShift: return "<<";
    case TokenKind::RightShift: return ">>";
    case TokenKind::Less: return "<";
    case TokenKind::Greater: return ">";
    case TokenKind::EqEqual: return "==";
    case TokenKind::NotEqual: return "!=";
    case TokenKind::LessEqual: return "<=";
    case TokenKind::GreaterEqual: return ">=";
    // LessGreater keeps its own spelling rather than sharing "!=" with NotEqual, so a message
    // shows what the source actually held.
    case TokenKind::LessGreater: return "<>";
    case TokenKind::PlusEqual: return "+=";
    case TokenKind::MinusEqual: return "-=";
    case TokenKind::StarEqual: return "*=";
    case TokenKind::SlashEqual: return "/=";
    case TokenKind::DoubleSlashEqual: return "//=";
    case TokenKind::PercentEqual: return "%=";
    case TokenKind::DoubleStarEqual: return "**=";
    case TokenKind::AtEqual: return "@=";
    case TokenKind::VBarEqual: return "|=";
    case TokenKind::AmperEqual: return "&=";
    case TokenKind::CircumflexEqual: return "^=";
    case TokenKind::LeftShiftEqual: return "<<=";
    case TokenKind::RightShiftEqual: return ">>=";
    // Keywords print exactly as written, case included, so False, None and True keep their capital
    // letters.
    case TokenKind::KwFalse: return "False";
    case TokenKind::KwNone: return "None";
    case TokenKind::KwTrue: return "True";
    case TokenKind::KwAnd: return "and";
    case TokenKind::KwAs: return "as";
    case TokenKind::KwAssert: return "assert";
    case TokenKind::KwAsync: return "async";
    case TokenKind::KwAwait: return "await";
    case TokenKind::KwBreak: return "break";
    case TokenKind::KwClass: return "class";
    case TokenKind::KwContinue: return "continue";
    case TokenKind::KwDef: return "def";
    case TokenKind::KwDel: return "del";
    case TokenKind::KwElif: return "elif";
    case TokenKind::KwElse: return "else";
    case TokenKind::KwExcept: return "except";
    case TokenKind::KwFinally: return "finally";
    case TokenKind::KwFor: return "for";
    case TokenKind::KwFrom: return "from";
    case TokenKind::KwGlobal: return "global";
    case TokenKind::KwIf: return "if";
    case TokenKind::KwImport: return "import";
    case TokenKind::KwIn: return "in";
    case TokenKind::KwIs: return "is";
    case TokenKind::KwLambda: return "lambda";
    case TokenKind::KwNonlocal: return "nonlocal";
    case TokenKind::KwNot: return "not";
    case TokenKind::KwOr: return "or";
    case TokenKind::KwPass: return "pass";
    case TokenKind::KwRaise: return "raise";
    case TokenKind::KwReturn: return "return";
    case TokenKind::KwTry: return "try";
    case TokenKind::KwWhile: return "while";
    case TokenKind::KwWith: return "with";
    case TokenKind::KwYield: return "yield";
  }
  // The switch has no default case, so compilers that warn about unhandled enumerators will flag a
  // kind added without a name here.
  return "?";
}

}  // namespace vorlen::python_parser
