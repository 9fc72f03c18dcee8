// Kind names and child order of the shape view.
#include "facts/facts/helpers/shape.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;
using pp::StmtKind;

// Optional fields such as a missing return annotation, raise cause or slice bound are null and
// produce no child.
void push_expression(const pp::Expr* expression, NodeList& out) {
  if (expression != nullptr) out.push_back(ShapeNode::expression(expression));
}

// Null entries are skipped too, so a list with gaps yields fewer children than it has entries.
void push_expressions(const pp::List<pp::Expr*>& expressions, NodeList& out) {
  for (const pp::Expr* expression : expressions) push_expression(expression, out);
}

void push_type_params(const pp::List<pp::TypeParam*>& params, NodeList& out) {
  // Type parameters, keywords, comprehension clauses and patterns each become a node of their own
  // variant, pushed without a null check.
  for (const pp::TypeParam* param : params) out.push_back({ShapeVariant::TypeParam, param});
}

void push_keywords(const pp::List<pp::Keyword*>& keywords, NodeList& out) {
  for (const pp::Keyword* keyword : keywords) out.push_back({ShapeVariant::Keyword, keyword});
}

void push_comprehensions(const pp::List<pp::Comprehension*>& generators, NodeList& out) {
  for (const pp::Comprehension* generator : generators) out.push_back({ShapeVariant::Comprehension, generator});
}

void push_patterns(const pp::List<pp::Pattern*>& patterns, NodeList& out) {
  for (const pp::Pattern* pattern : patterns) out.push_back({ShapeVariant::Pattern, pattern});
}

// vararg and kwarg are null when absent and then add no child.
void push_parameter(const pp::Arg* parameter, NodeList& out) {
  if (parameter != nullptr) out.push_back({ShapeVariant::Parameter, parameter});
}

// Opens a run at the first plain piece and afterwards only moves its end, so a run spans from the
// first piece's start to the last piece's end.
void extend_run(PendingRun& pending, std::uint32_t start, std::uint32_t end) {
  if (pending.present) {
    pending.end = end;
  } else {
    pending = {true, start, end};
  }
}

// Emits the run as a LiteralRun child holding no tree pointer, only its byte range, and clears it
// so the next plain piece opens a new run.
void flush_run(PendingRun& pending, NodeList& out) {
  if (!pending.present) return;
  out.push_back({ShapeVariant::LiteralRun, nullptr, pending.start, pending.end});
  pending.present = false;
}

// Example: f"a{b}c" gives a LiteralRun for "a", an Interpolation for b, then a LiteralRun for "c";
// plain parts next to each other collapse into one run.
void joined_string_children(const pp::JoinedStr& joined, NodeList& out) {
  PendingRun pending;
  for (const pp::StringPart* part : joined.parts) {
    if (part->kind == pp::StringPartKind::Plain) {
      extend_run(pending, part->range.start, part->range.end);
    } else {
      // The pending run is passed on, so literal text inside an f-string part joins plain text
      // before it without a break.
      push_interpolated_elements(part->elements, pending, out);
    }
  }
  // The last run is flushed only after every part, because a run may cross part boundaries.
  flush_run(pending, out);
}

void call_children(const pp::Call& call, NodeList& out) {
  // Children come in call order: the callee, the positional arguments, then the keywords.
  push_expression(call.func, out);
  for (const pp::Expr* argument : call.args) {
    // In `f(x for x in y)` the generator has no parentheses of its own, so its node takes the
    // call's argument range instead of the expression's.
    if (call.bare_generator && argument->kind == ExprKind::GeneratorExp) {
      out.push_back({ShapeVariant::GeneratorArgument, argument, call.arguments.start, call.arguments.end});
    } else {
      push_expression(argument, out);
    }
  }
  push_keywords(call.keywords, out);
}

}  // namespace

