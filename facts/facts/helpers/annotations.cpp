// Missing annotations: the statement walker for parameters, returns and locals, and variable rows.
#include "facts/facts/helpers/annotations.hpp"

#include <string>

#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;
using pp::StmtKind;

// Only these two names are treated as receivers.
bool is_receiver_name(std::string_view name) { return name == "self" || name == "cls"; }

// The receiver candidate is the first positional-only parameter if there is one, and otherwise the
// first regular one. Keyword-only, *args and **kwargs parameters never count.
const pp::Arg* first_positional(const pp::Arguments& parameters) {
  if (!parameters.posonlyargs.empty()) return parameters.posonlyargs[0];
  if (!parameters.args.empty()) return parameters.args[0];
  return nullptr;
}

// A str, bytes, number or boolean constant or an f-string, under any number of unary `+` and `-`.
bool is_literal_value(const pp::Expr* value) {
  // Strips any chain of unary + and -, so -+3 counts as a literal; `not` and `~` reject the value.
  while (value->kind == ExprKind::UnaryOp) {
    const auto* unary = value->as<pp::UnaryOp>();
    if (unary->op != pp::UnaryOperator::UAdd && unary->op != pp::UnaryOperator::USub) return false;
    value = unary->operand;
  }
  if (value->kind == ExprKind::JoinedStr) return true;
  if (value->kind != ExprKind::Constant) return false;
  switch (value->as<pp::Constant>()->value_kind) {
    case pp::ConstantKind::None:
    // None and the ellipsis are constants but do not count as literal values here.
    case pp::ConstantKind::Ellipsis: return false;
    default: return true;
  }
}

// Only nodes that hold statements are pushed. Expressions are never walked, so nothing inside an
// expression, such as a lambda body, adds rows.
bool holds_statements(const ShapeNode& node) {
  switch (node.variant) {
    case ShapeVariant::Statement:
    case ShapeVariant::ElifTail:
    case ShapeVariant::ExceptHandler:
    case ShapeVariant::MatchCase: return true;
    default: return false;
  }
}

// Only Assign and AugAssign add targets; a chained a = b = 1 adds two. Any other statement adds
// nothing.
void push_targets(const pp::Stmt& statement, std::vector<const pp::Expr*>& targets) {
  if (statement.kind == StmtKind::Assign) {
    for (const pp::Expr* target : statement.as<pp::Assign>()->targets) targets.push_back(target);
  } else if (statement.kind == StmtKind::AugAssign) {
    targets.push_back(statement.as<pp::AugAssign>()->target);
  }
}

}  // namespace

// The order is positional-only, regular, keyword-only, *args, then **kwargs, which is not source
// order: def f(a, *args, b) yields a, b, args.
std::vector<const pp::Arg*> ordered_parameters(const pp::FunctionDef& definition) {
  const pp::Arguments& parameters = *definition.args;
  std::vector<const pp::Arg*> ordered;
  for (const pp::Arg* parameter : parameters.posonlyargs) ordered.push_back(parameter);
  for (const pp::Arg* parameter : parameters.args) ordered.push_back(parameter);
  for (const pp::Arg* parameter : parameters.kwonlyargs) ordered.push_back(parameter);
  if (parameters.vararg != nullptr) ordered.push_back(parameters.vararg);
  if (parameters.kwarg != nullptr) ordered.push_back(parameters.kwarg);
  return ordered;
}

// Matches on the last name only, so Enum, enum.Enum, StrEnum and x.StrEnum all count. Other names,
// subscripted bases and called bases do not, and a class derived from an Enum subclass is not
// recognised.
bool is_enumeration_class(const pp::ClassDef& definition) {
  for (const pp::Expr* base : definition.bases) {
    std::string_view name;
    if (base->kind == ExprKind::Name) {
      name = base->as<pp::Name>()->id;
    } else if (base->kind == ExprKind::Attribute) {
      name = base->as<pp::Attribute>()->attr.name;
    } else {
      continue;
    }
    if (name == "Enum" || name == "StrEnum") return true;
  }
  return false;
}

