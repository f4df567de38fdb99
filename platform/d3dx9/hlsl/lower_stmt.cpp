// Lowering of statements: blocks, branches (flattened into selects, or real
// if/else where the profile has flow control and the code asks for it),
// loops (unrolled when their bounds are known, rep/breakc otherwise),
// function inlining, returns, breaks and discards.
#include "d3dx9/hlsl/lower_internal.h"

namespace winlin::hlsl {

namespace {
// Number of passes Loop unrolls before giving up, when the statement carries no positive unroll
// count of its own; such a count replaces this limit, even with a larger one.
constexpr int kMaxUnroll = 1024;
// InlineCall reports an error instead of nesting deeper than this, alongside its check for a
// function that is already being inlined.
constexpr int kMaxInlineDepth = 32;
}  // namespace

// Tells whether the current path has already left, as a 0 or 1 flag: the innermost call's returned
// flag joined with the broken and continued flags on loops_. A constant 0 means the code runs, a
// constant 1 that it is unreachable, and a computed value that some paths have left, so writes
// need a select.
Lowerer::Comps Lowerer::Inactive() {
  Comps off = {ConstComp(0)};
  if (!frames_.empty()) {
    auto it = env_.find(frames_.back().returned);
    if (it != env_.end()) off = it->second.comps;
  }
  for (const LoopFrame& l : loops_) {
    // A switch outside a loop has a null continued flag; it has no entry in env_ and is skipped
    // like a flag that is still a constant 0.
    for (Variable* v : {l.broken, l.continued}) {
      auto it = env_.find(v);
      if (it == env_.end() || (it->second.comps[0].isConst && it->second.comps[0].value == 0)) continue;
      // The flags are 0 or 1: max(0, flag) is the flag.
      off = off[0].isConst && off[0].value == 0 ? it->second.comps : Max(off, it->second.comps, SourceLoc());
    }
  }
  return off;
}

// Writes a variable so that paths which have already left keep its old value. After "if (c) return
// 1; return 2;" the first return leaves returned equal to c, so the second stores Select(c, 1, 2)
// in the return value.
void Lowerer::Assign(const Variable* v, Value value) {
  // Loop puts its counters here while it evaluates the step, so they take the new value whatever
  // the flags say.
  if (unguarded_.count(v)) {
    if (value.type == nullptr) value.type = v->type;
    env_[v] = value;
    return;
  }
  Comps off = Inactive();
  if (off[0].isConst && off[0].value != 0) return;  // unreachable code
  if (!(off[0].isConst && off[0].value == 0)) {
    auto it = env_.find(v);
    // The old and new values can only be selected component by component, so a variable with no
    // entry, or one of another size, takes the new value as it is.
    if (it != env_.end() && it->second.comps.size() == value.comps.size())
      value.comps = Select(off, it->second.comps, value.comps, v->loc);
  }
  if (value.type == nullptr || static_cast<int>(value.comps.size()) == ScalarCount(v->type)) value.type = v->type;
  env_[v] = value;
}

// Joins the environments left by two branches: components from a where cond is set, from b
// elsewhere. Variables present in only one of them are dropped, which ends the life of branch
// locals.
void Lowerer::Merge(const Comps& cond, const Env& a, const Env& b) {
  Env merged;
  for (const auto& [var, va] : a) {
    auto it = b.find(var);
    if (it == b.end()) continue;  // declared in one branch only
    const Value& vb = it->second;
    if (va.comps.size() != vb.comps.size()) {
      merged[var] = va;
      continue;
    }
    Value v = va;
    bool same = true;
    // A value both branches agree on needs no select, and a constant stays a constant that later
    // conditions can fold.
    for (size_t i = 0; i < va.comps.size(); ++i) same = same && va.comps[i] == vb.comps[i];
    if (!same) v.comps = Select(cond, va.comps, vb.comps, var->loc);
    merged[var] = v;
  }
  env_ = std::move(merged);
}

void Lowerer::Block(const std::vector<Stmt*>& body) {
  for (const Stmt* s : body) {
    if (Failed()) return;
    // Asked again before each statement, because the one before may have returned or broken. Only
    // a constant flag stops the lowering; with a computed one the statements are still lowered and
    // Assign guards their writes.
    Comps off = Inactive();
    if (off[0].isConst && off[0].value != 0) return;  // after return/break
    Statement(s);
  }
}

static bool HasAttribute(const Stmt* s, const char* name) {
  for (const std::string& a : s->attributes)
    if (a == name) return true;
  return false;
}

void Lowerer::Statement(const Stmt* s) {
  if (Failed()) return;
  switch (s->kind) {
    case StmtKind::Block: Block(s->body); return;
    case StmtKind::Empty: return;
    case StmtKind::ExprStmt: Eval(s->expr); return;
    case StmtKind::Decl:
      for (Variable* v : s->decls) {
        if (v->storage & kStatic) {
          // A static local keeps the first value it was given.
          if (env_.count(v)) continue;
        }
        Value init;
        if (v->init) init = EvalConvert(Eval(v->init), v->type, v->loc);
        else init = ZeroValue(v->type);
        env_[v] = init;  // a fresh variable: no guard needed
      }
      return;
    case StmtKind::If: If(s); return;
    case StmtKind::Switch: Switch(s); return;
    case StmtKind::Case: return;  // lowered by Switch
    case StmtKind::For:
    case StmtKind::While:
    case StmtKind::Do: Loop(s); return;
    case StmtKind::Break:
    case StmtKind::Continue: {
      // loops_ also holds an entry for each enclosing switch, and InlineCall empties it for the
      // callee, so a break cannot reach a loop of the caller.
      if (loops_.empty()) {
        Fail(s->loc, 3518, "break or continue outside a loop");
        return;
      }
      Variable* flag = s->kind == StmtKind::Break ? loops_.back().broken : loops_.back().continued;
      if (!flag) {
        Fail(s->loc, 3518, "continue outside a loop");
        return;
      }
      // Going through Assign matters: on a path that has already hit a continue, a later break
      // must not set its flag.
      Assign(flag, Scalar(1));
      return;
    }
    case StmtKind::Return: {
      // A copy: evaluating the value may inline calls, which grow frames_.
      const FunctionFrame f = frames_.back();
      if (s->expr) {
        Value v = EvalConvert(Eval(s->expr), f.retVal->type, s->loc);
        // The value has to be stored before the returned flag is raised; in the other order the
        // flag would make Assign treat this very write as unreachable.
        Assign(f.retVal, v);
      }
      Assign(f.returned, Scalar(1));
      return;
    }
    case StmtKind::Discard: {
      if (!prof_.pixel) {
        Fail(s->loc, 3077, "discard is only allowed in pixel shaders");
        return;
      }
      // texkill drops the pixel when a tested component is negative. The product is 1 only where
      // the flattened branches are taken and the path has not left, so its negation is -1 there
      // and zero elsewhere, which keeps the pixel.
      Comps on = pathCond_;
      Comps off = Inactive();
      on = Mul(on, Not(off, s->loc), s->loc);
      Comps v = Neg(on);
      ir::Inst k;
      k.op = Op::TexKill;
      k.hasDst = false;
      k.loc = s->loc;
      k.src[0] = Operand(Copy({v[0], v[0], v[0], v[0]}, s->loc), s->loc);
      k.nsrc = 1;
      prog_.code.push_back(k);
      return;
    }
  }
}

// Both branches run; each variable then takes its value from the branch
// the condition picks.
void Lowerer::FlatIf(const Comps& c, const Stmt* thenS, const Stmt* elseS, const SourceLoc& loc) {
  Env before = env_;
  Comps outer = pathCond_;
  // Conditions are 0 or 1, so the product is a logical and with the enclosing branches. Discard
  // reads it, since flattened code runs on both sides.
  pathCond_ = Mul(outer, c, loc);
  Statement(thenS);
  Env afterThen = std::move(env_);
  // The else side must start from the state before the if, not from what the then side wrote. With
  // no else statement this state goes to Merge unchanged, so variables keep their old values where
  // c is false.
  env_ = before;
  pathCond_ = Mul(outer, Not(c, loc), loc);
  if (elseS) Statement(elseS);
  pathCond_ = outer;
  Env afterElse = std::move(env_);
  Merge(c, afterThen, afterElse);
}

// a || b for booleans held as 0 or 1.
Lowerer::Comps Lowerer::Or(const Comps& a, const Comps& b, const SourceLoc& loc) {
  auto isConst = [](const Comps& x, float v) { return x.size() == 1 && x[0].isConst && x[0].value == v; };
  if (isConst(a, 0) || isConst(b, 1)) return b;
  if (isConst(b, 0) || isConst(a, 1)) return a;
  // Max keeps the result at 0 or 1 when both are set, where a sum would give 2.
  return Max(a, b, loc);
}

// A switch becomes a chain of flattened ifs: the code under a label runs
// once a label at or before it has matched (fall-through) until a break,
// which leaves the switch as it leaves a loop; continue still belongs to
// the enclosing loop.
void Lowerer::Switch(const Stmt* s) {
  Value selector = Eval(s->expr);
  if (Failed()) return;
  // One match flag per label, in source order. For "case 1: A; break; default: B; case 2: C;" and
  // a selector of 5 the flags are 0, 1, 0, and entered becomes 0, 1, 1, so B runs and falls
  // through into C.
  std::vector<Comps> matches(s->body.size());
  std::vector<float> labels;
  Comps anyCase = {ConstComp(0)};
  int defaultAt = -1;
  for (size_t i = 0; i < s->body.size(); ++i) {
    const Stmt* c = s->body[i];
    if (!c->expr) {
      // The default's place is remembered because code can fall into it and out of it like any
      // other label.
      defaultAt = static_cast<int>(i);
      continue;
    }
    Value label = Eval(c->expr);
    if (!label.IsConst() || label.comps.size() != 1) {
      Fail(c->expr->loc, 3020, "a case label must be a constant integer expression");
      return;
    }
    float v = label.comps[0].value;
    for (float seen : labels)
      if (seen == v) {
        Fail(c->loc, 3522, "the case label " + std::to_string(static_cast<long long>(v)) + " is used twice");
        return;
      }
    labels.push_back(v);
    matches[i] = Equal(selector.comps, label.comps, c->loc);
    anyCase = Or(anyCase, matches[i], c->loc);
  }
  // Filled in after the first pass over the labels, since default matches only when no label does,
  // including those written after it.
  if (defaultAt >= 0) matches[static_cast<size_t>(defaultAt)] = Not(anyCase, s->loc);
  auto* broken = m_.New<Variable>();
  broken->name = "$broken";
  broken->type = m_.Scalar(Base::Bool);
  env_[broken] = Scalar(0);
  // The switch has a broken flag of its own but shares the enclosing loop's continued flag, so
  // continue inside it ends the loop's pass.
  loops_.push_back({broken, loops_.empty() ? nullptr : loops_.back().continued});
  Comps entered = {ConstComp(0)};
  for (size_t i = 0; i < s->body.size() && !Failed(); ++i) {
    // Updated before empty bodies are skipped, so that in "case 1: case 2: A;" a match on 1 still
    // reaches A.
    entered = Or(entered, matches[i], s->body[i]->loc);
    const Stmt* code = s->body[i]->body[0];
    if (code->body.empty()) continue;
    Comps off = Inactive();
    if (off[0].isConst && off[0].value != 0) break;  // every path has left the switch
    // With a constant selector the flag is known, and the code is either lowered directly or left
    // out, with no selects.
    if (entered[0].isConst) {
      if (entered[0].value != 0) Statement(code);
      continue;
    }
    FlatIf(entered, code, nullptr, s->body[i]->loc);
  }
  // Inactive stops reading this broken flag once the entry is gone, so paths that broke out of the
  // switch go on after it.
  loops_.pop_back();
}

void Lowerer::If(const Stmt* s) {
  // A comparison of two scalars: its operands are kept for if_gt and the
  // other comparing forms (IEEE results, NaN compares false).
  const Expr* ce = s->expr;
  while (ce->kind == ExprKind::Cast && ce->implicit && !ce->args.empty()) ce = ce->args[0];
  static const std::pair<const char*, uint8_t> kForms[] = {{">", ir::kGt}, {"<", ir::kLt}, {">=", ir::kGe},
                                                           {"<=", ir::kLe}, {"==", ir::kEq}, {"!=", ir::kNe}};
  uint8_t form = 0;
  if (ce->kind == ExprKind::Binary && ce->args.size() == 2 && ce->args[0]->type && ce->args[1]->type &&
      ce->args[0]->type->Components() == 1 && ce->args[1]->type->Components() == 1 &&
      ce->args[0]->type->base != Base::Bool)
    for (const auto& f : kForms)
      if (ce->op == f.first) form = f.second;
  Value left, right, c;
  if (form) {
    // Each operand is evaluated once, and both the condition and the if instruction below use the
    // results, so side effects are not repeated.
    left = Eval(ce->args[0]);
    right = Eval(ce->args[1]);
    if (Failed()) return;
    const SourceLoc& l = ce->loc;
    switch (form) {
      // There is no greater-than helper here: a > b is lowered as b < a, and a <= b below as b >=
      // a.
      case ir::kGt: c.comps = Less(right.comps, left.comps, l); break;
      case ir::kLt: c.comps = Less(left.comps, right.comps, l); break;
      case ir::kGe: c.comps = GreaterEq(left.comps, right.comps, l); break;
      case ir::kLe: c.comps = GreaterEq(right.comps, left.comps, l); break;
      case ir::kEq: c.comps = Equal(left.comps, right.comps, l); break;
      default: c.comps = Not(Equal(left.comps, right.comps, l), l); break;
    }
    c.type = m_.Scalar(Base::Bool);
  } else {
    c = Eval(s->expr);
  }
  if (Failed()) return;
  const Stmt* thenS = s->body[0];
  const Stmt* elseS = s->body.size() > 1 ? s->body[1] : nullptr;
  // Only the chosen branch is lowered, so the other one emits no code and reports no errors from
  // its lowering.
  if (c.IsConst()) {
    if (c.comps[0].value != 0) Statement(thenS);
    else if (elseS) Statement(elseS);
    return;
  }
  // A real branch needs a capable profile and no setting against it, and then a request from
  // either the attribute or the option. Otherwise FlatIf runs both sides.
  bool dynamic = prof_.dynamicFlow && !constants_ && !opt_.avoidFlowControl && !HasAttribute(s, "flatten") &&
                 (HasAttribute(s, "branch") || opt_.preferFlowControl);
  if (HasAttribute(s, "branch") && !prof_.dynamicFlow)
    diags_.Warning(s->loc, 3554, "[branch] needs a profile with dynamic flow control; the branch is flattened");
  if (!dynamic) {
    FlatIf(c.comps, thenS, elseS, s->loc);
    return;
  }
  // if_ne c, 0 ... else ... endif, with each changed variable in a home
  // register written at the end of both branches.
  ir::Inst in;
  in.op = Op::Ifc;
  in.control = ir::kNe;
  in.hasDst = false;
  in.loc = s->loc;
  in.src[0] = OperandScalar(c.comps[0], s->loc);
  in.src[1] = LiteralOperand({0.0f});
  if (form && !left.comps.empty() && !right.comps.empty()) {
    // if_gt a, b: the comparison computed above is left to dead code.
    in.control = form;
    in.src[0] = OperandScalar(left.comps[0], s->loc);
    in.src[1] = OperandScalar(right.comps[0], s->loc);
  }
  in.nsrc = 2;
  Env before = env_;
  size_t ifAt = prog_.code.size();
  prog_.code.push_back(in);
  ++dynamicDepth_;
  FlowBarrier();
  Statement(thenS);
  Env afterThen = env_;
  // The index of the else instruction, which is where the moves that end the then branch are
  // inserted later.
  size_t elseAt = prog_.code.size();
  ir::Inst el;
  el.op = Op::Else;
  el.hasDst = false;
  prog_.code.push_back(el);
  FlowBarrier();
  env_ = before;
  if (elseS) Statement(elseS);
  Env afterElse = env_;
  size_t endAt = prog_.code.size();
  --dynamicDepth_;
  // Homes for the variables either branch changed.
  std::vector<ir::Inst> preIf, endThen, endElse;
  Env merged;
  // Walking the state before the if leaves out variables declared inside a branch. Only one branch
  // runs, so a variable that either one changed must end up in the same register on both sides.
  for (const auto& [var, vb] : before) {
    auto ta = afterThen.find(var), tb = afterElse.find(var);
    if (ta == afterThen.end() || tb == afterElse.end()) continue;
    bool same = ta->second.comps.size() == tb->second.comps.size() && ta->second.comps.size() == vb.comps.size();
    for (size_t i = 0; same && i < vb.comps.size(); ++i)
      same = ta->second.comps[i] == vb.comps[i] && tb->second.comps[i] == vb.comps[i];
    if (same) {
      merged[var] = vb;
      continue;
    }
    Value home;
    home.type = vb.type;
    // One register holds up to four components: nine are split into groups of 4, 4 and 1. The
    // write mask has the low n bits set, so n = 3 gives 7, that is xyz.
    for (size_t base = 0; base < vb.comps.size(); base += 4) {
      int t = NewTemp();
      size_t n = std::min<size_t>(4, vb.comps.size() - base);
      Comps hc = ResultComps(t, static_cast<int>(n));
      home.comps.insert(home.comps.end(), hc.begin(), hc.end());
      auto writeFrom = [&](const Value& v, std::vector<ir::Inst>* out) {
        // Operand may append instructions at the end of the program. They are cut off again and
        // put in the list ahead of their move, so that they run inside the right branch.
        size_t mark = prog_.code.size();
        ir::Src src = Operand(Comps(v.comps.begin() + static_cast<long>(base), v.comps.begin() + static_cast<long>(base + n)), s->loc);
        // Gathers emitted by Operand belong to the same place.
        out->insert(out->end(), prog_.code.begin() + static_cast<long>(mark), prog_.code.end());
        prog_.code.resize(mark);
        ir::Inst mv;
        mv.op = Op::Mov;
        mv.loc = s->loc;
        mv.dst.reg.file = ir::File::Temp;
        mv.dst.reg.index = t;
        mv.dst.mask = static_cast<uint8_t>((1u << n) - 1);
        mv.src[0] = src;
        mv.nsrc = 1;
        out->push_back(mv);
      };
      writeFrom(afterThen[var], &endThen);
      writeFrom(afterElse[var], &endElse);
    }
    merged[var] = home;
  }
  (void)preIf;
  // The later position goes first. With elseAt 10 and endAt 15, inserting two moves at 10 first
  // would shift the end of the else branch to 17 and make endAt wrong.
  prog_.code.insert(prog_.code.begin() + static_cast<long>(endAt), endElse.begin(), endElse.end());
  prog_.code.insert(prog_.code.begin() + static_cast<long>(elseAt), endThen.begin(), endThen.end());
  ir::Inst endif;
  endif.op = Op::EndIf;
  endif.hasDst = false;
  prog_.code.push_back(endif);
  FlowBarrier();
  (void)ifAt;
  env_ = std::move(merged);
}

// Gathers the variables an expression may write, which DynamicLoop must keep in fixed registers.
// It follows the tree, not the values, so a write on a path that is never taken counts too.
void Lowerer::CollectAssignedExpr(const Expr* e, VariableSet* out) {
  if (!e) return;
  // Finds the variable under swizzles, fields and indexes: a write to m[i].xy marks the whole of
  // m.
  auto root = [](const Expr* x) {
    while (x && (x->kind == ExprKind::Swizzle || x->kind == ExprKind::Field || x->kind == ExprKind::Index))
      x = x->args[0];
    return x && x->kind == ExprKind::VarRef ? x->var : nullptr;
  };
  if (e->kind == ExprKind::Assign || (e->kind == ExprKind::Unary && (e->op == "++" || e->op == "--"))) {
    if (const Variable* v = root(e->args[0])) out->insert(v);
  }
  // These intrinsics return results through the arguments after the first.
  if (e->kind == ExprKind::Intrinsic && (e->op == "sincos" || e->op == "modf" || e->op == "frexp")) {
    for (size_t i = 1; i < e->args.size(); ++i)
      if (const Variable* v = root(e->args[i])) out->insert(v);
  }
  if (e->kind == ExprKind::Call) {
    for (size_t i = 0; i < e->args.size() && i < e->func->params.size(); ++i)
      if (e->func->params[i]->storage & kOut)
        if (const Variable* v = root(e->args[i])) out->insert(v);
    // Static globals a callee writes.
    if (e->func->body && !e->func->inlining) {
      e->func->inlining = true;
      VariableSet inner;
      CollectAssigned(e->func->body, &inner);
      e->func->inlining = false;
      for (const Variable* v : inner)
        if (v->global) out->insert(v);
    }
  }
  for (const Expr* a : e->args) CollectAssignedExpr(a, out);
}

// Covers the condition, step, init and nested statements. Declared variables are not added
// themselves, only what their initializers write.
void Lowerer::CollectAssigned(const Stmt* s, VariableSet* out) {
  if (!s) return;
  CollectAssignedExpr(s->expr, out);
  CollectAssignedExpr(s->step, out);
  CollectAssigned(s->init, out);
  for (const Stmt* b : s->body) CollectAssigned(b, out);
  for (const Variable* v : s->decls) CollectAssignedExpr(v->init, out);
}

// Tries three ways in order: a real loop at once if it is asked for and possible, then unrolling
// by running the body while the condition folds to a constant, then a real loop after undoing the
// attempt.
void Lowerer::Loop(const Stmt* s) {
  if (s->init) Statement(s->init);
  const Stmt* body = s->body[0];
  bool wantLoop = HasAttribute(s, "loop") || (opt_.preferFlowControl && !HasAttribute(s, "unroll"));
  if (wantLoop && prof_.dynamicFlow && !constants_) {
    VariableSet assigned;
    CollectAssigned(s, &assigned);
    DynamicLoop(s, assigned);
    return;
  }
  // Unroll, keeping everything so that a loop whose bounds turn out not to
  // be known can still become a real loop.
  Env saveEnv = env_;
  size_t saveCode = prog_.code.size();
  int saveTemps = prog_.tempCount;
  auto saveLiterals = prog_.literals;
  auto* broken = m_.New<Variable>();
  auto* continued = m_.New<Variable>();
  broken->name = "$broken";
  continued->name = "$continued";
  broken->type = continued->type = m_.Scalar(Base::Bool);
  env_[broken] = Scalar(0);
  env_[continued] = Scalar(0);
  loops_.push_back({broken, continued});
  bool known = true;
  int limit = s->unrollCount > 0 ? s->unrollCount : kMaxUnroll;
  int iterations = 0;
  bool first = true;
  // The counters the for statement declares are stepped without the break
  // guard, so that a break under a computed condition leaves the loop
  // condition known (they go out of scope with the loop).
  VariableSet counters;
  if (s->init && s->init->kind == StmtKind::Decl) counters.insert(s->init->decls.begin(), s->init->decls.end());
  auto step = [&]() {
    if (!s->step) return;
    // The previous set is put back afterwards, because this loop may itself be lowered while an
    // outer one has counters listed. In "for (int i = 0; i < 4; ++i) if (x > i) break;" a guarded
    // step would make i a select after the first pass, and i < 4 would no longer fold.
    auto saved = std::move(unguarded_);
    unguarded_ = counters;
    Eval(s->step);
    unguarded_ = std::move(saved);
  };
  while (!Failed()) {
    if (s->kind != StmtKind::Do || !first) {
      if (s->expr) {
        Value c = Eval(s->expr);
        if (!c.IsConst()) {
          known = false;
          break;
        }
        if (c.comps[0].value == 0) break;
      }
    }
    first = false;
    Comps off = Inactive();
    if (off[0].isConst && off[0].value != 0) break;
    // The condition is tested before the pass is counted, so with a limit of 4 a for loop of
    // exactly four passes ends normally; only a fifth pass exceeds it.
    if (++iterations > limit) {
      known = false;
      break;
    }
    env_[continued] = Scalar(0);
    Statement(body);
    // A continue skips the rest of the body but not the step, so the flag is cleared before the
    // step runs. The broken flag stays set for the passes that follow.
    env_[continued] = Scalar(0);
    step();
    if (s->kind == StmtKind::Do && s->expr) {
      Value c = Eval(s->expr);
      if (!c.IsConst()) {
        known = false;
        break;
      }
      if (c.comps[0].value == 0) break;
    }
  }
  loops_.pop_back();
  env_.erase(broken);
  env_.erase(continued);
  if (known || Failed()) return;
  // The attempt is undone as a whole: variables, emitted code, temporaries and literals go back to
  // where they stood, so the real loop does not follow half an unrolled one.
  env_ = saveEnv;
  prog_.code.resize(saveCode);
  prog_.tempCount = saveTemps;
  prog_.literals = saveLiterals;
  if (!prof_.dynamicFlow || constants_) {
    // The iteration count tells the two failures apart: above the limit the loop ran too long,
    // otherwise its condition did not fold.
    Fail(s->loc, 3511, iterations > limit
                           ? "unable to unroll loop, loop does not appear to terminate in a timely manner (" +
                                 std::to_string(limit) + " iterations)"
                           : "unable to unroll loop: its bounds are not known at compile time and " + prof_.name +
                                 " has no dynamic flow control");
    return;
  }
  VariableSet assigned;
  CollectAssigned(s, &assigned);
  // The init statement ran again above only through saveEnv; redo it.
  if (s->init) Statement(s->init);
  DynamicLoop(s, assigned);
}

// The body is lowered once but runs many times, so each variable it changes must sit in the same
// register at the start of each pass. Values are copied to these homes before the loop, and
// writeBack returns them there at the end of the pass.
void Lowerer::DynamicLoop(const Stmt* s, const VariableSet& assignedIn) {
  VariableSet assigned = assignedIn;
  auto* broken = m_.New<Variable>();
  auto* continued = m_.New<Variable>();
  auto* stop = m_.New<Variable>();
  broken->type = continued->type = stop->type = m_.Scalar(Base::Bool);
  broken->name = "$broken";
  continued->name = "$continued";
  env_[broken] = Scalar(0);
  env_[continued] = Scalar(0);
  assigned.insert(broken);
  if (!frames_.empty()) {
    // A return inside the loop has to be visible after it, so the flag and the value of the
    // current call get homes as well.
    assigned.insert(frames_.back().returned);
    assigned.insert(frames_.back().retVal);
  }
  // Every variable the loop changes lives in a home register across it.
  VariableMap<Value> homes;
  for (const Variable* v : assigned) {
    auto it = env_.find(v);
    // Variables declared inside the loop have no value yet and carry nothing between passes. The
    // next check skips the empty value of a void return.
    if (it == env_.end()) continue;
    if (it->second.comps.empty()) continue;
    Value home;
    home.type = it->second.type;
    for (size_t base = 0; base < it->second.comps.size(); base += 4) {
      size_t n = std::min<size_t>(4, it->second.comps.size() - base);
      // Even a constant gets a register: a counter starting at 0 must not be folded as 0 in the
      // body, since later passes see other values.
      Comps c = Copy(Comps(it->second.comps.begin() + static_cast<long>(base),
                           it->second.comps.begin() + static_cast<long>(base + n)),
                     s->loc);
      home.comps.insert(home.comps.end(), c.begin(), c.end());
    }
    homes[v] = home;
    env_[v] = home;
  }
  auto writeBack = [&]() {
    for (auto& [v, home] : homes) {
      const Value& cur = env_[v];
      for (size_t base = 0; base < home.comps.size(); base += 4) {
        size_t n = std::min<size_t>(4, home.comps.size() - base);
        bool same = true;
        for (size_t i = 0; i < n; ++i) same = same && cur.comps[base + i] == home.comps[base + i];
        if (same) continue;
        ir::Inst mv;
        mv.op = Op::Mov;
        mv.loc = s->loc;
        mv.dst.reg.file = ir::File::Temp;
        mv.dst.reg.index = home.comps[base].reg.index;
        mv.dst.mask = static_cast<uint8_t>((1u << n) - 1);
        mv.src[0] = Operand(Comps(cur.comps.begin() + static_cast<long>(base), cur.comps.begin() + static_cast<long>(base + n)), s->loc);
        mv.nsrc = 1;
        prog_.code.push_back(mv);
      }
      // The environment points at the homes again, because both the next pass and the code after
      // the loop read them.
      env_[v] = home;
    }
  };
  // rep 255 { rep 255 { ... } } gives up to 65025 iterations.
  if (prog_.intLiterals.empty()) prog_.intLiterals.push_back({255, 0, 0, 0});
  auto rep = [&](Op op) {
    ir::Inst in;
    in.op = op;
    in.hasDst = false;
    in.loc = s->loc;
    if (op == Op::Rep) {
      in.src[0].reg.file = ir::File::IntConst;
      in.src[0].reg.index = 0;
      in.nsrc = 1;
    }
    prog_.code.push_back(in);
  };
  // The stop flag has its own register because it is tested twice: to leave the inner rep, and
  // after it to tell a finished loop from one that merely used up 255 passes.
  int stopTemp = NewTemp();
  Comps stopComps = ResultComps(stopTemp, 1);
  auto breakOn = [&](const Comps& cond) {
    ir::Inst in;
    in.op = Op::BreakC;
    in.control = ir::kNe;
    in.hasDst = false;
    in.loc = s->loc;
    in.src[0] = OperandScalar(cond[0], s->loc);
    in.src[1] = LiteralOperand({0.0f});
    in.nsrc = 2;
    prog_.code.push_back(in);
  };
  // The stop flag starts clear.
  {
    ir::Inst mv;
    mv.op = Op::Mov;
    mv.dst.reg.file = ir::File::Temp;
    mv.dst.reg.index = stopTemp;
    mv.dst.mask = 1;
    mv.src[0] = LiteralOperand({0.0f});
    mv.nsrc = 1;
    prog_.code.push_back(mv);
  }
  rep(Op::Rep);
  rep(Op::Rep);
  FlowBarrier();
  loops_.push_back({broken, continued});
  ++dynamicDepth_;
  bool first = true;
  // Condition at the top (for, while); do-while tests at the bottom.
  Comps halt = Max(env_[broken].comps, frames_.empty() ? Comps{ConstComp(0)} : env_[frames_.back().returned].comps,
                   s->loc);
  if (s->kind != StmtKind::Do && s->expr) {
    Value c = Eval(s->expr);
    halt = Max(halt, Not(c.comps, s->loc), s->loc);
  }
  (void)first;
  {
    ir::Inst mv;
    mv.op = Op::Mov;
    mv.dst.reg.file = ir::File::Temp;
    mv.dst.reg.index = stopTemp;
    mv.dst.mask = 1;
    mv.src[0] = OperandScalar(halt[0], s->loc);
    mv.nsrc = 1;
    prog_.code.push_back(mv);
  }
  breakOn(stopComps);
  // Past the break the loop is running: no break, no return yet.
  env_[broken] = Scalar(0);
  if (!frames_.empty()) env_[frames_.back().returned] = Scalar(0);
  env_[continued] = Scalar(0);
  Statement(s->body[0]);
  // Cleared so that the step also runs on paths that hit a continue.
  env_[continued] = Scalar(0);
  if (s->step) Eval(s->step);
  if (s->kind == StmtKind::Do && s->expr) {
    Value c = Eval(s->expr);
    Comps notC = Not(c.comps, s->loc);
    Value b = env_[broken];
    // A false do-while condition is recorded as a break. The test at the top of the next pass then
    // stops the loop before the body runs again.
    env_[broken].comps = Max(b.comps, notC, s->loc);
  }
  writeBack();
  --dynamicDepth_;
  loops_.pop_back();
  rep(Op::EndRep);
  // For 300 passes the inner rep runs 255 with the flag at 0, so the outer one goes round. The
  // second inner rep does 45 more, its next test sets the flag, and both loops are left.
  breakOn(stopComps);
  rep(Op::EndRep);
  FlowBarrier();
  env_.erase(broken);
  env_.erase(continued);
}

// Expands a call in place: the arguments become the parameters' values, the body is lowered in a
// frame of its own, and the result is read from a return variable. On an error it still returns
// zeros, so the caller has a value to work with.
Value Lowerer::InlineCall(Function* f, const std::vector<const Expr*>& args, const SourceLoc& loc) {
  if (!f->body) {
    Fail(loc, 3080, "'" + f->name + "': function is declared but has no body");
    return ZeroValue(f->returnType->kind == Type::Void ? m_.Scalar(Base::Float) : f->returnType);
  }
  if (f->inlining || depth_ >= kMaxInlineDepth) {
    Fail(loc, 3500, "recursive call to '" + f->name + "' (recursion is not allowed)");
    return ZeroValue(f->returnType->kind == Type::Void ? m_.Scalar(Base::Float) : f->returnType);
  }
  // Arguments are evaluated in the caller.
  std::vector<Value> values;
  for (size_t i = 0; i < f->params.size(); ++i) {
    Variable* p = f->params[i];
    // All arguments are evaluated before a parameter is bound, since evaluating one may inline the
    // same function and use the same parameter variables. Parameters that are not inputs start at
    // zero.
    if (p->storage & kIn) values.push_back(EvalConvert(Eval(args[i]), p->type, args[i]->loc));
    else values.push_back(ZeroValue(p->type));
  }
  // The callee's parameters and locals may shadow an outer call of the same
  // function (f(f(x)) evaluates the inner call first, so no overlap).
  Env saved;
  for (size_t i = 0; i < f->params.size(); ++i) {
    auto it = env_.find(f->params[i]);
    if (it != env_.end()) saved[f->params[i]] = it->second;
    env_[f->params[i]] = values[i];
  }
  // Fresh variables for each call, so two expansions of one function do not share a result or a
  // flag.
  auto* retVal = m_.New<Variable>();
  auto* returned = m_.New<Variable>();
  retVal->type = f->returnType;
  returned->type = m_.Scalar(Base::Bool);
  retVal->name = "$return";
  returned->name = "$returned";
  env_[retVal] = f->returnType->kind == Type::Void ? Value{} : ZeroValue(f->returnType);
  env_[returned] = Scalar(0);
  frames_.push_back({retVal, returned});
  // The caller's loops are set aside, so that in the callee Inactive reads only the callee's own
  // flags.
  auto savedLoops = std::move(loops_);
  loops_.clear();
  f->inlining = true;
  ++depth_;
  Statement(f->body);
  --depth_;
  f->inlining = false;
  loops_ = std::move(savedLoops);
  // Popped before the out parameters are stored, so that Inactive answers for the caller again and
  // not for a callee that has returned.
  frames_.pop_back();
  Value result = env_[retVal];
  result.type = f->returnType;
  env_.erase(retVal);
  env_.erase(returned);
  // Out parameters go back to the caller's l-values.
  for (size_t i = 0; i < f->params.size(); ++i) {
    Variable* p = f->params[i];
    Value out = env_[p];
    if (p->storage & kOut) Store(args[i], EvalConvert(out, args[i]->type, args[i]->loc));
  }
  // Done last, because the out values are read from the parameters above. An outer expansion of
  // the same function gets its own values back; otherwise the parameters leave the environment.
  for (Variable* p : f->params) {
    auto it = saved.find(p);
    if (it != saved.end()) env_[p] = it->second;
    else env_.erase(p);
  }
  return result;
}

}  // namespace winlin::hlsl