// Names follow the shape view rather than the tree: an elif tail reports If, a generator argument
// GeneratorExp, a literal run Constant and a format spec JoinedStr.
const char* kind_name(const ShapeNode& node) {
  switch (node.variant) {
    case ShapeVariant::Module: return "Module";
    case ShapeVariant::Statement: return pp::kind_name(node.as_statement()->kind);
    case ShapeVariant::ElifTail: return "If";
    case ShapeVariant::Expression: return pp::kind_name(node.as_expression()->kind);
    case ShapeVariant::GeneratorArgument: return "GeneratorExp";
    case ShapeVariant::Parameters:
    case ShapeVariant::EmptyParameters: return "arguments";
    case ShapeVariant::Parameter: return "arg";
    case ShapeVariant::Keyword: return "keyword";
    case ShapeVariant::Comprehension: return "comprehension";
    case ShapeVariant::ExceptHandler: return "ExceptHandler";
    case ShapeVariant::MatchCase: return "match_case";
    case ShapeVariant::WithItem: return "withitem";
    case ShapeVariant::Alias: return "alias";
    case ShapeVariant::Pattern: return pp::kind_name(node.as_pattern()->kind);
    case ShapeVariant::TypeParam: return pp::kind_name(node.as_type_param()->kind);
    case ShapeVariant::Interpolation: return "FormattedValue";
    case ShapeVariant::LiteralRun: return "Constant";
    case ShapeVariant::FormatSpec: return "JoinedStr";
  }
  // Only a variant value outside the enumeration reaches this line.
  return "";
}

void push_statements(const pp::List<pp::Stmt*>& statements, NodeList& out) {
  // Each statement becomes its own node, in list order.
  for (const pp::Stmt* statement : statements) out.push_back(ShapeNode::statement(statement));
}

void push_interpolated_elements(const pp::List<pp::Expr*>& elements, PendingRun& pending, NodeList& out) {
  for (const pp::Expr* element : elements) {
    // A replacement field ends the current run and stands alone; every other element, such as
    // literal text, widens the run, and the caller flushes the last run.
    if (element->kind == ExprKind::FormattedValue || element->kind == ExprKind::Interpolation) {
      flush_run(pending, out);
      out.push_back({ShapeVariant::Interpolation, element});
    } else {
      extend_run(pending, element->range.start, element->range.end);
    }
  }
}

void if_tail_children(const pp::If& statement, std::uint32_t first_clause, NodeList& out) {
  // first_clause indexes statement.clauses, which holds only the clauses after the leading if test
  // and body.
  const pp::IfClause* clause = statement.clauses[first_clause];
  push_expression(clause->test, out);
  push_statements(clause->body, out);
  // Example: `if a: A elif b: B elif c: C else: D` gives the If a, A and ElifTail(0); ElifTail(0)
  // gives b, B and ElifTail(1); ElifTail(1) gives c, C and then D directly.
  const std::uint32_t next = first_clause + 1;
  if (next >= statement.clauses.size()) return;
  const pp::IfClause* following = statement.clauses[next];
  // A clause without a test is the else, whose statements join this node's children instead of
  // forming a further tail.
  if (following->test == nullptr) {
    push_statements(following->body, out);
  } else {
    out.push_back({ShapeVariant::ElifTail, &statement, next});
  }
}

// Defaults come last, after kwarg, and keyword-only defaults follow all keyword-only parameters,
// so no default sits beside its own parameter.
void parameters_children(const pp::Arguments& parameters, NodeList& out) {
  for (const pp::Arg* parameter : parameters.posonlyargs) push_parameter(parameter, out);
  for (const pp::Arg* parameter : parameters.args) push_parameter(parameter, out);
  push_parameter(parameters.vararg, out);
  for (const pp::Arg* parameter : parameters.kwonlyargs) push_parameter(parameter, out);
  push_expressions(parameters.kw_defaults, out);  // absent defaults are null and skipped
  push_parameter(parameters.kwarg, out);
  push_expressions(parameters.defaults, out);
}

