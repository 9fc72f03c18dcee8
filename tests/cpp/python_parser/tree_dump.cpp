// Pre-order dump of the tree with an explicit stack, matching dump_ast.py line for line.
#include "tests/cpp/python_parser/tree_dump.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace vorlen::python_parser::testing {

namespace {

// Selects how emit reads an Item's node pointer. IfClause, None, MergedText and FormatSpec have no
// one-to-one tree node: they stand for an elif level, a null list slot, merged f-string text and a
// format specification.
enum class Kind {
  Module, Stmt, Expr, Pattern, Arguments, Arg, Keyword, Alias, WithItem, Comprehension, Handler,
  Case, TypeParam, IfClause, None, MergedText, FormatSpec, Text,
};

// One pending output line. It holds the indentation depth, the field label with an optional list
// index, and an untyped node pointer that emit casts back according to kind.
struct Item {
  int depth;
  const char* field;
  int index;  // -1 for a single child
  Kind kind;
  const void* node;
  // When set, expression prints " -" where the source position would go.
  bool in_fstring = false;  // a direct piece of an f-string: no position
  // Only for IfClause items: chain is the whole if statement, and clause says which of its clauses
  // this item renders.
  const If* chain = nullptr;   // IfClause: the if statement
  std::uint32_t clause = 0;    // IfClause: index of the clause
};

class Dumper {
 public:
  // starts_ receives the byte offset at which each line begins: 0 first, then one past every '\n'.
  // For "a\nbc" that is {0, 2}. Only '\n' begins a line here.
  explicit Dumper(std::string_view source) : source_(source) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (source[i] == '\n') starts_.push_back(i + 1);
    }
  }

  // Pops one item at a time and writes its line. emit then pushes that item's children reversed,
  // so output comes out pre-order while depth is carried in each item rather than in recursion.
  // out_ is moved out, so each Dumper serves one run, and dump_tree builds a new one per call.
  std::string run(Item root) {
    stack_.push_back(root);
    while (!stack_.empty()) {
      Item item = stack_.back();
      stack_.pop_back();
      emit(item);
    }
    return std::move(out_);
  }

 private:
  void position(Range r) {
    auto locate = [&](std::uint32_t off, std::size_t& line, std::size_t& col) {
      const auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::size_t>(off));
      line = static_cast<std::size_t>(it - starts_.begin());
      col = off - starts_[line - 1];
    };
    std::size_t l1, c1, l2, c2;
    locate(r.start, l1, c1);
    locate(r.end, l2, c2);
    char buf[96];
    std::snprintf(buf, sizeof buf, " %zu:%zu-%zu:%zu", l1, c1, l2, c2);
    out_ += buf;
  }

  // Writes the text in single quotes and escapes control bytes, bytes from 0x7F up, backslash and
  // quote as lowercase \xNN, so the line stays printable ASCII. A newline becomes \x0a and a quote
  // \x27.
  void text_value(std::string_view v) {
    out_ += " '";
    for (unsigned char c : v) {
      if (c < 0x20 || c >= 0x7F || c == '\\' || c == '\'') {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        out_ += buf;
      } else {
        out_.push_back(static_cast<char>(c));
      }
    }
    out_ += "'";
  }

  void attr(const char* name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += '=';
    out_.append(value.data(), value.size());
  }

  // An identifier that is not present prints as None.
  void identifier_attr(const char* name, const Identifier& id) {
    if (id.present()) {
      attr(name, id.name);
    } else {
      attr(name, "None");
    }
  }

  // Writes two spaces per depth, then the field and any index. Depth 2, field body, index 0 and
  // kind If give "    body[0]: If".
  void head(const Item& item, const char* kind) {
    out_.append(static_cast<std::size_t>(item.depth) * 2, ' ');
    out_ += item.field;
    if (item.index >= 0) {
      out_ += '[';
      out_ += std::to_string(item.index);
      out_ += ']';
    }
    out_ += ": ";
    out_ += kind;
  }

  // Children are pushed in reverse so that they come out in order.
  struct Children {
    // Children are collected in field order. depth is one more than the parent's, set in emit.
    std::vector<Item> items;
    int depth;
    void add(const char* field, Kind kind, const void* node, int index = -1) {
      items.push_back(Item{depth, field, index, kind, node});
    }
    template <typename T>
    void list(const char* field, Kind kind, const List<T*>& list) {
      for (std::uint32_t i = 0; i < list.size(); ++i) {
        if (list[i] == nullptr) {
          items.push_back(Item{depth, field, static_cast<int>(i), Kind::None, nullptr});
        } else {
          items.push_back(Item{depth, field, static_cast<int>(i), kind, list[i]});
        }
      }
    }
    // Unlike a null list entry, an absent optional child produces no line at all.
    void optional(const char* field, Kind kind, const void* node) {
      if (node) add(field, kind, node);
    }
  };

  void flush(Children& c) {
    for (auto it = c.items.rbegin(); it != c.items.rend(); ++it) stack_.push_back(*it);
  }

  // Writes the whole line for the item: head, then position or " -", then attributes. The children
  // gathered into c meanwhile are pushed only after the newline, so they follow their parent's
  // line.
  void emit(const Item& item) {
    Children c{{}, item.depth + 1};
    switch (item.kind) {
      case Kind::Module: {
        head(item, "Module");
        out_ += " -";
        // A module has no position, so " -" fills that place.
        c.list("body", Kind::Stmt, static_cast<const Module*>(item.node)->body);
        break;
      }
      case Kind::Stmt:
        statement(item, static_cast<const Stmt*>(item.node), c);
        break;
      case Kind::IfClause: {
        const IfClause* clause = item.chain->clauses[item.clause];
        head(item, "If");
        // The span starts at this clause but ends where the whole if statement ends.
        position(Range{clause->range.start, item.chain->range.end});
        c.add("test", Kind::Expr, clause->test);
        c.list("body", Kind::Stmt, clause->body);
        // The remaining clauses of the chain become this level's orelse.
        orelse_of_chain(c, item.chain, item.clause + 1);
        break;
      }
      case Kind::Expr:
        expression(item, static_cast<const Expr*>(item.node), c);
        break;
      case Kind::Pattern:
        pattern(item, static_cast<const Pattern*>(item.node), c);
        break;
      case Kind::Arguments: {
        head(item, "arguments");
        out_ += " -";
        const auto* a = static_cast<const Arguments*>(item.node);
        // A null arguments pointer still prints its "arguments -" line, just without children.
        if (a) {
          c.list("posonlyargs", Kind::Arg, a->posonlyargs);
          c.list("args", Kind::Arg, a->args);
          c.optional("vararg", Kind::Arg, a->vararg);
          c.list("kwonlyargs", Kind::Arg, a->kwonlyargs);
          c.list("kw_defaults", Kind::Expr, a->kw_defaults);
          c.optional("kwarg", Kind::Arg, a->kwarg);
          c.list("defaults", Kind::Expr, a->defaults);
        }
        break;
      }
      case Kind::Arg: {
        const auto* a = static_cast<const Arg*>(item.node);
        head(item, "arg");
        position(a->range);
        attr("arg", a->name.name);
        c.optional("annotation", Kind::Expr, a->annotation);
        break;
      }
      case Kind::Keyword: {
        const auto* k = static_cast<const Keyword*>(item.node);
        head(item, "keyword");
        position(k->range);
        identifier_attr("arg", k->arg);
        c.add("value", Kind::Expr, k->value);
        break;
      }
      case Kind::Alias: {
        const auto* a = static_cast<const Alias*>(item.node);
        head(item, "alias");
        position(a->range);
        attr("name", a->name);
        identifier_attr("asname", a->asname);
        break;
      }
      case Kind::WithItem: {
        const auto* w = static_cast<const WithItem*>(item.node);
        head(item, "withitem");
        out_ += " -";
        c.add("context_expr", Kind::Expr, w->context_expr);
        c.optional("optional_vars", Kind::Expr, w->optional_vars);
        break;
      }
      case Kind::Comprehension: {
        const auto* g = static_cast<const Comprehension*>(item.node);
        head(item, "comprehension");
        out_ += " -";
        attr("is_async", g->is_async ? "1" : "0");
        c.add("target", Kind::Expr, g->target);
        c.add("iter", Kind::Expr, g->iter);
        c.list("ifs", Kind::Expr, g->ifs);
        break;
      }
      case Kind::Handler: {
        const auto* h = static_cast<const ExceptHandler*>(item.node);
        head(item, "ExceptHandler");
        position(h->range);
        identifier_attr("name", h->name);
        c.optional("type", Kind::Expr, h->type);
        c.list("body", Kind::Stmt, h->body);
        break;
      }
      case Kind::Case: {
        const auto* m = static_cast<const MatchCase*>(item.node);
        head(item, "match_case");
        out_ += " -";
        c.add("pattern", Kind::Pattern, m->pattern);
        c.optional("guard", Kind::Expr, m->guard);
        c.list("body", Kind::Stmt, m->body);
        break;
      }
      case Kind::TypeParam: {
        const auto* t = static_cast<const TypeParam*>(item.node);
        head(item, kind_name(t->kind));
        position(t->range);
        attr("name", t->name.name);
        c.optional("bound", Kind::Expr, t->bound);
        c.optional("default_value", Kind::Expr, t->default_value);
        break;
      }
      case Kind::None:
        head(item, "None");
        break;
      case Kind::MergedText:
        head(item, "Constant");
        out_ += " - str";
        // node points at a string held in texts_.
        text_value(*static_cast<const std::string*>(item.node));
        break;
      case Kind::FormatSpec: {
        head(item, "JoinedStr");
        const Range r = static_cast<const FormatSpec*>(item.node)->range;
        // The printed start is one byte before the spec's own range start, so r.start must be at
        // least 1 here.
        position(Range{r.start - 1, r.end});
        joined_values(c, static_cast<const FormatSpec*>(item.node)->elements);
        break;
      }
      case Kind::Text:
        break;
    }
    out_ += '\n';
    flush(c);
  }

  // The `orelse` of CPython's nesting for an if chain from clause `i` on.
  void orelse_of_chain(Children& c, const If* s, std::uint32_t i) {
    // Past the last clause there is no orelse, and nothing is added.
    if (i >= s->clauses.size()) return;
    const IfClause* next = s->clauses[i];
    // A clause without a test is the final else, and its body becomes the orelse list directly.
    if (next->test == nullptr) {
      c.list("orelse", Kind::Stmt, next->body);
      return;
    }
    // Any later clause becomes a single nested If at orelse[0]. Each elif therefore adds one depth
    // level: if/elif/else dumps as If, then orelse[0] If, then that If's orelse statements.
    Item it{c.depth, "orelse", 0, Kind::IfClause, nullptr};
    it.chain = s;
    it.clause = i;
    c.items.push_back(it);
  }

  void statement(const Item& item, const Stmt* s, Children& c) {
    head(item, kind_name(s->kind));
    position(s->range);
    switch (s->kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef: {
        // Both function kinds are read through the FunctionDef layout.
        const auto* f = s->as<FunctionDef>();
        attr("name", f->name.name);
        c.add("args", Kind::Arguments, f->args);
        c.list("body", Kind::Stmt, f->body);
        c.list("decorator_list", Kind::Expr, f->decorator_list);
        c.optional("returns", Kind::Expr, f->returns);
        c.list("type_params", Kind::TypeParam, f->type_params);
        break;
      }
      case StmtKind::ClassDef: {
        const auto* k = s->as<ClassDef>();
        attr("name", k->name.name);
        c.list("bases", Kind::Expr, k->bases);
        c.list("keywords", Kind::Keyword, k->keywords);
        c.list("body", Kind::Stmt, k->body);
        c.list("decorator_list", Kind::Expr, k->decorator_list);
        c.list("type_params", Kind::TypeParam, k->type_params);
        break;
      }
      case StmtKind::Return:
        c.optional("value", Kind::Expr, s->as<Return>()->value);
        break;
      case StmtKind::Delete:
        c.list("targets", Kind::Expr, s->as<Delete>()->targets);
        break;
      case StmtKind::Assign:
        c.list("targets", Kind::Expr, s->as<Assign>()->targets);
        c.add("value", Kind::Expr, s->as<Assign>()->value);
        break;
      case StmtKind::TypeAlias: {
        const auto* t = s->as<TypeAlias>();
        c.add("name", Kind::Expr, t->name);
        c.list("type_params", Kind::TypeParam, t->type_params);
        c.add("value", Kind::Expr, t->value);
        break;
      }
      case StmtKind::AugAssign: {
        const auto* a = s->as<AugAssign>();
        attr("op", operator_name(a->op));
        c.add("target", Kind::Expr, a->target);
        c.add("value", Kind::Expr, a->value);
        break;
      }
      case StmtKind::AnnAssign: {
        const auto* a = s->as<AnnAssign>();
        attr("simple", a->simple ? "1" : "0");
        c.add("target", Kind::Expr, a->target);
        c.add("annotation", Kind::Expr, a->annotation);
        c.optional("value", Kind::Expr, a->value);
        break;
      }
      case StmtKind::For:
      case StmtKind::AsyncFor: {
        const auto* f = s->as<For>();
        c.add("target", Kind::Expr, f->target);
        c.add("iter", Kind::Expr, f->iter);
        c.list("body", Kind::Stmt, f->body);
        c.list("orelse", Kind::Stmt, f->orelse);
        break;
      }
      case StmtKind::While: {
        const auto* w = s->as<While>();
        c.add("test", Kind::Expr, w->test);
        c.list("body", Kind::Stmt, w->body);
        c.list("orelse", Kind::Stmt, w->orelse);
        break;
      }
      case StmtKind::If: {
        const auto* i = s->as<If>();
        c.add("test", Kind::Expr, i->test);
        c.list("body", Kind::Stmt, i->body);
        orelse_of_chain(c, i, 0);
        break;
      }
      case StmtKind::With:
      case StmtKind::AsyncWith: {
        const auto* w = s->as<With>();
        c.list("items", Kind::WithItem, w->items);
        c.list("body", Kind::Stmt, w->body);
        break;
      }
      case StmtKind::Match: {
        const auto* m = s->as<Match>();
        c.add("subject", Kind::Expr, m->subject);
        c.list("cases", Kind::Case, m->cases);
        break;
      }
      case StmtKind::Raise: {
        const auto* r = s->as<Raise>();
        c.optional("exc", Kind::Expr, r->exc);
        c.optional("cause", Kind::Expr, r->cause);
        break;
      }
      case StmtKind::Try:
      case StmtKind::TryStar: {
        const auto* t = s->as<Try>();
        c.list("body", Kind::Stmt, t->body);
        c.list("handlers", Kind::Handler, t->handlers);
        c.list("orelse", Kind::Stmt, t->orelse);
        c.list("finalbody", Kind::Stmt, t->finalbody);
        break;
      }
      case StmtKind::Assert: {
        const auto* a = s->as<Assert>();
        c.add("test", Kind::Expr, a->test);
        c.optional("msg", Kind::Expr, a->msg);
        break;
      }
      case StmtKind::Import:
        c.list("names", Kind::Alias, s->as<Import>()->names);
        break;
      case StmtKind::ImportFrom: {
        const auto* i = s->as<ImportFrom>();
        // Without a module name the attribute reads None, while level still gives the count from
        // the node.
        attr("module", i->has_module ? i->module : std::string_view("None"));
        attr("level", std::to_string(i->level));
        c.list("names", Kind::Alias, i->names);
        break;
      }
      case StmtKind::Global:
      case StmtKind::Nonlocal: {
        std::string names;
        // Global and Nonlocal are both read through Global. Their names are joined by commas into
        // one attribute.
        for (const Identifier& id : s->as<Global>()->names) {
          if (!names.empty()) names += ',';
          names.append(id.name);
        }
        attr("names", names);
        break;
      }
      case StmtKind::Expr:
        c.add("value", Kind::Expr, s->as<ExprStmt>()->value);
        break;
      case StmtKind::Pass:
      case StmtKind::Break:
      case StmtKind::Continue:
        break;
    }
  }

  // CPython's values of an f-string: adjacent literal text merged, empty text dropped.
  void joined_values(Children& c, const List<Expr*>& elements) {
    // Consecutive Constant elements accumulate in pending, and each field flushes it before being
    // added. Empty pending text adds nothing. [Constant a, Constant b, field, Constant c] gives
    // values[0] 'ab', values[1] the field, and values[2] 'c'.
    std::string pending;
    int index = 0;
    auto flush_text = [&]() {
      if (pending.empty()) return;
      texts_.push_back(pending);
      Item it{c.depth, "values", index++, Kind::MergedText, &texts_.back()};
      c.items.push_back(it);
      pending.clear();
    };
    for (const Expr* e : elements) {
      if (e->is<Constant>()) {
        pending.append(e->as<Constant>()->text);
      } else {
        append_field(c, e, pending, index, flush_text);
      }
    }
    flush_text();
  }

  template <typename Flush>
  void append_field(Children& c, const Expr* e, std::string& pending, int& index, Flush& flush_text) {
    // Every non-Constant element is read as a FormattedValue.
    const auto* f = static_cast<const FormattedValue*>(e);
    // For a debug field, the source slice at debug_text joins the pending literal text. It is
    // flushed together with that text just before the field.
    if (f->debug) pending.append(source_.substr(f->debug_text.start, f->debug_text.end - f->debug_text.start));
    flush_text();
    Item it{c.depth, "values", index++, Kind::Expr, e};
    it.in_fstring = true;
    c.items.push_back(it);
  }

  // Works like joined_values but across all parts of an implicit concatenation. Plain parts add
  // their value to pending, and index continues from part to part, so text merges across part
  // boundaries.
  void joined_parts(Children& c, const List<StringPart*>& parts) {
    std::string pending;
    int index = 0;
    auto flush_text = [&]() {
      if (pending.empty()) return;
      texts_.push_back(pending);
      Item it{c.depth, "values", index++, Kind::MergedText, &texts_.back()};
      c.items.push_back(it);
      pending.clear();
    };
    for (const StringPart* p : parts) {
      if (p->kind == StringPartKind::Plain) {
        pending.append(p->value);
        continue;
      }
      for (const Expr* e : p->elements) {
        if (e->is<Constant>()) {
          pending.append(e->as<Constant>()->text);
        } else {
          append_field(c, e, pending, index, flush_text);
        }
      }
    }
    flush_text();
  }

  void expression(const Item& item, const Expr* e, Children& c) {
    head(item, kind_name(e->kind));
    // Direct pieces of an f-string print no position.
    if (item.in_fstring) {
      out_ += " -";
    } else {
      position(e->range);
    }
    switch (e->kind) {
      case ExprKind::Attribute:
      case ExprKind::Subscript:
      case ExprKind::Starred:
      case ExprKind::Name:
      case ExprKind::List:
      case ExprKind::Tuple:
        // Only these six kinds carry a ctx attribute. It is written before any kind-specific
        // attributes.
        attr("ctx", context_name(e->ctx));
        break;
      default:
        break;
    }
    switch (e->kind) {
      case ExprKind::BoolOp:
        attr("op", operator_name(e->as<BoolOp>()->op));
        c.list("values", Kind::Expr, e->as<BoolOp>()->values);
        break;
      case ExprKind::NamedExpr:
        c.add("target", Kind::Expr, e->as<NamedExpr>()->target);
        c.add("value", Kind::Expr, e->as<NamedExpr>()->value);
        break;
      case ExprKind::BinOp:
        attr("op", operator_name(e->as<BinOp>()->op));
        c.add("left", Kind::Expr, e->as<BinOp>()->left);
        c.add("right", Kind::Expr, e->as<BinOp>()->right);
        break;
      case ExprKind::UnaryOp:
        attr("op", operator_name(e->as<UnaryOp>()->op));
        c.add("operand", Kind::Expr, e->as<UnaryOp>()->operand);
        break;
      case ExprKind::Lambda:
        c.add("args", Kind::Arguments, e->as<Lambda>()->args);
        c.add("body", Kind::Expr, e->as<Lambda>()->body);
        break;
      case ExprKind::IfExp:
        c.add("test", Kind::Expr, e->as<IfExp>()->test);
        c.add("body", Kind::Expr, e->as<IfExp>()->body);
        c.add("orelse", Kind::Expr, e->as<IfExp>()->orelse);
        break;
      case ExprKind::Dict:
        c.list("keys", Kind::Expr, e->as<Dict>()->keys);
        c.list("values", Kind::Expr, e->as<Dict>()->values);
        break;
      case ExprKind::Set:
        c.list("elts", Kind::Expr, e->as<Set>()->elts);
        break;
      case ExprKind::ListComp:
        c.add("elt", Kind::Expr, e->as<ListComp>()->elt);
        c.list("generators", Kind::Comprehension, e->as<ListComp>()->generators);
        break;
      case ExprKind::SetComp:
        c.add("elt", Kind::Expr, e->as<SetComp>()->elt);
        c.list("generators", Kind::Comprehension, e->as<SetComp>()->generators);
        break;
      case ExprKind::GeneratorExp:
        c.add("elt", Kind::Expr, e->as<GeneratorExp>()->elt);
        c.list("generators", Kind::Comprehension, e->as<GeneratorExp>()->generators);
        break;
      case ExprKind::DictComp:
        c.add("key", Kind::Expr, e->as<DictComp>()->key);
        c.add("value", Kind::Expr, e->as<DictComp>()->value);
        c.list("generators", Kind::Comprehension, e->as<DictComp>()->generators);
        break;
      case ExprKind::Await:
        c.add("value", Kind::Expr, e->as<Await>()->value);
        break;
      case ExprKind::Yield:
        c.optional("value", Kind::Expr, e->as<Yield>()->value);
        break;
      case ExprKind::YieldFrom:
        c.add("value", Kind::Expr, e->as<YieldFrom>()->value);
        break;
      case ExprKind::Compare: {
        const auto* k = e->as<Compare>();
        std::string ops;
        for (CompareOperator op : k->ops) {
          if (!ops.empty()) ops += ',';
          ops += operator_name(op);
        }
        attr("ops", ops);
        c.add("left", Kind::Expr, k->left);
        c.list("comparators", Kind::Expr, k->comparators);
        break;
      }
      case ExprKind::Call:
        c.add("func", Kind::Expr, e->as<Call>()->func);
        c.list("args", Kind::Expr, e->as<Call>()->args);
        c.list("keywords", Kind::Keyword, e->as<Call>()->keywords);
        break;
      case ExprKind::FormattedValue:
      case ExprKind::Interpolation: {
        const auto* f = static_cast<const FormattedValue*>(e);
        // A zero conversion prints -1. Any other prints its integer value.
        attr("conversion", f->conversion ? std::to_string(static_cast<int>(f->conversion)) : "-1");
        c.add("value", Kind::Expr, f->value);
        // The format specification becomes a FormatSpec item under the field "format_spec". It
        // dumps as a JoinedStr whose values are merged the same way.
        if (f->format_spec) {
          Item it{c.depth, "format_spec", -1, Kind::FormatSpec, f->format_spec};
          c.items.push_back(it);
        }
        break;
      }
      case ExprKind::JoinedStr:
        joined_parts(c, e->as<JoinedStr>()->parts);
        break;
      case ExprKind::TemplateStr:
        break;
      case ExprKind::Constant: {
        const auto* k = e->as<Constant>();
        char buf[64];
        switch (k->value_kind) {
          case ConstantKind::None: attr("value", "None"); break;
          case ConstantKind::True: attr("value", "True"); break;
          case ConstantKind::False: attr("value", "False"); break;
          case ConstantKind::Ellipsis: attr("value", "Ellipsis"); break;
          case ConstantKind::Int:
            // Small integers print in decimal. BigInt prints only "big", without its digits.
            std::snprintf(buf, sizeof buf, "%" PRIu64, k->int_value);
            attr("int", buf);
            break;
          case ConstantKind::BigInt: attr("int", "big"); break;
          case ConstantKind::Float:
          case ConstantKind::Complex: {
            std::uint64_t bits;
            // Floats and complex values print the 64-bit pattern of float_value as 16 hex digits,
            // so equal dumps mean bit-identical values.
            std::memcpy(&bits, &k->float_value, sizeof bits);
            std::snprintf(buf, sizeof buf, "%016" PRIx64, bits);
            attr(k->value_kind == ConstantKind::Float ? "float" : "complex", buf);
            break;
          }
          case ConstantKind::Str:
            out_ += " str";
            text_value(k->text);
            // " kind=u" marks strings that carry the unicode prefix.
            if (k->unicode_prefix) out_ += " kind=u";
            break;
          case ConstantKind::Bytes:
            out_ += " bytes";
            text_value(k->text);
            break;
        }
        break;
      }
      case ExprKind::Attribute:
        attr("attr", e->as<Attribute>()->attr.name);
        c.add("value", Kind::Expr, e->as<Attribute>()->value);
        break;
      case ExprKind::Subscript:
        c.add("value", Kind::Expr, e->as<Subscript>()->value);
        c.add("slice", Kind::Expr, e->as<Subscript>()->slice);
        break;
      case ExprKind::Starred:
        c.add("value", Kind::Expr, e->as<Starred>()->value);
        break;
      case ExprKind::Name:
        attr("id", e->as<Name>()->id);
        break;
      case ExprKind::List:
        c.list("elts", Kind::Expr, e->as<ListExpr>()->elts);
        break;
      case ExprKind::Tuple:
        c.list("elts", Kind::Expr, e->as<Tuple>()->elts);
        break;
      case ExprKind::Slice:
        c.optional("lower", Kind::Expr, e->as<Slice>()->lower);
        c.optional("upper", Kind::Expr, e->as<Slice>()->upper);
        c.optional("step", Kind::Expr, e->as<Slice>()->step);
        break;
    }
  }

  void pattern(const Item& item, const Pattern* p, Children& c) {
    head(item, kind_name(p->kind));
    position(p->range);
    switch (p->kind) {
      case PatternKind::MatchValue:
        c.add("value", Kind::Expr, p->as<MatchValue>()->value);
        break;
      case PatternKind::MatchSingleton: {
        const ConstantKind v = p->as<MatchSingleton>()->value;
        // Any value other than None or True prints as False.
        attr("value", v == ConstantKind::None ? "None" : v == ConstantKind::True ? "True" : "False");
        break;
      }
      case PatternKind::MatchSequence:
        c.list("patterns", Kind::Pattern, p->as<MatchSequence>()->patterns);
        break;
      case PatternKind::MatchMapping: {
        const auto* m = p->as<MatchMapping>();
        identifier_attr("rest", m->rest);
        c.list("keys", Kind::Expr, m->keys);
        c.list("patterns", Kind::Pattern, m->patterns);
        break;
      }
      case PatternKind::MatchClass: {
        const auto* m = p->as<MatchClass>();
        std::string attrs;
        // kwd_attrs is written as one comma-joined attribute, even when empty.
        for (const Identifier& id : m->kwd_attrs) {
          if (!attrs.empty()) attrs += ',';
          attrs.append(id.name);
        }
        attr("kwd_attrs", attrs);
        c.add("cls", Kind::Expr, m->cls);
        c.list("patterns", Kind::Pattern, m->patterns);
        c.list("kwd_patterns", Kind::Pattern, m->kwd_patterns);
        break;
      }
      case PatternKind::MatchStar:
        identifier_attr("name", p->as<MatchStar>()->name);
        break;
      case PatternKind::MatchAs: {
        const auto* m = p->as<MatchAs>();
        identifier_attr("name", m->name);
        c.optional("pattern", Kind::Pattern, m->pattern);
        break;
      }
      case PatternKind::MatchOr:
        c.list("patterns", Kind::Pattern, p->as<MatchOr>()->patterns);
        break;
    }
  }

  std::string_view source_;
  // starts_ is ascending and starts with 0, as upper_bound in position requires.
  std::vector<std::size_t> starts_;
  // Holds the items still to be written, with the last element written next.
  std::vector<Item> stack_;
  // A deque keeps earlier elements at fixed addresses across push_back. That keeps valid the
  // &texts_.back() pointers stored in MergedText items until they are written.
  std::deque<std::string> texts_;
  std::string out_;
};

}  // namespace

// The root item has depth 0 and the label "root" with no index, so the first line begins "root:
// Module".
std::string dump_tree(const Module& module, std::string_view source) {
  return Dumper(source).run(Item{0, "root", -1, Kind::Module, &module});
}

// Dumps a lone expression the same way, starting from an Expr root.
std::string dump_tree(const Expr& expression, std::string_view source) {
  return Dumper(source).run(Item{0, "root", -1, Kind::Expr, &expression});
}

}  // namespace vorlen::python_parser::testing
