// Parser state, problems, identifiers and the two start rules.
#include <cstdio>

#include "python_parser/helpers/parser.hpp"
#include "python_parser/helpers/unicode.hpp"

namespace vorlen::python_parser::detail {

// Clamps the requested version into 3.7 to 3.14. For example, (2, 7) gives 7, (3, 20) gives 14 and
// (3, 10) gives 10.
Version normalise_version(std::uint8_t major, std::uint8_t minor) {
  if (major < 3) return Version{7};
  if (major > 3) return Version{14};
  if (minor < 7) return Version{7};
  if (minor > 14) return Version{14};
  return Version{minor};
}

// The arena, source and token array are taken from `result`. tokens_ points into result.tokens, so
// that vector must not change while parsing. peek() and advance() stop at the last token, so the
// list must not be empty.
Parser::Parser(ParseResult& result, const ParseOptions& options)
    : result_(result),
      arena_(*result.arena),
      source_(result.source),
      tokens_(result.tokens.data()),
      count_(static_cast<std::uint32_t>(result.tokens.size())),
      version_(normalise_version(options.major, options.minor)),
      max_depth_(options.max_nesting) {
  scratch_.reserve(256);
}

// Records the position, the sizes of every scratch stack and problem list, the depth and the
// failed flag. Sizes are enough because restore only truncates back to them.
Parser::State Parser::save() const {
  return State{pos_,
               scratch_.size(),
               keywords_.size(),
               binops_.size(),
               ops_scratch_.size(),
               idents_scratch_.size(),
               result_.syntax_errors.size(),
               result_.unsupported.size(),
               depth_,
               failed_};
}

// Drops everything a speculative parse pushed, including any syntax error it recorded, and clears
// failed_ again if it was clear at save().
void Parser::restore(const State& state) {
  pos_ = state.pos;
  scratch_.resize(state.scratch);
  keywords_.resize(state.keywords);
  binops_.resize(state.binops);
  ops_scratch_.resize(state.ops);
  idents_scratch_.resize(state.idents);
  result_.syntax_errors.resize(state.syntax);
  result_.unsupported.resize(state.unsupported);
  depth_ = state.depth;
  failed_ = state.failed;
}

// The depth is raised before the check, so the destructor's decrement always balances it, even
// when the check fails. With a limit of 2, the third live Nest fails.
Parser::Nest::Nest(Parser& p, std::uint32_t at) : p_(p) {
  ++p_.depth_;
  ok_ = p_.depth_ <= p_.max_depth_;
  if (!ok_) p_.fail(at, at + 1, std::string(kTooDeeplyNested));
}

// A soft keyword is a Name token whose text matches `word` exactly in length and bytes.
bool Parser::is_soft(const Token& t, std::string_view word) const {
  return t.kind == TokenKind::Name && t.end - t.start == word.size() &&
         source_.compare(t.start, word.size(), word) == 0;
}

bool Parser::at_soft(std::string_view word) const { return is_soft(tok(), word); }

// Only the first syntax error is kept. Later calls change nothing but still return nullptr, so
// callers can write `return fail(...)`.
std::nullptr_t Parser::fail(std::uint32_t start, std::uint32_t end, std::string message) {
  if (!failed_) {
    failed_ = true;
    result_.syntax_errors.push_back(Problem{start, end, std::move(message)});
  }
  return nullptr;
}

std::nullptr_t Parser::fail_here(std::string message) {
  const Token& t = tok();
  // The tokenizer already reported why it stopped.
  if (t.kind == TokenKind::Error) {
    // The parse is marked failed without a second message.
    failed_ = true;
    return nullptr;
  }
  return fail(t.start, t.end, std::move(message));
}

std::nullptr_t Parser::fail_expected(const char* what) { return fail_here(std::string("expected ") + what); }

std::nullptr_t Parser::fail_syntax() {
  const Token& t = tok();
  switch (t.kind) {
    case TokenKind::Indent: return fail_here("unexpected indent");
    case TokenKind::Dedent: return fail_here("unindent does not match any outer indentation level");
    case TokenKind::EndMarker: return fail_here("unexpected end of file");
    default: return fail_here("invalid syntax");
  }
}

bool Parser::expect(TokenKind k, const char* what) {
  if (eat(k)) return true;
  // If a failure is already recorded, no extra "expected" message is added.
  if (failed_) return false;
  if (at(TokenKind::Error)) {
    failed_ = true;
    return false;
  }
  fail_expected(what);
  return false;
}

// Does nothing when the target is new enough. The message goes into a 160-byte buffer, so longer
// texts are cut short. Example: "template strings require Python 3.14 or newer (target is 3.12)".
void Parser::require(int minor, std::uint32_t start, std::uint32_t end, const char* what) {
  if (version_.at_least(minor)) return;
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s require Python 3.%d or newer (target is 3.%d)", what, minor,
                version_.minor);
  result_.unsupported.push_back(Problem{start, end, buffer});
}

Identifier Parser::identifier(const Token& t) {
  Identifier id;
  id.range = Range{t.start, t.end};
  const std::string_view raw = text(t);
  // Non-ASCII names are NFKC-normalised and copied into the arena. ASCII names stay views into the
  // source.
  if (t.flags & token_flags::kNonAscii) {
    id.name = arena_.copy(unicode::nfkc(raw));
  } else {
    id.name = raw;
  }
  return id;
}

bool Parser::bindable(std::string_view name, Range range) {
  // Only targets below 3.9 reject the exact name `__debug__`.
  if (version_.at_least(9) || name != "__debug__") return true;
  fail(range.start, range.end, "cannot assign to __debug__");
  return false;
}

Name* Parser::name_node(const Token& t, ExprContext ctx) {
  Name* n = make_expr<Name>(Range{t.start, t.end});
  n->id = identifier(t).name;
  n->ctx = ctx;
  return n;
}

// Statements are pushed onto scratch from the mark and taken as the module body.
Module* Parser::parse_file() {
  const std::size_t from = mark();
  if (!statements_until(TokenKind::EndMarker)) return nullptr;
  Module* m = arena_.make<Module>();
  m->body = take<Stmt>(from);
  return m;
}

Expr* Parser::parse_eval() {
  Expr* e = expressions();
  if (!e) return nullptr;
  // Trailing newlines are skipped. Anything else left before the end marker is a syntax error.
  while (eat(TokenKind::Newline)) {
  }
  if (!at(TokenKind::EndMarker)) return fail_syntax();
  return e;
}

}  // namespace vorlen::python_parser::detail