void statement_children(const pp::Stmt& statement, NodeList& out) {
  // Each statement's children follow a fixed field order, and that order decides the breadth-first
  // order in which walks reach nodes, so reordering pushes changes node indices.
  switch (statement.kind) {
    case StmtKind::FunctionDef:
    case StmtKind::AsyncFunctionDef: {
      const auto* def = statement.as<pp::FunctionDef>();
      // Every function gets a Parameters node holding its args, even when it takes no parameters.
      out.push_back({ShapeVariant::Parameters, def->args});
      push_statements(def->body, out);
      // Decorators come after the body, so a breadth-first walk reaches the body statements before
      // the decorator expressions.
      push_expressions(def->decorator_list, out);
      push_expression(def->returns, out);
      push_type_params(def->type_params, out);
      return;
    }
    case StmtKind::ClassDef: {
      const auto* def = statement.as<pp::ClassDef>();
      // Base classes and class keywords come before the body.
      push_expressions(def->bases, out);
      push_keywords(def->keywords, out);
      push_statements(def->body, out);
      push_expressions(def->decorator_list, out);
      push_type_params(def->type_params, out);
      return;
    }
    case StmtKind::Return: push_expression(statement.as<pp::Return>()->value, out); return;
    // `del a, b[0]` gives one child per target.
    case StmtKind::Delete: push_expressions(statement.as<pp::Delete>()->targets, out); return;
    case StmtKind::TypeAlias: {
      const auto* alias = statement.as<pp::TypeAlias>();
      // The alias name is an expression child, followed by the type parameters and then the value.
      push_expression(alias->name, out);
      push_type_params(alias->type_params, out);
      push_expression(alias->value, out);
      return;
    }
    case StmtKind::Assign: {
      const auto* assign = statement.as<pp::Assign>();
      // All targets of `a = b = 1` come before the single value.
      push_expressions(assign->targets, out);
      push_expression(assign->value, out);
      return;
    }
    case StmtKind::AugAssign: {
      const auto* assign = statement.as<pp::AugAssign>();
      push_expression(assign->target, out);
      push_expression(assign->value, out);
      return;
    }
    case StmtKind::AnnAssign: {
      const auto* assign = statement.as<pp::AnnAssign>();
      push_expression(assign->target, out);
      // The annotation sits between target and value; a bare annotation has a null value and so no
      // third child.
      push_expression(assign->annotation, out);
      push_expression(assign->value, out);
      return;
    }
    case StmtKind::For:
    case StmtKind::AsyncFor: {
      const auto* loop = statement.as<pp::For>();
      // Target, iterable, body and else block all hang directly from the loop node.
      push_expression(loop->target, out);
      push_expression(loop->iter, out);
      push_statements(loop->body, out);
      push_statements(loop->orelse, out);
      return;
    }
    case StmtKind::While: {
      const auto* loop = statement.as<pp::While>();
      push_expression(loop->test, out);
      push_statements(loop->body, out);
      push_statements(loop->orelse, out);
      return;
    }
    case StmtKind::If: {
      const auto* branch = statement.as<pp::If>();
      push_expression(branch->test, out);
      push_statements(branch->body, out);
      // An if with no elif or else ends after its body.
      if (branch->clauses.empty()) return;
      const pp::IfClause* first = branch->clauses[0];
      if (first->test == nullptr) {
        push_statements(first->body, out);
      } else {
        // The first elif is wrapped in an ElifTail with clause index 0 rather than flattened here,
        // so each elif nests one level deeper.
        out.push_back({ShapeVariant::ElifTail, branch, 0});
      }
      return;
    }
    case StmtKind::With:
    case StmtKind::AsyncWith: {
      const auto* with = statement.as<pp::With>();
      // Each item's context expression and `as` target sit under its WithItem node.
      for (const pp::WithItem* item : with->items) out.push_back({ShapeVariant::WithItem, item});
      push_statements(with->body, out);
      return;
    }
    case StmtKind::Match: {
      const auto* match = statement.as<pp::Match>();
      push_expression(match->subject, out);
      // Each case keeps its pattern, guard and body under its MatchCase node.
      for (const pp::MatchCase* match_case : match->cases) out.push_back({ShapeVariant::MatchCase, match_case});
      return;
    }
    case StmtKind::Raise: {
      const auto* raise = statement.as<pp::Raise>();
      push_expression(raise->exc, out);
      push_expression(raise->cause, out);
      return;
    }
    case StmtKind::Try:
    case StmtKind::TryStar: {
      const auto* attempt = statement.as<pp::Try>();
      push_statements(attempt->body, out);
      // Handlers come between the body and the else and finally blocks.
      for (const pp::ExceptHandler* handler : attempt->handlers) out.push_back({ShapeVariant::ExceptHandler, handler});
      push_statements(attempt->orelse, out);
      push_statements(attempt->finalbody, out);
      return;
    }
    case StmtKind::Assert: {
      const auto* assertion = statement.as<pp::Assert>();
      push_expression(assertion->test, out);
      push_expression(assertion->msg, out);
      return;
    }
    case StmtKind::Import:
      // Import aliases become leaf nodes.
      for (const pp::Alias* alias : statement.as<pp::Import>()->names) out.push_back({ShapeVariant::Alias, alias});
      return;
    case StmtKind::ImportFrom:
      for (const pp::Alias* alias : statement.as<pp::ImportFrom>()->names) out.push_back({ShapeVariant::Alias, alias});
      return;
    case StmtKind::Expr: push_expression(statement.as<pp::ExprStmt>()->value, out); return;
    case StmtKind::Global:
    case StmtKind::Nonlocal:
    case StmtKind::Pass:
    case StmtKind::Break:
    // These statements have no child nodes.
    case StmtKind::Continue: return;
  }
}

