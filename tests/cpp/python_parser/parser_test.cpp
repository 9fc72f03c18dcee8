// Parser: tree shape, CPython ranges, contexts, literal values, definition offsets and nesting.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

#include "python_parser/parse.hpp"
#include "tests/cpp/python_parser/tree_dump.hpp"

namespace vorlen::python_parser {
namespace {

// minor selects the 3.x grammar to parse with, 13 by default; the other options keep their
// defaults.
ParseResult parse_module(std::string_view source, int minor = 13) {
  ParseOptions o;
  o.minor = static_cast<std::uint8_t>(minor);
  return parse(source, o);
}

// Returns the tree dump, or "error: " with the first syntax error's message ("?" if none was
// given), so tests can search the text in both cases.
std::string dump(std::string_view source) {
  ParseResult r = parse_module(source);
  if (!r.module) return "error: " + (r.syntax_errors.empty() ? std::string("?") : r.syntax_errors[0].message);
  return testing::dump_tree(*r.module, r.source);
}

const Stmt* first_statement(const ParseResult& r) {
  EXPECT_NE(r.module, nullptr);
  // Takes body[0] without a size check, so callers pass sources that parse to at least one
  // statement.
  return r.module->body[0];
}

const Expr* first_value(const ParseResult& r) { return first_statement(r)->as<ExprStmt>()->value; }

// Ranges are byte offsets into r.source with an exclusive end; for "x = ((1, 2))", Range{5, 11}
// gives "(1, 2)".
std::string_view text_of(const ParseResult& r, Range range) {
  return r.source.substr(range.start, range.end - range.start);
}

TEST(Parser, EmptySourceIsAnEmptyModule) {
  ParseResult r = parse_module("");
  ASSERT_NE(r.module, nullptr);
  EXPECT_TRUE(r.module->body.empty());
  EXPECT_TRUE(r.accepted());
}

TEST(Parser, IfKeepsItsClausesFlat) {
  // The three clauses are elif b, elif c and else. Each clause range runs from its keyword to the
  // end of its body without the line break, and the statement ends one byte before the final
  // newline.
  ParseResult r = parse_module("if a:\n    x\nelif b:\n    y\nelif c:\n    z\nelse:\n    w\n");
  const auto* s = first_statement(r)->as<If>();
  ASSERT_EQ(s->clauses.size(), 3u);
  EXPECT_EQ(text_of(r, s->clauses[0]->range), "elif b:\n    y");
  EXPECT_EQ(text_of(r, s->clauses[2]->range), "else:\n    w");
  EXPECT_EQ(s->clauses[2]->test, nullptr);
  EXPECT_EQ(s->range.end, r.source.size() - 1);
  // CPython's nesting rebuilt by the dump: every elif is an If in the orelse of the previous.
  EXPECT_NE(dump("if a:\n    x\nelif b:\n    y\nelse:\n    w\n").find("  orelse[0]: If 3:0-6:5\n"),
            std::string::npos);
}

TEST(Parser, LongFlatChainsAreLoops) {
  // All sizes are far above the nesting limit: 20000 elifs, 100000 additions, 50000 attributes,
  // 20000 calls and 50000 powers. They are all expected to be accepted, so none of these chains
  // may count as nesting.
  std::string elifs = "if x:\n    pass\n";
  for (int i = 0; i < 20000; ++i) elifs += "elif x:\n    pass\n";
  EXPECT_TRUE(parse_module(elifs).accepted());
  std::string sum = "x = a";
  for (int i = 0; i < 100000; ++i) sum += "+a";
  EXPECT_TRUE(parse_module(sum).accepted());
  std::string attrs = "x = a";
  for (int i = 0; i < 50000; ++i) attrs += ".b";
  EXPECT_TRUE(parse_module(attrs).accepted());
  std::string calls = "f";
  for (int i = 0; i < 20000; ++i) calls += "()";
  EXPECT_TRUE(parse_module(calls).accepted());
  std::string powers = "x = a";
  for (int i = 0; i < 50000; ++i) powers += "**a";
  EXPECT_TRUE(parse_module(powers).accepted());
}

std::string nesting_error(const std::string& source) {
  // Empty when the source parsed without a syntax error, otherwise the first error's message.
  ParseResult r = parse_module(source);
  return r.syntax_errors.empty() ? "" : r.syntax_errors[0].message;
}

TEST(Parser, NestingLimit) {
  auto parens = [](int n) { return "x = " + std::string(static_cast<std::size_t>(n), '(') + "1" +
                                   std::string(static_cast<std::size_t>(n), ')') + "\n"; };
  // 200 parentheses are accepted, and the 201st gives the bracket message, which differs from the
  // kTooDeeplyNested used for the constructs below.
  EXPECT_EQ(nesting_error(parens(199)), "");
  EXPECT_EQ(nesting_error(parens(200)), "");
  EXPECT_EQ(nesting_error(parens(201)), "too many nested parentheses");
  std::string nots = "x = ";
  // Each not applies to the rest of the expression, so 5000 of them nest 5000 deep.
  for (int i = 0; i < 5000; ++i) nots += "not ";
  EXPECT_EQ(nesting_error(nots + "y\n"), std::string(kTooDeeplyNested));
  // The construct that passes the limit is where the failure starts.
  std::string minus = "x = " + std::string(300, '-') + "1\n";
  ParseResult r = parse_module(minus);
  ASSERT_EQ(r.syntax_errors.size(), 1u);
  EXPECT_EQ(r.syntax_errors[0].message, std::string(kTooDeeplyNested));
  // "x = " is 4 bytes, so the error starts at the 203rd minus sign (offset 206); the first 202 fit
  // within the limit.
  EXPECT_EQ(r.syntax_errors[0].start, 4u + 202u);
  std::string lambdas = "f = ";
  // Each lambda body is the next lambda and each else branch the next conditional, so 300 of
  // either nest 300 deep.
  for (int i = 0; i < 300; ++i) lambdas += "lambda: ";
  EXPECT_EQ(nesting_error(lambdas + "0\n"), std::string(kTooDeeplyNested));
  std::string conditionals = "x = ";
  for (int i = 0; i < 300; ++i) conditionals += "a if b else ";
  EXPECT_EQ(nesting_error(conditionals + "c\n"), std::string(kTooDeeplyNested));
  // Brackets and blocks add up.
  std::string blocks;
  // Line i is indented i spaces, so the ten if statements nest. 195 brackets alone are fewer than
  // the 200 parentheses accepted above, yet inside these blocks the line passes the limit.
  for (int i = 0; i < 10; ++i) blocks += std::string(static_cast<std::size_t>(i), ' ') + "if x:\n";
  blocks += std::string(10, ' ') + "y = " + std::string(195, '[') + std::string(195, ']') + "\n";
  EXPECT_EQ(nesting_error(blocks), std::string(kTooDeeplyNested));
}

// Runs `f` on a thread with a stack of `bytes`.
void on_small_stack(std::size_t bytes, const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(Parser, DeepestInputsFitASmallStack) {
  // The nesting limit bounds the recursion: the deepest accepted inputs and the rejected ones
  // parse on a 4 MiB stack (worker threads get 16 MiB), sanitizers included.
  std::vector<std::string> inputs;
  // 200 parentheses is the most that NestingLimit accepts.
  inputs.push_back("x = " + std::string(200, '(') + "1" + std::string(200, ')') + "\n");
  std::string nested = "1";
  for (int i = 0; i < 140; ++i) {
    // Each round wraps the text in one more f-string replacement field, 140 deep in all.
    nested.insert(0, "f'{");
    nested += "}'";
  }
  inputs.push_back(nested + "\n");
  std::string mixed = "x = ";
  for (int i = 0; i < 100; ++i) mixed += "-(";
  mixed += '1';
  mixed.append(100, ')');
  mixed += '\n';
  inputs.push_back(mixed);
  std::string lambdas = "f = ";
  // The parentheses are never closed, so this input is rejected; the rejecting path has to fit the
  // stack too.
  for (int i = 0; i < 1000; ++i) lambdas += "lambda a=(";
  inputs.push_back(lambdas + "\n");
  std::string patterns = "match x:\n    case " + std::string(190, '[') + "a" + std::string(190, ']') + ": pass\n";
  inputs.push_back(patterns);
  for (const std::string& input : inputs) {
    bool done = false;
    // 4u << 20 is 4 MiB. done is set only when the parse returns on that thread.
    on_small_stack(4u << 20, [&] {
      (void)parse_module(input);
      done = true;
    });
    EXPECT_TRUE(done);
  }
}

TEST(Parser, ParenthesesAndTupleRanges) {
  ParseResult r = parse_module("x = ((1, 2))\n(a).b\nx[1,]\na, = b\nf((a))\n");
  const auto* assign = r.module->body[0]->as<Assign>();
  // range covers the tuple with one pair of parentheses, while outer also covers the redundant
  // pair: "(1, 2)" against "((1, 2))".
  EXPECT_EQ(text_of(r, assign->value->range), "(1, 2)");
  EXPECT_EQ(text_of(r, assign->value->outer), "((1, 2))");
  const Expr* attr = r.module->body[1]->as<ExprStmt>()->value;
  // An attribute of a parenthesised name starts at the opening parenthesis.
  EXPECT_EQ(text_of(r, attr->range), "(a).b");
  const auto* sub = r.module->body[2]->as<ExprStmt>()->value->as<Subscript>();
  // A slice tuple without brackets of its own spans just "1,", trailing comma included.
  EXPECT_EQ(text_of(r, sub->slice->range), "1,");
  EXPECT_EQ(text_of(r, r.module->body[3]->as<Assign>()->targets[0]->range), "a,");
  const auto* call = r.module->body[4]->as<ExprStmt>()->value->as<Call>();
  EXPECT_EQ(text_of(r, call->args[0]->range), "a");
  // arguments spans the call's parentheses, while the argument's own range drops the inner pair.
  EXPECT_EQ(text_of(r, call->arguments), "((a))");
}

TEST(Parser, GeneratorArgumentTakesTheArgumentList) {
  ParseResult r = parse_module("sum(x for x in y)\nsum((x for x in y))\n");
  // A bare generator argument has no parentheses of its own, so its range takes the call's.
  // bare_generator is what sets it apart from sum((x for x in y)), whose range text is the same.
  const auto* bare = r.module->body[0]->as<ExprStmt>()->value->as<Call>();
  EXPECT_TRUE(bare->bare_generator);
  EXPECT_EQ(text_of(r, bare->args[0]->range), "(x for x in y)");
  const auto* own = r.module->body[1]->as<ExprStmt>()->value->as<Call>();
  EXPECT_FALSE(own->bare_generator);
  EXPECT_EQ(text_of(r, own->args[0]->range), "(x for x in y)");
}

TEST(Parser, DefinitionsRecordTheirKeyword) {
  ParseResult r = parse_module("@(dec)\n@other \\\n\nasync def f(a, *args: int, b: (int) = 1, **kw): pass\n"
                               "@d\nclass C(B, metaclass=M): pass\n");
  const auto* f = r.module->body[0]->as<FunctionDef>();
  EXPECT_EQ(r.module->body[0]->kind, StmtKind::AsyncFunctionDef);
  // keyword_start points at async, and range.start begins there even with decorators, while
  // decorator_start is the offset of the first @.
  EXPECT_EQ(text_of(r, Range{f->keyword_start, f->keyword_start + 5}), "async");
  EXPECT_EQ(f->range.start, f->keyword_start);
  EXPECT_EQ(f->decorator_start, 0u);
  ASSERT_EQ(f->decorator_list.size(), 2u);
  // An argument's name range is the bare name; its range adds the annotation but not the default,
  // as b: (int) shows.
  EXPECT_EQ(text_of(r, f->args->vararg->name.range), "args");
  EXPECT_EQ(text_of(r, f->args->vararg->range), "args: int");
  EXPECT_EQ(text_of(r, f->args->kwonlyargs[0]->range), "b: (int)");
  EXPECT_EQ(text_of(r, f->args->kwarg->name.range), "kw");
  const auto* c = r.module->body[1]->as<ClassDef>();
  // The class range starts at class, after its decorator. The metaclass argument goes to keywords,
  // leaving one base.
  EXPECT_EQ(text_of(r, Range{c->range.start, c->range.start + 5}), "class");
  EXPECT_EQ(c->bases.size(), 1u);
  EXPECT_EQ(c->keywords[0]->arg.name, "metaclass");
}

TEST(Parser, ExpressionContexts) {
  // A name read inside a store target, such as b in b.c, stays Load. The deleted (y.z) has the
  // range 2:8-2:11, which leaves out its parentheses.
  const std::string d = dump("a, *b.c, d[0] = e\ndel x, (y.z)\nfor [p, q] in r: pass\n(n := 1)\n");
  EXPECT_NE(d.find("targets[0]: Tuple 1:0-1:13 ctx=Store"), std::string::npos);
  EXPECT_NE(d.find("Starred 1:3-1:7 ctx=Store"), std::string::npos);
  EXPECT_NE(d.find("value: Name 1:4-1:5 ctx=Load id=b"), std::string::npos);
  EXPECT_NE(d.find("Subscript 1:9-1:13 ctx=Store"), std::string::npos);
  EXPECT_NE(d.find("targets[0]: Name 2:4-2:5 ctx=Del id=x"), std::string::npos);
  EXPECT_NE(d.find("targets[1]: Attribute 2:8-2:11 ctx=Del attr=z"), std::string::npos);
  EXPECT_NE(d.find("target: List 3:4-3:10 ctx=Store"), std::string::npos);
  EXPECT_NE(d.find("target: Name 4:1-4:2 ctx=Store id=n"), std::string::npos);
}

TEST(Parser, LiteralValues) {
  // Three adjacent strings join into one constant whose text is UTF-8. The bytes line joins
  // b'\xff' (one byte) and rb'\n' (backslash and n kept), three bytes in all.
  ParseResult r = parse_module(
      "'a' 'b\\n' \"\\x41\\N{LATIN SMALL LETTER B}\\u00e9\"\n"
      "b'\\xff' rb'\\n'\n18446744073709551615\n18446744073709551616\n0x_FF\n1_0.5e1\n2j\n'\\ud800'\n");
  const auto* s = r.module->body[0]->as<ExprStmt>()->value->as<Constant>();
  EXPECT_EQ(s->value_kind, ConstantKind::Str);
  EXPECT_EQ(s->text, "ab\nAb\xc3\xa9");
  const auto* b = r.module->body[1]->as<ExprStmt>()->value->as<Constant>();
  EXPECT_EQ(b->value_kind, ConstantKind::Bytes);
  EXPECT_EQ(b->text, std::string_view("\xff\\n", 3));
  const auto* max = r.module->body[2]->as<ExprStmt>()->value->as<Constant>();
  EXPECT_EQ(max->value_kind, ConstantKind::Int);
  // 18446744073709551615 is 2^64 - 1, which still fits int_value; one more becomes a BigInt that
  // keeps its digits as text.
  EXPECT_EQ(max->int_value, 18446744073709551615ULL);
  const auto* big = r.module->body[3]->as<ExprStmt>()->value->as<Constant>();
  EXPECT_EQ(big->value_kind, ConstantKind::BigInt);
  EXPECT_EQ(big->text, "18446744073709551616");
  // 0x_FF is 255 with an underscore after the prefix, and 1_0.5e1 is 10.5 × 10 = 105.0; 2j keeps
  // its imaginary part in float_value.
  EXPECT_EQ(r.module->body[4]->as<ExprStmt>()->value->as<Constant>()->int_value, 255u);
  EXPECT_EQ(r.module->body[5]->as<ExprStmt>()->value->as<Constant>()->float_value, 105.0);
  const auto* imag = r.module->body[6]->as<ExprStmt>()->value->as<Constant>();
  EXPECT_EQ(imag->value_kind, ConstantKind::Complex);
  EXPECT_EQ(imag->float_value, 2.0);
  // A lone surrogate keeps its generalised UTF-8 form.
  EXPECT_EQ(r.module->body[7]->as<ExprStmt>()->value->as<Constant>()->text, "\xed\xa0\x80");
}

TEST(Parser, FStringParts) {
  ParseResult r = parse_module("f'a{b!r:>{w}}c' 'd'\n");
  const auto* j = first_value(r)->as<JoinedStr>();
  ASSERT_EQ(j->parts.size(), 2u);
  EXPECT_EQ(j->parts[0]->kind, StringPartKind::FString);
  EXPECT_EQ(j->parts[1]->kind, StringPartKind::Plain);
  EXPECT_EQ(text_of(r, j->parts[1]->range), "'d'");
  const List<Expr*>& elements = j->parts[0]->elements;
  // The three elements are a, the field and c. The spec >{w} has two elements: the text > and the
  // field {w}.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(text_of(r, elements[0]->range), "a");
  const auto* field = elements[1]->as<FormattedValue>();
  EXPECT_EQ(text_of(r, field->range), "{b!r:>{w}}");
  EXPECT_EQ(field->conversion, 'r');
  ASSERT_NE(field->format_spec, nullptr);
  EXPECT_EQ(text_of(r, field->format_spec->range), ">{w}");
  EXPECT_EQ(field->format_spec->elements.size(), 2u);
  // A bare `:` gives a present, empty specification.
  ParseResult empty = parse_module("f'{x:}'\n");
  const auto* e = first_value(empty)->as<JoinedStr>()->parts[0]->elements[0]->as<FormattedValue>();
  ASSERT_NE(e->format_spec, nullptr);
  EXPECT_TRUE(e->format_spec->elements.empty());
}

TEST(Parser, FormatSpecAfterANestedField) {
  // From 3.13 on, the text of a format specifier after a nested field is plain f-string text.
  struct Case {
    const char* source;
    bool accepted_312;
    bool accepted_313;
  };
  // Each case gives the source, whether it is accepted at 3.12 and whether at 3.13. At 3.13 a line
  // break in a single-quoted f-string is rejected only after a nested field in the spec; triple
  // quotes allow it at both versions.
  const Case cases[] = {
      {"f'{x:a\n}'\n", true, true},         {"f'{x:{y:\n}}'\n", true, true},
      {"f'{x:{y}a\n}'\n", true, false},     {"f'{x:{y}\n}'\n", true, false},
      {"f'{x:{y:{z}}a\n}'\n", true, false}, {"f'{x:{f'{y}'}\n}'\n", true, false},
      {"f'{x:{y}{{}'\n", false, true},      {"f'''{x:{y}a\n}'''\n", true, true},
      {"f'{x:{y}}}a}'\n", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_module(c.source, 12).accepted(), c.accepted_312) << c.source;
    EXPECT_EQ(parse_module(c.source, 13).accepted(), c.accepted_313) << c.source;
  }
  // `{{` after the nested field is an escaped brace at 3.13, a nested field (a set) at 3.12.
  const char* source = "f'{x:{y}{{z}}}'\n";
  const std::string d13 = testing::dump_tree(*parse_module(source, 13).module, source);
  // At 3.13 the {{ is a literal brace in the spec text. At 3.12 {{z}} is a nested field holding
  // the set {z}.
  EXPECT_NE(d13.find("values[1]: Constant - str '{z'"), std::string::npos) << d13;
  const std::string d12 = testing::dump_tree(*parse_module(source, 12).module, source);
  EXPECT_NE(d12.find("value: Set"), std::string::npos) << d12;
}

TEST(Parser, PatternsAndTypeParameters) {
  const std::string d = dump(
      "match p:\n    case {1: x, **rest} | [a, *_] | C(b, k=c) as whole if whole: pass\n"
      "type X[T: int = str, *Ts, **P] = list[T]\n");
  // The MatchAs for "as whole" spans from the first alternative at column 9 to the end of whole at
  // column 54, with the guard excluded. The TypeVar range 3:7-3:19 covers T: int = str, bound and
  // default included.
  EXPECT_NE(d.find("MatchMapping 2:9-2:23 rest=rest"), std::string::npos);
  EXPECT_NE(d.find("MatchStar 2:30-2:32 name=None"), std::string::npos);
  EXPECT_NE(d.find("MatchClass 2:36-2:45 kwd_attrs=k"), std::string::npos);
  EXPECT_NE(d.find("MatchAs 2:9-2:54 name=whole"), std::string::npos);
  EXPECT_NE(d.find("TypeVar 3:7-3:19 name=T"), std::string::npos);
  EXPECT_NE(d.find("TypeVarTuple 3:21-3:24 name=Ts"), std::string::npos);
  EXPECT_NE(d.find("ParamSpec 3:26-3:29 name=P"), std::string::npos);
}

TEST(Parser, IdentifiersAreNormalised) {
  // Identifiers are NFKC-normalised as in Python, so the ligature becomes the two letters fi.
  ParseResult r = parse_module("\xef\xac\x81 = 1\n");  // U+FB01, the "fi" ligature
  EXPECT_EQ(first_statement(r)->as<Assign>()->targets[0]->as<Name>()->id, "fi");
}

TEST(Parser, ByteOrderMarkIsSkipped) {
  ParseResult r = parse_module("\xef\xbb\xbfx = 1\n");
  ASSERT_TRUE(r.accepted());
  // The three mark bytes are skipped, but offsets still count from the start of the input, so x is
  // at 3.
  EXPECT_EQ(first_statement(r)->range.start, 3u);
}

TEST(Parser, NulAndBadUtf8AreSyntaxErrors) {
  ParseResult nul = parse_module(std::string_view("x = 1\n\0", 7));
  ASSERT_EQ(nul.syntax_errors.size(), 1u);
  // The NUL is reported at its own offset 6, and the 0xff byte at offset 5, inside the string
  // literal.
  EXPECT_EQ(nul.syntax_errors[0].start, 6u);
  ParseResult bad = parse_module("x = '\xff'\n");
  ASSERT_EQ(bad.syntax_errors.size(), 1u);
  EXPECT_EQ(bad.syntax_errors[0].start, 5u);
}

TEST(Parser, ExpressionMode) {
  ParseOptions o;
  o.mode = Mode::Expression;
  // Trailing line breaks are allowed after an expression, while a statement or a second line is
  // rejected.
  ParseResult r = parse("list[int] | None\n\n", o);
  ASSERT_NE(r.expression, nullptr);
  EXPECT_EQ(r.expression->kind, ExprKind::BinOp);
  EXPECT_FALSE(parse("x = 1", o).accepted());
  EXPECT_FALSE(parse("a\nb", o).accepted());
}

TEST(Parser, ExpressionTextIsReadAsItIs) {
  // A module's text ends in a line break as CPython reads it; an expression's does not, so
  // indented blanks at its end are an indent, and U+FEFF is no encoding mark.
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"Iterator\n\n  ", false}, {"Iterator\n  ", false},     {"Iterator\n\t", false},
      {"Iterator\r\n  ", false}, {"(a,\n b)\n  ", false},     {"Iterator\n\f  ", false},
      {"Iterator\n  \n", true},  {"Iterator  ", true},        {"Iterator\n  # c", true},
      {"Iterator\n  \f", true},  {"(a,\n  b)", true},         {"\\\nIterator", true},
      {"\xef\xbb\xbfIterator", false},
  };
  ParseOptions expression;
  expression.mode = Mode::Expression;
  for (int minor : {8, 12, 13}) {
    expression.minor = static_cast<std::uint8_t>(minor);
    for (const Case& c : cases) {
      EXPECT_EQ(parse(c.text, expression).accepted(), c.accepted) << minor << " " << c.text;
      // Every text is accepted as a module at each target, so the differences come from expression
      // mode alone.
      EXPECT_TRUE(parse_module(c.text, minor).accepted()) << minor << " " << c.text;
    }
  }
  expression.minor = 13;
  ParseResult indent = parse("Iterator\n\n  ", expression);
  ASSERT_EQ(indent.syntax_errors.size(), 1u);
  // The trailing blanks are reported as an indent. U+FEFF is reported at offset 0 as a character
  // rather than skipped as a mark.
  EXPECT_EQ(indent.syntax_errors[0].message, "unexpected indent");
  ParseResult mark = parse("\xef\xbb\xbfIterator", expression);
  ASSERT_EQ(mark.syntax_errors.size(), 1u);
  EXPECT_EQ(mark.syntax_errors[0].start, 0u);
  EXPECT_EQ(mark.syntax_errors[0].message, "invalid non-printable character U+FEFF");
}

}  // namespace
}  // namespace vorlen::python_parser