// Writes one row for each bare-name target not listed in exempt. Tuple, attribute and subscript
// targets are skipped, and nothing removes duplicates.
void variable_rows(const pp::Stmt& statement, std::span<const std::string_view> exempt,
                   const positions::LineIndex& index, std::string_view source, std::vector<NamedLocationRow>& rows) {
  std::vector<const pp::Expr*> targets;
  push_targets(statement, targets);
  for (const pp::Expr* target : targets) {
    if (target->kind != ExprKind::Name) continue;
    const std::string_view name = target->as<pp::Name>()->id;
    bool is_exempt = false;
    for (std::string_view entry : exempt) is_exempt = is_exempt || entry == name;
    if (is_exempt) continue;
    const auto [line, column] = start_of(ShapeNode::expression(target), index, source);
    rows.push_back(NamedLocationRow{std::string(name), line, column});
  }
}

// A depth-first walk over an explicit stack. Children are pushed in reverse so they are visited in
// source order. The CloseScope and LeaveClass markers are pushed beneath the children, so they pop
// only after every child and restore scopes_ and class_depth_ in nesting order.
void AnnotationVisitor::visit(const ShapeNode& start) {
  stack_.push_back(Step{StepKind::Visit, start});
  while (!stack_.empty()) {
    const Step step = stack_.back();
    stack_.pop_back();
    switch (step.kind) {
      // Drops the name set of the function whose body has just been finished.
      case StepKind::CloseScope: scopes_.pop_back(); continue;
      case StepKind::LeaveClass: --class_depth_; continue;
      case StepKind::ClassMember: {
        const pp::Stmt& statement = *step.node.as_statement();
        // Plain and augmented assignments directly in a class body are class attributes: they add
        // no rows and mark no names.
        if (statement.kind == StmtKind::Assign || statement.kind == StmtKind::AugAssign) continue;
        if (statement.kind == StmtKind::AnnAssign) {
          // Directly in a class body an annotation counts for the enclosing
          // function only when the class is no enumeration.
          const pp::Expr* target = statement.as<pp::AnnAssign>()->target;
          // The name goes into the enclosing function's scope, so for a class defined inside a
          // function, a later `x = 1` in that function is not reported once the class body has `x:
          // int`.
          if (!step.enumeration && target->kind == ExprKind::Name && !scopes_.empty()) {
            scopes_.back().insert(target->as<pp::Name>()->id);
          }
          continue;
        }
        break;  // visited by the general rules
      }
      case StepKind::Visit: break;
    }
    const ShapeNode& node = step.node;
    // Elif tails, except handlers and match cases only pass on their statement-holding children.
    if (node.variant != ShapeVariant::Statement) {
      push_statement_children(node);
      continue;
    }
    const pp::Stmt& statement = *node.as_statement();
    switch (statement.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef: function(*statement.as<pp::FunctionDef>()); break;
      case StmtKind::ClassDef: {
        const auto* definition = statement.as<pp::ClassDef>();
        const bool enumeration = is_enumeration_class(*definition);
        ++class_depth_;
        // LeaveClass sits below the members and below any method bodies pushed later, so
        // class_depth_ stays raised while they are processed.
        stack_.push_back(Step{StepKind::LeaveClass, node});
        for (std::size_t i = definition->body.size(); i-- > 0;) {
          stack_.push_back(Step{StepKind::ClassMember, ShapeNode::statement(definition->body[i]), enumeration});
        }
        break;
      }
      case StmtKind::AnnAssign: {
        const pp::Expr* target = statement.as<pp::AnnAssign>()->target;
        // At module level (no scope) this does nothing. Inside a function it marks the name, so a
        // later plain assignment to it is not reported.
        if (!scopes_.empty() && target->kind == ExprKind::Name) scopes_.back().insert(target->as<pp::Name>()->id);
        break;
      }
      case StmtKind::Assign:
      case StmtKind::AugAssign: assignment(statement); break;
      // Statements such as if, for, with and try are opened up so the statements nested in them
      // are visited.
      default: push_statement_children(node); break;
    }
  }
}