void expression_children(const pp::Expr& expression, NodeList& out) {
  switch (expression.kind) {
    // `a and b and c` is one BoolOp with three children.
    case ExprKind::BoolOp: push_expressions(expression.as<pp::BoolOp>()->values, out); return;
    case ExprKind::NamedExpr: {
      const auto* named = expression.as<pp::NamedExpr>();
      // The walrus target comes before its value.
      push_expression(named->target, out);
      push_expression(named->value, out);
      return;
    }
    case ExprKind::BinOp: {
      const auto* binary = expression.as<pp::BinOp>();
      push_expression(binary->left, out);
      push_expression(binary->right, out);
      return;
    }
    case ExprKind::UnaryOp: push_expression(expression.as<pp::UnaryOp>()->operand, out); return;
    case ExprKind::Lambda: {
      const auto* lambda = expression.as<pp::Lambda>();
      // A lambda without args gets an EmptyParameters node holding the lambda itself, so every
      // lambda has a parameters child first.
      if (lambda->args != nullptr) {
        out.push_back({ShapeVariant::Parameters, lambda->args});
      } else {
        out.push_back({ShapeVariant::EmptyParameters, lambda});
      }
      push_expression(lambda->body, out);
      return;
    }
    case ExprKind::IfExp: {
      const auto* conditional = expression.as<pp::IfExp>();
      push_expression(conditional->test, out);
      push_expression(conditional->body, out);
      push_expression(conditional->orelse, out);
      return;
    }
    case ExprKind::Dict: {
      const auto* dict = expression.as<pp::Dict>();
      push_expressions(dict->keys, out);  // a `**mapping` entry has a null key
      // Because null keys are skipped, `{**m, 'k': v}` yields 'k', m and v, so keys and values do
      // not pair up by position among the children.
      push_expressions(dict->values, out);
      return;
    }
    case ExprKind::Set: push_expressions(expression.as<pp::Set>()->elts, out); return;
    case ExprKind::List: push_expressions(expression.as<pp::ListExpr>()->elts, out); return;
    case ExprKind::Tuple: push_expressions(expression.as<pp::Tuple>()->elts, out); return;
    case ExprKind::ListComp: {
      const auto* comprehension = expression.as<pp::ListComp>();
      push_expression(comprehension->elt, out);
      // Each for clause becomes a Comprehension node holding its target, iterable and filters.
      push_comprehensions(comprehension->generators, out);
      return;
    }
    case ExprKind::SetComp: {
      const auto* comprehension = expression.as<pp::SetComp>();
      push_expression(comprehension->elt, out);
      push_comprehensions(comprehension->generators, out);
      return;
    }
    case ExprKind::GeneratorExp: {
      const auto* comprehension = expression.as<pp::GeneratorExp>();
      push_expression(comprehension->elt, out);
      push_comprehensions(comprehension->generators, out);
      return;
    }
    case ExprKind::DictComp: {
      const auto* comprehension = expression.as<pp::DictComp>();
      // Key and value come before the clauses.
      push_expression(comprehension->key, out);
      push_expression(comprehension->value, out);
      push_comprehensions(comprehension->generators, out);
      return;
    }
    case ExprKind::Await: push_expression(expression.as<pp::Await>()->value, out); return;
    case ExprKind::YieldFrom: push_expression(expression.as<pp::YieldFrom>()->value, out); return;
    case ExprKind::Starred: push_expression(expression.as<pp::Starred>()->value, out); return;
    case ExprKind::Yield: push_expression(expression.as<pp::Yield>()->value, out); return;
    case ExprKind::Compare: {
      const auto* compare = expression.as<pp::Compare>();
      // `a < b < c` gives a, then b and c.
      push_expression(compare->left, out);
      push_expressions(compare->comparators, out);
      return;
    }
    case ExprKind::Call: call_children(*expression.as<pp::Call>(), out); return;
    case ExprKind::JoinedStr: joined_string_children(*expression.as<pp::JoinedStr>(), out); return;
    // Only the receiver is a child; the attribute name is not a node.
    case ExprKind::Attribute: push_expression(expression.as<pp::Attribute>()->value, out); return;
    case ExprKind::Subscript: {
      const auto* subscript = expression.as<pp::Subscript>();
      push_expression(subscript->value, out);
      // The slice is the index expression, itself a Slice node for `x[1:2]`.
      push_expression(subscript->slice, out);
      return;
    }
    case ExprKind::Slice: {
      const auto* slice = expression.as<pp::Slice>();
      push_expression(slice->lower, out);
      push_expression(slice->upper, out);
      // Absent bounds, as in `x[::2]`, add no child.
      push_expression(slice->step, out);
      return;
    }
    case ExprKind::FormattedValue:
    case ExprKind::Interpolation: {
      // Replacement fields are reached as Interpolation nodes; this keeps the view total.
      const auto* field = static_cast<const pp::FormattedValue*>(&expression);
      push_expression(field->value, out);
      // The format spec becomes a FormatSpec node whose elements are later split into runs and
      // fields like an f-string's.
      if (field->format_spec != nullptr) out.push_back({ShapeVariant::FormatSpec, field->format_spec});
      return;
    }
    case ExprKind::TemplateStr:
    case ExprKind::Name:
    // These kinds have no child nodes in this view.
    case ExprKind::Constant: return;
  }
}

