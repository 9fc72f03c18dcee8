// String literals: implicit concatenation, decoding, f-strings and t-strings.
#include "python_parser/helpers/legacy_fstrings.hpp"
#include "python_parser/helpers/literals.hpp"
#include "python_parser/helpers/parser.hpp"

namespace vorlen::python_parser::detail {

namespace {

namespace tf = token_flags;

// The token kinds that open one piece of a string literal. strings() keeps reading while the
// current token is one of these, so adjacent plain, f- and t-string pieces join into one
// expression.
bool is_string_token(TokenKind k) {
  return k == TokenKind::String || k == TokenKind::FStringStart || k == TokenKind::TStringStart;
}

// The body of a plain string token, between its quotes.
std::string_view string_body(std::string_view source, const Token& t) {
  // Skips the t.extra characters before the quote, then the opening quote run. Example: `"""ab"""`
  // at offset 0 with extra 0 gives begin 3 and length 8 - 3 - 3 = 2, which is "ab".
  const std::uint32_t quote = (t.flags & tf::kTriple) ? 3 : 1;
  const std::uint32_t begin = t.start + t.extra + quote;
  return source.substr(begin, t.end - quote - begin);
}

}  // namespace

// Decodes one plain piece into `out`, following the token's bytes and raw flags. The `false`
// leaves '{' and '}' as ordinary characters. On failure it records a syntax error at the exact
// offending characters.
bool Parser::decode_part(const Token& t, std::string& out) {
  const std::string_view body = string_body(source_, t);
  const bool bytes = t.flags & tf::kBytes;
  EscapeError error;
  if (!decode_literal(body, bytes ? TextKind::Bytes : TextKind::Str, t.flags & tf::kRaw, false, out, error)) {
    // error.offset counts from the start of the body, so the body's position in the source is
    // added. Example: a body at source offset 10 with an error at 3 reports offset 13.
    const auto at = static_cast<std::uint32_t>(body.data() - source_.data()) + error.offset;
    fail(at, at + error.length, error.message);
    return false;
  }
  return true;
}

// Builds a Constant for one literal run inside an f- or t-string. When nothing needs decoding, the
// text stays a view into the source and nothing is copied.
Expr* Parser::literal_element(const Token& t) {
  Constant* c = make_expr<Constant>(Range{t.start, t.end});
  c->value_kind = ConstantKind::Str;
  const std::string_view raw_text = text(t);
  const bool raw = t.flags & tf::kRawMiddle;
  // Outside a format spec, brace characters go through decode_literal with brace handling on. So
  // any '{' or '}' below forces the decoding path even when there are no escapes.
  const bool braces = !(t.flags & tf::kFormatSpec);
  bool plain = !needs_decoding(raw_text, raw);
  if (plain && braces) {
    for (char ch : raw_text) {
      if (ch == '{' || ch == '}') {
        plain = false;
        break;
      }
    }
  }
  if (plain) {
    c->text = raw_text;
    return c;
  }
  std::string decoded;
  EscapeError error;
  if (!decode_literal(raw_text, TextKind::Str, raw, braces, decoded, error)) {
    // raw_text starts at t.start, so the error offset is relative to the token start.
    return fail(t.start + error.offset, t.start + error.offset + error.length, error.message);
  }
  // `decoded` is local, so the text is copied into the arena to outlive this call.
  c->text = arena_.copy(decoded);
  return c;
}

// Sets `from` to the scratch mark and pushes literal runs and nested fields until the next token
// is neither. The caller takes the list from `from`. It returns false only when a piece failed.
bool Parser::format_spec_elements(bool tstring, std::size_t& from) {
  from = mark();
  const TokenKind middle = tstring ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
  for (;;) {
    if (at(middle)) {
      Expr* e = literal_element(tok());
      if (!e) return false;
      advance();
      push(e);
    } else if (at(TokenKind::LBrace)) {
      Expr* e = replacement_field(tstring);
      if (!e) return false;
      push(e);
    } else {
      return true;
    }
  }
}

// Entered at the '{' token. Nest bounds the recursion, because a format spec can itself contain
// replacement fields.
Expr* Parser::replacement_field(bool tstring) {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  // A field whose first token is '}', '=', '!' or ':' has no expression, and that token is named
  // in the message.
  switch (kind()) {
    case TokenKind::RBrace:
    case TokenKind::Equal:
    case TokenKind::Exclamation:
    case TokenKind::Colon:
      return fail_here(std::string("f-string: valid expression required before '") + token_kind_name(kind()) + "'");
    default:
      break;
  }
  Expr* value = yield_or_star_expressions();
  if (!value) return nullptr;
  // Before 3.12 the field was read as a parenthesised expression: 3.9 to 3.11 refused a
  // bare starred one there.
  if (value->is<Starred>() && value->parens == 0 && version_.at_least(9) && !version_.at_least(12)) {
    return fail(value->range.start, value->range.end, "f-string: cannot use starred expression here");
  }
  // A t-string field becomes an Interpolation handled through the FormattedValue type. Its range
  // starts as the '{' token and is widened once the '}' is reached.
  FormattedValue* f = tstring ? static_cast<FormattedValue*>(make_expr<Interpolation>(Range{open.start, open.end}))
                              : make_expr<FormattedValue>(Range{open.start, open.end});
  f->value = value;
  // The expression's source text runs from just after '{' up to the first token after the
  // expression.
  f->expression_text = Range{open.end, tok().start};
  if (at(TokenKind::Equal)) {
    // require only records an unsupported-version problem for targets below 3.8; the field is
    // still parsed.
    require(8, tok().start, tok().end, "f-string '=' specifiers");
    f->debug = true;
    advance();
    // This span includes the '=' and any spaces up to the next token. For `{x= }` it covers "x= ".
    f->debug_text = Range{open.end, tok().start};
  }
  if (at(TokenKind::Exclamation)) {
    const Token bang = tok();
    advance();
    // The conversion name must touch the '!'. `{x! r}` fails because the name's start differs from
    // the end of '!'.
    if (!at(TokenKind::Name) || tok().start != bang.end) {
      return fail(bang.start, bang.end, "f-string: conversion type must come right after the exclamation mark");
    }
    const std::string_view conversion = text(tok());
    if (conversion != "s" && conversion != "r" && conversion != "a") {
      return fail_here("f-string: invalid conversion character: expected 's', 'r', or 'a'");
    }
    f->conversion = conversion[0];
    advance();
  }
  if (at(TokenKind::Colon)) {
    const Token colon = tok();
    advance();
    std::size_t from;
    if (!format_spec_elements(tstring, from)) return nullptr;
    FormatSpec* spec = arena_.make<FormatSpec>();
    // The format spec ends with its last piece (a line break may end it before the `}`).
    spec->range = Range{colon.end, prev().end};
    spec->elements = take<Expr>(from);
    f->format_spec = spec;
  }
  if (!at(TokenKind::RBrace)) {
    // An Error token was already reported by the tokenizer. fail_here then only marks the parse as
    // failed.
    if (at(TokenKind::Error)) return fail_here("");
    return fail_here("f-string: expecting '}'");
  }
  // A debug field with neither conversion nor spec defaults to 'r'. `{x=}` gets 'r', while
  // `{x=:>5}` keeps 0.
  if (f->debug && f->conversion == 0 && f->format_spec == nullptr) f->conversion = 'r';
  f->range.end = tok().end;
  // make_expr set `outer` to the '{' token, so it is reset to the full field.
  f->outer = f->range;
  advance();
  return f;
}

// `ok` starts false and becomes true only after the closing token is consumed. Every failure path
// leaves it false.
StringPart* Parser::fstring_part(bool& ok) {
  ok = false;
  const Token start = tok();
  const bool tstring = start.kind == TokenKind::TStringStart;
  // T-strings need 3.14. Older targets get an unsupported problem, but parsing continues.
  if (tstring) require(14, start.start, start.end, "template strings");
  const TokenKind middle = tstring ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
  const TokenKind end_kind = tstring ? TokenKind::TStringEnd : TokenKind::FStringEnd;
  advance();
  // The mark is taken after the start token, so only this piece's elements are pushed and taken
  // below.
  const std::size_t from = mark();
  for (;;) {
    if (at(middle)) {
      Expr* e = literal_element(tok());
      if (!e) return nullptr;
      advance();
      push(e);
    } else if (at(TokenKind::LBrace)) {
      Expr* e = replacement_field(tstring);
      if (!e) return nullptr;
      push(e);
    } else if (at(end_kind)) {
      break;
    } else {
      if (at(TokenKind::Error)) return fail_here("");
      return fail_here("f-string: expecting '}'");
    }
  }
  const Token end = tok();
  advance();
  StringPart* part = arena_.make<StringPart>();
  part->kind = tstring ? StringPartKind::TString : StringPartKind::FString;
  part->raw = start.flags & tf::kRaw;
  part->range = Range{start.start, end.end};
  part->elements = take<Expr>(from);
  // For targets before 3.12, f-strings are rescanned from the source under the older rules. The
  // first problem found is recorded as needing 3.12, with a one-character range at its offset.
  if (!version_.at_least(12) && !tstring) {
    const auto problem = check_legacy_fstring(source_, start.start, end.end, start.extra, start.flags & tf::kTriple,
                                              start.flags & tf::kRaw, version_.minor);
    if (problem) require(12, problem->offset, problem->offset + 1, problem->what);
  }
  ok = true;
  return part;
}

Expr* Parser::strings() {
  const Token first = tok();
  // The common case: one plain string.
  if (first.kind == TokenKind::String && !is_string_token(peek().kind)) {
    advance();
    Constant* c = make_expr<Constant>(Range{first.start, first.end});
    const bool bytes = first.flags & tf::kBytes;
    c->value_kind = bytes ? ConstantKind::Bytes : ConstantKind::Str;
    c->unicode_prefix = source_[first.start] == 'u';
    const std::string_view body = string_body(source_, first);
    // The body is used as-is when the tokenizer saw no escapes, or when needs_decoding finds
    // nothing to change.
    bool plain = !(first.flags & tf::kEscapes) || !needs_decoding(body, first.flags & tf::kRaw);
    // In a bytes literal, any byte at or above 0x80 forces decode_part, so such bodies are never
    // taken verbatim.
    if (plain && bytes) {
      for (char ch : body) {
        if (static_cast<unsigned char>(ch) >= 0x80) plain = false;
      }
    }
    if (plain) {
      c->text = body;
      return c;
    }
    // text_scratch_ is reused between calls, so its contents are copied into the arena.
    text_scratch_.clear();
    if (!decode_part(first, text_scratch_)) return nullptr;
    c->text = arena_.copy(text_scratch_);
    return c;
  }
  const std::size_t from = mark();
  // any_text covers both str pieces and f-strings, and any_bytes covers bytes pieces. Together
  // with the t-string and plain flags, they drive the mixing checks below.
  bool any_fstring = false, any_tstring = false, any_plain = false, any_bytes = false, any_text = false;
  while (is_string_token(kind())) {
    const Token t = tok();
    if (t.kind == TokenKind::String) {
      StringPart* part = arena_.make<StringPart>();
      part->kind = StringPartKind::Plain;
      part->bytes = t.flags & tf::kBytes;
      part->raw = t.flags & tf::kRaw;
      part->unicode_prefix = t.flags & tf::kUnicode;
      part->range = Range{t.start, t.end};
      // Every plain piece is decoded here, even one without escapes. Its value feeds the
      // concatenation at the end.
      std::string decoded;
      if (!decode_part(t, decoded)) return nullptr;
      part->value = arena_.copy(decoded);
      any_plain = true;
      if (part->bytes) {
        any_bytes = true;
      } else {
        any_text = true;
      }
      advance();
      push(part);
    } else {
      bool ok;
      StringPart* part = fstring_part(ok);
      if (!ok) return nullptr;
      if (part->kind == StringPartKind::TString) {
        any_tstring = true;
      } else {
        any_fstring = true;
        any_text = true;
      }
      push(part);
    }
  }
  const Range range{first.start, prev().end};
  // Example: `b"a" "b"` and `b"a" f"b"` both set any_bytes and any_text, so both are rejected.
  if (any_bytes && any_text) return fail(range.start, range.end, "cannot mix bytes and nonbytes literals");
  // A t-string joins only other t-strings. `t"a" "b"` and `t"a" f"b"` fail.
  if (any_tstring && (any_plain || any_fstring)) {
    return fail(range.start, range.end, "cannot mix t-string literals with string or bytes literals");
  }
  List<StringPart*> parts = take<StringPart>(from);
  // One f-string piece makes the whole literal a JoinedStr, and the plain pieces stay in it as
  // StringParts.
  if (any_fstring) {
    JoinedStr* j = make_expr<JoinedStr>(range);
    j->parts = parts;
    return j;
  }
  if (any_tstring) {
    TemplateStr* t = make_expr<TemplateStr>(range);
    t->parts = parts;
    return t;
  }
  Constant* c = make_expr<Constant>(range);
  c->value_kind = any_bytes ? ConstantKind::Bytes : ConstantKind::Str;
  // The u-prefix flag is taken from the first piece only.
  c->unicode_prefix = source_[parts[0]->range.start] == 'u';
  text_scratch_.clear();
  // The pieces' decoded values are joined in order. For `"a" "b"` the text is "ab".
  for (const StringPart* p : parts) text_scratch_.append(p->value);
  c->text = arena_.copy(text_scratch_);
  return c;
}

}  // namespace vorlen::python_parser::detail