// Inside a class, a first positional parameter named self or cls gets no parameter row. Outside a
// class such a parameter still enters the scope, but it gets a row when it has no annotation.
void AnnotationVisitor::function(const pp::FunctionDef& definition) {
  std::string_view receiver;
  if (class_depth_ != 0) {
    const pp::Arg* first = first_positional(*definition.args);
    if (first != nullptr && is_receiver_name(first->name.name)) receiver = first->name.name;
  }
  NameSet scope;
  for (const pp::Arg* parameter : ordered_parameters(definition)) {
    const std::string_view name = parameter->name.name;
    if (parameter->annotation != nullptr || is_receiver_name(name)) scope.insert(name);
    if (parameter->annotation != nullptr || (!receiver.empty() && name == receiver)) continue;
    const auto [line, column] = start_of(ShapeNode{ShapeVariant::Parameter, parameter}, index_, source_);
    rows_.parameters.push_back(NamedLocationRow{std::string(name), line, column});
  }
  // Each function without a return annotation gets one row in returns, placed at the start of its
  // definition.
  if (definition.returns == nullptr) {
    const auto [line, column] = start_of(ShapeNode::statement(&definition), index_, source_);
    rows_.returns.push_back(NamedLocationRow{std::string(definition.name.name), line, column});
  }
  // The scope covers the whole body. def f(x: int): x = 1 yields no local row, but def f(x): x = 1
  // does, because unannotated parameters are not added to the scope.
  scopes_.push_back(std::move(scope));
  // CloseScope is pushed beneath the body steps, so the scope is popped only after the last body
  // statement.
  stack_.push_back(Step{StepKind::CloseScope, ShapeNode::statement(&definition)});
  for (std::size_t i = definition.body.size(); i-- > 0;) {
    stack_.push_back(Step{StepKind::Visit, ShapeNode::statement(definition.body[i])});
  }
}

void AnnotationVisitor::assignment(const pp::Stmt& statement) {
  // Assignments outside every function never produce local rows.
  if (scopes_.empty()) return;
  std::vector<const pp::Expr*> targets;
  push_targets(statement, targets);
  bool literal = false;
  if (statement.kind == StmtKind::Assign) {
    const auto* assign = statement.as<pp::Assign>();
    // True only for a single bare-name target with a literal value: x = 3 is true, while x = y =
    // 3, a, b = 1, 2 and every augmented assignment are false.
    literal = assign->targets.size() == 1 && assign->targets[0]->kind == ExprKind::Name &&
              is_literal_value(assign->value);
  }
  NameSet& seen = scopes_.back();
  for (const pp::Expr* target : targets) {
    if (target->kind != ExprKind::Name) continue;
    const std::string_view name = target->as<pp::Name>()->id;
    // "_" is never reported. insert fails for a name that is already assigned or annotated, so x =
    // 1 followed by x = 2 yields one row.
    if (name == "_" || !seen.insert(name).second) continue;
    const auto [line, column] = start_of(ShapeNode::expression(target), index_, source_);
    rows_.locals.push_back(LocalAnnotationRow{std::string(name), line, column, literal});
  }
}

void AnnotationVisitor::push_statement_children(const ShapeNode& node) {
  // scratch_ is reused across calls. That works because each Step below stores its own copy of the
  // ShapeNode.
  scratch_.clear();
  children(node, scratch_);
  // Pushed in reverse so the first child pops first.
  for (std::size_t i = scratch_.size(); i-- > 0;) {
    if (holds_statements(scratch_[i])) stack_.push_back(Step{StepKind::Visit, scratch_[i]});
  }
}

}  // namespace vorlen::facts