void pattern_children(const pp::Pattern& pattern, NodeList& out) {
  switch (pattern.kind) {
    // A value pattern's only child is the matched expression; singleton and star patterns are
    // leaves.
    case pp::PatternKind::MatchValue: push_expression(pattern.as<pp::MatchValue>()->value, out); return;
    case pp::PatternKind::MatchSingleton:
    case pp::PatternKind::MatchStar: return;
    case pp::PatternKind::MatchSequence: push_patterns(pattern.as<pp::MatchSequence>()->patterns, out); return;
    case pp::PatternKind::MatchOr: push_patterns(pattern.as<pp::MatchOr>()->patterns, out); return;
    case pp::PatternKind::MatchMapping: {
      const auto* mapping = pattern.as<pp::MatchMapping>();
      push_expressions(mapping->keys, out);
      // All keys are pushed before any value pattern.
      push_patterns(mapping->patterns, out);
      return;
    }
    case pp::PatternKind::MatchClass: {
      const auto* match_class = pattern.as<pp::MatchClass>();
      push_expression(match_class->cls, out);
      push_patterns(match_class->patterns, out);
      // Positional sub-patterns precede keyword sub-patterns; the keyword names themselves are not
      // nodes.
      push_patterns(match_class->kwd_patterns, out);
      return;
    }
    case pp::PatternKind::MatchAs: {
      const pp::Pattern* inner = pattern.as<pp::MatchAs>()->pattern;
      // A bare capture or wildcard has no inner pattern and so no child.
      if (inner != nullptr) out.push_back({ShapeVariant::Pattern, inner});
      return;
    }
  }
}

// Appends to out without clearing it, so a caller reusing a list must clear it first, as
// scope_metadata does.
void children(const ShapeNode& node, NodeList& out) {
  switch (node.variant) {
    case ShapeVariant::Module: push_statements(node.as_module()->body, out); return;
    case ShapeVariant::Statement: statement_children(*node.as_statement(), out); return;
    // node.first carries the clause index stored when the tail node was created.
    case ShapeVariant::ElifTail: if_tail_children(*node.as_elif_owner(), node.first, out); return;
    case ShapeVariant::Expression: expression_children(*node.as_expression(), out); return;
    case ShapeVariant::GeneratorArgument: {
      const pp::GeneratorExp* generator = node.as_generator();
      // A generator argument gets the same children as a GeneratorExp: the element, then the
      // clauses.
      push_expression(generator->elt, out);
      push_comprehensions(generator->generators, out);
      return;
    }
    case ShapeVariant::Parameters: parameters_children(*node.as_parameters(), out); return;
    case ShapeVariant::EmptyParameters: return;
    // Only the annotation is a child; the parameter name is not a node.
    case ShapeVariant::Parameter: push_expression(node.as_parameter()->annotation, out); return;
    // A keyword contributes only its value.
    case ShapeVariant::Keyword: push_expression(node.as_keyword()->value, out); return;
    case ShapeVariant::Comprehension: {
      const pp::Comprehension* clause = node.as_comprehension();
      push_expression(clause->target, out);
      push_expression(clause->iter, out);
      // Every filter of the clause follows its target and iterable.
      push_expressions(clause->ifs, out);
      return;
    }
    case ShapeVariant::ExceptHandler: {
      const pp::ExceptHandler* handler = node.as_handler();
      push_expression(handler->type, out);
      push_statements(handler->body, out);
      return;
    }
    case ShapeVariant::MatchCase: {
      const pp::MatchCase* match_case = node.as_match_case();
      // The case pattern is always pushed; the guard only when present.
      out.push_back({ShapeVariant::Pattern, match_case->pattern});
      push_expression(match_case->guard, out);
      push_statements(match_case->body, out);
      return;
    }
    case ShapeVariant::WithItem: {
      const pp::WithItem* item = node.as_with_item();
      push_expression(item->context_expr, out);
      // The `as` target is null when absent and then adds nothing.
      push_expression(item->optional_vars, out);
      return;
    }
    case ShapeVariant::Alias: return;
    case ShapeVariant::Pattern: pattern_children(*node.as_pattern(), out); return;
    case ShapeVariant::TypeParam: {
      const pp::TypeParam* param = node.as_type_param();
      push_expression(param->bound, out);
      // Bound and default are each optional.
      push_expression(param->default_value, out);
      return;
    }
    // An interpolation node yields the same children as its expression: the value and any format
    // spec.
    case ShapeVariant::Interpolation: expression_children(*node.as_interpolation(), out); return;
    case ShapeVariant::LiteralRun: return;
    case ShapeVariant::FormatSpec: {
      PendingRun pending;
      // The spec opens its own run and flushes it, so its text never joins the enclosing string's
      // runs.
      push_interpolated_elements(node.as_format_spec()->elements, pending, out);
      flush_run(pending, out);
      return;
    }
  }
}

}  // namespace vorlen::facts
