// Lowering of the intrinsic functions, each with the instructions of the
// profile (or an equivalent sequence where the profile lacks them).
#include <cfloat>
#include <cmath>

#include "d3dx9/hlsl/lower_internal.h"

namespace winlin::hlsl {

namespace {
// SinCos reduces its input with multiples of this, and the inverse functions in EvalIntrinsic use
// it to move an angle from the first quadrant to the right one.
constexpr float kPi = 3.14159265358979f;
}

// Sine and cosine. sincos of shader model 2 wants its input in [-pi, pi]
// and two constant registers; shader model 3 only the range.
Lowerer::Comps Lowerer::SinCos(const Comps& x, bool wantSin, bool wantCos, Comps* cosOut, const SourceLoc& loc) {
  // Input that is wholly constant is folded with the C library and emits no code. A single
  // non-constant component sends the whole vector down the instruction path.
  bool allConst = true;
  for (const Comp& c : x) allConst = allConst && c.isConst;
  Comps sinR, cosR;
  if (allConst) {
    for (const Comp& c : x) {
      sinR.push_back(ConstComp(std::sin(c.value)));
      cosR.push_back(ConstComp(std::cos(c.value)));
    }
    // cosOut is optional. With it the caller gets the cosine there and the sine as the return
    // value; without it the return value is whichever one was asked for.
    if (cosOut) *cosOut = cosR;
    return wantSin ? sinR : cosR;
  }
  // Range reduction: frac(x / 2pi + 0.5) * 2pi - pi.
  Comps t = Mad(x, {ConstComp(1.0f / (2 * kPi))}, {ConstComp(0.5f)}, loc);
  // Frac drops the whole turns, and the 0.5 added before it centres the result on zero. For x =
  // 4.712 (3pi/2): 0.75 + 0.5 = 1.25, frac gives 0.25, and 0.25 * 2pi - pi = -1.571, which has the
  // same sine and cosine as x.
  t = Frac(t, loc);
  t = Mad(t, {ConstComp(2 * kPi)}, {ConstComp(-kPi)}, loc);
  if (!prof_.hasSinCos) {
    // vs_1_1: Taylor series to the 11th power on the reduced range.
    Comps x2 = Mul(t, t, loc);
    // Evaluates the nested series from the innermost bracket outwards. For the sine, acc becomes 1
    // - x2/110, then 1 - x2/72 * acc, and so on to the divisor 6. The divisor tables are therefore
    // stored largest first, and the sine needs one last multiplication by t.
    auto series = [&](bool sine) {
      // sin: x(1 - x2/6 (1 - x2/20 (1 - x2/42 (1 - x2/72 (1 - x2/110)))))
      // cos: 1 - x2/2 (1 - x2/12 (1 - x2/30 (1 - x2/56 (1 - x2/90))))
      const float sinDiv[] = {110, 72, 42, 20, 6};
      const float cosDiv[] = {90, 56, 30, 12, 2};
      const float* d = sine ? sinDiv : cosDiv;
      Comps acc = {ConstComp(1)};
      for (int i = 0; i < 5; ++i) acc = Mad(Mul(x2, {ConstComp(-1.0f / d[i])}, loc), acc, {ConstComp(1)}, loc);
      return sine ? Mul(acc, t, loc) : acc;
    };
    if (wantSin) sinR = series(true);
    // Each series costs its own run of instructions, so a cosine nobody asked for is not emitted.
    if (wantCos || cosOut) cosR = series(false);
    if (cosOut) *cosOut = cosR;
    return wantSin ? sinR : cosR;
  }
  // The sincos instruction takes one scalar, so a vector argument gets one instruction and one
  // temporary per component.
  for (size_t i = 0; i < t.size(); ++i) {
    ir::Inst in;
    in.op = Op::SinCos;
    in.loc = loc;
    int temp = NewTemp();
    in.dst.reg.file = ir::File::Temp;
    in.dst.reg.index = temp;
    // The instruction writes the cosine to x and the sine to y. Masking out the unwanted one
    // leaves that component of the temporary unwritten.
    in.dst.mask = static_cast<uint8_t>((wantCos || cosOut ? 1 : 0) | (wantSin ? 2 : 0));
    if (!in.dst.mask) in.dst.mask = 2;
    ir::Src s = OperandScalar(t[i], loc);
    // A scalar source must name the same component in all four swizzle slots, so the first is
    // repeated.
    for (int k = 0; k < 4; ++k) s.swz[k] = s.swz[0];
    in.src[0] = s;
    in.nsrc = 1;
    if (prof_.major < 3) {
      // The documented series constants of sincos for shader model 2.
      in.src[1] = LiteralOperand({-1.5500992e-006f, -2.1701389e-005f, 0.0026041667f, 0.00026041668f});
      in.src[2] = LiteralOperand({-0.020833334f, -0.125f, 1.0f, 0.5f});
      in.nsrc = 3;
    }
    prog_.code.push_back(in);
    // Both components are recorded whatever the mask was. The one that was not requested names an
    // unwritten component, which does no harm because the return below and cosOut hand out just
    // the requested ones.
    Comps r = ResultComps(temp, 2);
    cosR.push_back(r[0]);
    sinR.push_back(r[1]);
  }
  if (cosOut) *cosOut = cosR;
  return wantSin ? sinR : cosR;
}

// Whether all comps come from one register (an operand without a gather).
static bool SingleRegister(const Lowerer::Comps& c) {
  // A constant has no register to share. The negate and absolute flags must agree as well, because
  // they apply to an operand as a whole and not to single components.
  for (const Comp& k : c)
    if (k.isConst || !(k.reg == c[0].reg) || k.neg != c[0].neg || k.abs != c[0].abs) return false;
  return true;
}

// Chooses the product by the type kinds of a and b, so both values must carry their static type,
// which EvalIntrinsic restores before the call. Matrix components are stored row by row. Each
// product with a matrix is reduced to vector times matrix: a matrix on the left of a vector is
// transposed first, and two matrices are multiplied one row of a at a time.
Lowerer::Comps Lowerer::MatMul(const Value& a, const Value& b, const Type* resultType, const SourceLoc& loc) {
  const Type* ta = a.type;
  const Type* tb = b.type;
  // Row i is the run of cols components from i * cols, while column j takes every cols-th
  // component from j on. In a 2x3 matrix row 1 is components 3, 4, 5 and column 1 is components 1
  // and 4.
  auto row = [](const Value& m, int i) {
    int cols = m.type->cols;
    return Comps(m.comps.begin() + i * cols, m.comps.begin() + (i + 1) * cols);
  };
  auto col = [](const Value& m, int j) {
    Comps c;
    for (int i = 0; i < m.type->rows; ++i) c.push_back(m.comps[static_cast<size_t>(i * m.type->cols + j)]);
    return c;
  };
  // v (n) x M (n x m): out_j = dot(v, column j), or a mad chain over rows.
  auto vecMat = [&](const Comps& v, const Value& m) {
    int n = m.type->rows, cols = m.type->cols;
    // A row or column is cheap when Operand can name it directly. One spread over several
    // registers must first be gathered with movs, which can cost more than the arithmetic.
    bool columnsCheap = true, rowsCheap = true;
    for (int j = 0; j < cols; ++j) columnsCheap = columnsCheap && SingleRegister(col(m, j));
    for (int i = 0; i < n; ++i) rowsCheap = rowsCheap && SingleRegister(row(m, i));
    // Terms with a constant zero drop out: count the instructions each way
    // (a mul or mad per live row, a dot product per live column).
    auto isZero = [](const Comp& c) { return c.isConst && c.value == 0; };
    // A row adds nothing to the sum if its factor in v is a constant zero or if its own components
    // are all constant zeros. Just constants count, as a register that happens to hold zero is not
    // known here.
    auto zeroRow = [&](int i) {
      if (isZero(v[static_cast<size_t>(i)])) return true;
      for (const Comp& c : row(m, i))
        if (!isZero(c)) return false;
      return true;
    };
    int liveRows = 0, liveColumns = 0;
    for (int i = 0; i < n; ++i) liveRows += zeroRow(i) ? 0 : 1;
    for (int j = 0; j < cols; ++j) {
      bool live = false;
      Comps c = col(m, j);
      for (int i = 0; i < n; ++i) live = live || (!isZero(c[static_cast<size_t>(i)]) && !isZero(v[static_cast<size_t>(i)]));
      liveColumns += live ? 1 : 0;
    }
    const bool sparse = liveRows < n;
    // When the rows sit in registers and the columns do not, the mad chain wins outright, since
    // each dot product would need a gather. The instruction counts decide only when both forms are
    // cheap, and then the chain must be strictly shorter.
    if (rowsCheap && (!columnsCheap || (sparse && liveRows < liveColumns))) {
      Comps acc;
      for (int i = 0; i < n; ++i) {
        // Skipping dead rows is what shortens the chain: with v = (x, y, z, 0) a four-row matrix
        // takes a mul and two mads. The first live row starts the sum with the mul, so acc stays
        // empty until then.
        if (zeroRow(i)) continue;
        acc = acc.empty() ? Mul({v[static_cast<size_t>(i)]}, row(m, i), loc)
                          : Mad({v[static_cast<size_t>(i)]}, row(m, i), acc, loc);
      }
      // With no live row nothing was emitted, and the product is a vector of constant zeros.
      return acc.empty() ? Comps(static_cast<size_t>(cols), ConstComp(0)) : acc;
    }
    Comps out;
    // The dot products of all columns share one temporary, allocated when the first is needed.
    // Column j writes component j of it, so the result can later be read as one operand without a
    // gather.
    int temp = -1;
    for (int j = 0; j < cols; ++j) {
      Comps c = col(m, j);
      Comps d;
      bool allConst = true, zeroTerm = false;
      for (size_t i = 0; i < c.size(); ++i) {
        allConst = allConst && c[i].isConst && v[i].isConst;
        zeroTerm = zeroTerm || isZero(c[i]) || isZero(v[i]);
      }
      // These columns go to Dot, the general helper: constants and zero terms leave something to
      // simplify, a single term is no real dot product, and dp2add exists only in pixel shaders.
      // The rest use a direct dp instruction into the shared temporary.
      if (allConst || zeroTerm || n == 1 || (n == 2 && !prof_.pixel)) {
        d = Dot(v, c, loc);
      } else {
        if (temp < 0) temp = NewTemp();
        ir::Inst in;
        in.op = n == 2 ? Op::Dp2Add : n == 3 ? Op::Dp3 : Op::Dp4;
        in.loc = loc;
        in.dst.reg.file = ir::File::Temp;
        in.dst.reg.index = temp;
        in.dst.mask = static_cast<uint8_t>(1u << j);
        in.src[0] = Operand(v, loc);
        in.src[1] = Operand(c, loc);
        in.nsrc = 2;
        // dp2add has a third operand that is added to the dot product, so a literal zero makes it
        // a plain two-component dot.
        if (n == 2) {
          in.src[2] = LiteralOperand({0.0f});
          in.nsrc = 3;
        }
        prog_.code.push_back(in);
        // ResultComps lists the components from x on, so asking for j + 1 of them makes entry j
        // the one this instruction wrote.
        d = ResultComps(temp, j + 1);
        d = {d[static_cast<size_t>(j)]};
      }
      out.push_back(d[0]);
    }
    return out;
  };
  // A scalar on either side scales each component of the other operand, as Mul broadcasts a single
  // component.
  if (ta->kind == Type::Scalar || tb->kind == Type::Scalar) return Mul(a.comps, b.comps, loc);
  if (ta->kind == Type::Vector && tb->kind == Type::Vector) return Dot(a.comps, b.comps, loc);
  if (ta->kind == Type::Vector && tb->kind == Type::Matrix) return vecMat(a.comps, b);
  if (ta->kind == Type::Matrix && tb->kind == Type::Vector) {
    // M (n x m) x v (m) = v x transpose(M).
    Value t;
    // The transposed type swaps rows and columns together with the components, because vecMat
    // reads both sizes from it. Only component references are rearranged, so the transposition
    // itself emits no instruction.
    t.type = m_.Matrix(ta->base, ta->cols, ta->rows);
    for (int i = 0; i < ta->cols; ++i)
      for (int j = 0; j < ta->rows; ++j) t.comps.push_back(a.comps[static_cast<size_t>(j * ta->cols + i)]);
    return vecMat(b.comps, t);
  }
  Comps out;
  // Row i of the product is row i of a times b, so appending the rows in order gives the
  // row-by-row layout of the result.
  for (int i = 0; i < ta->rows; ++i) {
    Comps r = vecMat(row(a, i), b);
    out.insert(out.end(), r.begin(), r.end());
  }
  (void)resultType;
  return out;
}

// Lowers the tex* functions to one texture instruction. The variant is read from the name: lod and
// grad choose the opcode, proj and bias the control field. Each failure is reported and gives four
// constant zeros, so that the caller still has a value of the right size.
Lowerer::Comps Lowerer::Sample(const Expr* e, const std::vector<Value>& args) {
  const std::string& name = e->op;
  const SourceLoc& loc = e->loc;
  const Value& s = args[0];
  if (!s.object) {
    Fail(loc, 3013, "the sampler of '" + name + "' must be a sampler variable");
    return Comps(4, ConstComp(0));
  }
  bool lod = name.find("lod") != std::string::npos;
  bool bias = name.find("bias") != std::string::npos;
  bool proj = name.find("proj") != std::string::npos;
  bool grad = name.find("grad") != std::string::npos;
  // A vertex profile passes only with a lod function and hasTexLod. The lod check after this one
  // can therefore fail only for pixel profiles.
  if (!prof_.pixel && !(prof_.hasTexLod && lod)) {
    Fail(loc, 4532, "cannot map expression '" + name + "' to the " + prof_.name +
                        " instruction set (vertex shaders sample textures with tex2Dlod in vs_3_0)");
    return Comps(4, ConstComp(0));
  }
  if (lod && !prof_.hasTexLod) {
    Fail(loc, 4532, "'" + name + "' needs ps_3_0 or vs_3_0");
    return Comps(4, ConstComp(0));
  }
  if (grad && !prof_.hasTexGrad) {
    Fail(loc, 4532, "'" + name + "' needs ps_2_a or ps_3_0");
    return Comps(4, ConstComp(0));
  }
  // Which uniform and element is the sampler.
  auto it = uniformIndex_.find(s.object);
  // The first use of a sampler registers it through UniformValue, and the lookup is then repeated
  // to get its index. The reference into uniforms_ is taken after that, since adding an element
  // may move the vector's storage.
  if (it == uniformIndex_.end()) {
    UniformValue(s.object);
    it = uniformIndex_.find(s.object);
  }
  UniformUse& u = uniforms_[static_cast<size_t>(it->second)];
  // texCUBE functions record 3, tex3D functions 4 and all others, tex1D included, 2. If a sampler
  // is used by several calls, the last one lowered sets the value.
  u.samplerType = name.compare(0, 5, "texCU") == 0 ? 3 : name.compare(0, 5, "tex3D") == 0 ? 4 : 2;
  ir::Inst in;
  in.op = lod ? Op::TexLdl : grad ? Op::TexLdd : Op::Tex;
  in.control = proj ? ir::kTexProject : bias ? ir::kTexBias : ir::kTexNormal;
  in.loc = loc;
  int temp = NewTemp();
  in.dst.reg.file = ir::File::Temp;
  in.dst.reg.index = temp;
  in.dst.mask = 0xF;
  in.dst.pp = opt_.partialPrecision;
  Comps coords = args[1].comps;
  // Coordinates from one register keep its other components as padding, so
  // that no gather is needed.
  bool identity = SingleRegister(coords);
  // The padding trick works only if the coordinates are already components 0, 1, ... of their
  // register in order. Then r0.xy becomes r0.xyzw. Otherwise the last component is repeated, so
  // r0.yx becomes r0.yxxx.
  for (size_t k = 0; identity && k < coords.size(); ++k) identity = coords[k].c == k;
  while (coords.size() < 4) {
    Comp pad = coords.back();
    if (identity) pad.c = static_cast<uint8_t>(coords.size());
    coords.push_back(pad);
  }
  in.src[0] = Operand(coords, loc);
  // The sampler operand names its uniform and an offset within it, not a final register number.
  in.src[1].reg.file = ir::File::Sampler;
  in.src[1].reg.uniform = it->second;
  in.src[1].reg.index = s.uniformRegOffset;
  in.nsrc = 2;
  if (grad) {
    in.src[2] = Operand(args[2].comps, loc);
    in.src[3] = Operand(args[3].comps, loc);
    in.nsrc = 4;
  }
  prog_.code.push_back(in);
  return ResultComps(temp, 4);
}

// isnan/isinf/isfinite with the comparisons the instruction set has: NaN
// is the one value that compares neither >= 0 nor <= 0 (nor >= itself), and
// an infinity is the one number beyond the largest finite float.
Lowerer::Comps Lowerer::ClassifyFloat(const std::string& test, const Comps& x, const SourceLoc& loc) {
  const Comps largest = {ConstComp(FLT_MAX)}, zero = {ConstComp(0)}, one = {ConstComp(1)};
  auto cmp = [&](const Comps& c, const Comps& ifGe, const Comps& ifLt) {
    // cmp: c >= 0 ? ifGe : ifLt, which is false for NaN.
    size_t n = c.size();
    return Emit(Op::Cmp, static_cast<int>(n), {Operand(c, loc), Operand(Broadcast(ifGe, n), loc), Operand(Broadcast(ifLt, n), loc)},
                loc);
  };
  // Without cmp the set-on-compare instructions are used. x >= x fails only for NaN, and FLT_MAX <
  // |x| holds only for infinities. isfinite tests FLT_MAX >= |x|, which also fails for NaN, so it
  // needs no separate check.
  if (!prof_.hasCmp) {
    // slt/sge are false for NaN on either side.
    if (test == "isnan") return Not(Binary(Op::Sge, x, x, loc, nullptr), loc);
    if (test == "isinf") return Binary(Op::Slt, largest, Abs(x, loc), loc, nullptr);
    return Binary(Op::Sge, largest, Abs(x, loc), loc, nullptr);
  }
  auto classify = [&](const Comps& part) -> Comps {
    // The inner cmp runs only for parts that failed >= 0. For -5 the outer test fails, the negated
    // 5 passes and the result is 0; NaN fails both tests and gives 1.
    if (test == "isnan") return cmp(part, zero, cmp(Neg(part), zero, one));
    Comps headroom = Sub(largest, Abs(part, loc), loc);  // < 0 for infinities, NaN for NaN
    if (test == "isfinite") return cmp(headroom, one, zero);
    // A failed headroom test alone does not tell an infinity from NaN, so isinf also needs this
    // flag, which is 1 for each number and 0 for NaN.
    Comps notNan = cmp(part, one, cmp(Neg(part), one, zero));
    return cmp(headroom, zero, notNan);
  };
  Comps out;
  // An operand holds at most four components, so larger values such as matrices are classified in
  // groups of four.
  for (size_t base = 0; base < x.size(); base += 4) {
    Comps part(x.begin() + static_cast<long>(base), x.begin() + static_cast<long>(std::min(x.size(), base + 4)));
    Comps r = classify(part);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Evaluates the arguments in order, then picks the lowering by name. Most branches compose the
// component-wise helpers, which fold constants; a branch that passes nullptr as fold function
// usually treats constants itself. Results go into r.comps, and results for out arguments are
// written with Store.
Value Lowerer::EvalIntrinsic(const Expr* e) {
  const std::string& n = e->op;
  const SourceLoc& loc = e->loc;
  std::vector<Value> a;
  // Out arguments of sincos/modf/frexp are not read.
  for (size_t i = 0; i < e->args.size(); ++i) {
    bool out = (n == "sincos" && i > 0) || ((n == "modf" || n == "frexp") && i == 1);
    // An out argument gets an empty value as a placeholder, which keeps the indices of a equal to
    // those of e->args. Evaluating it would read a variable that may not have been assigned yet.
    a.push_back(out ? Value{} : Eval(e->args[i]));
    // The value has the argument's static type (an initialiser list or a
    // cast may have left another shape of the same size).
    const Type* at = e->args[i]->type;
    if (!out && at && at->IsNumeric() && static_cast<int>(a.back().comps.size()) == at->Components()) a.back().type = at;
  }
  Value r;
  r.type = e->type;
  // An argument that failed to lower may lack components that the branches below index, so the
  // work stops here with a zero value. A void function has no type to build zeros from and gets a
  // float scalar.
  if (Failed()) return ZeroValue(e->type->kind == Type::Void ? m_.Scalar(Base::Float) : e->type);
  auto x = [&](size_t i) -> const Comps& { return a[i].comps; };
  auto one = Comps{ConstComp(1)};
  auto zero = Comps{ConstComp(0)};
  if (n.compare(0, 3, "tex") == 0) {
    r.comps = Sample(e, a);
  } else if (n == "abs") {
    r.comps = Abs(x(0), loc);
  } else if (n == "saturate") {
    r.comps = Saturate(x(0), loc);
  } else if (n == "min") {
    r.comps = Min(x(0), x(1), loc);
  } else if (n == "max") {
    r.comps = Max(x(0), x(1), loc);
  } else if (n == "clamp") {
    r.comps = Min(Max(x(0), x(1), loc), x(2), loc);
  } else if (n == "dot") {
    r.comps = Dot(x(0), x(1), loc);
  } else if (n == "mul") {
    r.comps = MatMul(a[0], a[1], e->type, loc);
  } else if (n == "lerp") {
    // a + t (b - a)
    bool allConst = a[0].IsConst() && a[1].IsConst() && a[2].IsConst();
    // lrp computes s0 * (s1 - s2) + s2, hence the operand order t, b, a. lerp(2, 6, 0.25) gives
    // 0.25 * 4 + 2 = 3 by either route. More than four components would not fit one operand and
    // take the mad form.
    if (!allConst && prof_.hasLrp && e->type->Components() <= 4 && prof_.pixel) {
      size_t k = static_cast<size_t>(e->type->Components());
      r.comps = Emit(Op::Lrp, static_cast<int>(k),
                     {Operand(Broadcast(x(2), k), loc), Operand(Broadcast(x(1), k), loc), Operand(Broadcast(x(0), k), loc)}, loc);
    } else {
      r.comps = Mad(x(2), Sub(x(1), x(0), loc), x(0), loc);
    }
  } else if (n == "frac") {
    r.comps = Frac(x(0), loc);
  } else if (n == "floor") {
    r.comps = Floor(x(0), loc);
  } else if (n == "rcp") {
    r.comps = Rcp(x(0), loc);
  } else if (n == "trunc") {
    r.comps = Truncate(x(0), loc);
  } else if (n == "dst") {
    // (1, a.y * b.y, a.z, b.w) of the distance vectors a and b.
    Comps p = x(0), q = x(1);
    if (p.size() != 4 || q.size() != 4) {
      Fail(loc, 3013, "'dst': no matching overload (it takes float4 vectors)");
      return r;
    }
    // Only y needs an instruction: the other components are a constant or are passed through from
    // a and b.
    Comps yy = Mul({p[1]}, {q[1]}, loc);
    r.comps = {ConstComp(1), yy[0], p[2], q[3]};
  } else if (n == "fwidth") {
    if (!prof_.hasDerivatives) {
      Fail(loc, 4532, "'fwidth' needs ps_2_a or ps_3_0");
      return ZeroValue(e->type);
    }
    // A constant does not vary between pixels, so its derivative is zero and no instruction is
    // needed.
    if (a[0].IsConst()) {
      r.comps = Comps(x(0).size(), ConstComp(0));
    } else {
      Comps dx = Unary(Op::Dsx, x(0), loc, nullptr), dy = Unary(Op::Dsy, x(0), loc, nullptr);
      r.comps = Add(Abs(dx, loc), Abs(dy, loc), loc);
    }
  } else if (n == "ceil") {
    // ceil(x) = -floor(-x): 1.2 becomes -1.2, floor gives -2, and the result is 2.
    r.comps = Neg(Floor(Neg(x(0)), loc));
  } else if (n == "round") {
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    r.comps = Floor(Add(x(0), {ConstComp(0.5f)}, loc), loc);
  } else if (n == "rsqrt") {
    r.comps = Scalarwise(Op::Rsq, x(0), loc, [](float v) { return 1.0f / std::sqrt(v); });
  } else if (n == "sqrt") {
    bool allConst = a[0].IsConst();
    if (allConst) {
      for (const Comp& c : x(0)) r.comps.push_back(ConstComp(std::sqrt(c.value)));
    } else {
      // The instruction set has a reciprocal square root but no square root, so the reciprocal is
      // taken again: for 9, rsq gives 1/3 and rcp gives 3.
      r.comps = Rcp(Scalarwise(Op::Rsq, x(0), loc, nullptr), loc);
    }
  } else if (n == "rcp") {
    r.comps = Rcp(x(0), loc);
  } else if (n == "exp2") {
    r.comps = Scalarwise(Op::Exp, x(0), loc, [](float v) { return std::exp2(v); });
  } else if (n == "exp") {
    // The exp instruction is base 2, so the argument is first scaled by log2(e). The logarithms
    // below do the reverse and scale the base 2 result, by ln(2) for log and log10(2) for log10:
    // for 8 that is 3 * 0.693 = 2.079 and 3 * 0.301 = 0.903.
    r.comps = Scalarwise(Op::Exp, Mul(x(0), {ConstComp(1.44269504f)}, loc), loc, [](float v) { return std::exp2(v); });
  } else if (n == "log2") {
    r.comps = Scalarwise(Op::Log, x(0), loc, [](float v) { return std::log2(v); });
  } else if (n == "log") {
    r.comps = Mul(Scalarwise(Op::Log, x(0), loc, [](float v) { return std::log2(v); }), {ConstComp(0.693147181f)}, loc);
  } else if (n == "log10") {
    r.comps = Mul(Scalarwise(Op::Log, x(0), loc, [](float v) { return std::log2(v); }), {ConstComp(0.301029996f)}, loc);
  } else if (n == "pow") {
    size_t k = std::max(x(0).size(), x(1).size());
    Comps b = Broadcast(x(0), k), p = Broadcast(x(1), k);
    bool allConst = a[0].IsConst() && a[1].IsConst();
    if (allConst) {
      for (size_t i = 0; i < k; ++i) r.comps.push_back(ConstComp(std::pow(b[i].value, p[i].value)));
    } else if (prof_.hasMathOps) {
      int t = NewTemp();
      for (size_t i = 0; i < k; ++i) {
        ir::Inst in;
        in.op = Op::Pow;
        in.loc = loc;
        in.dst.reg.file = ir::File::Temp;
        in.dst.reg.index = t;
        in.dst.mask = static_cast<uint8_t>(1u << (i % 4));
        // pow is a scalar instruction, and each temporary holds four results. Component 4
        // therefore starts a new temporary at x, and t must change before ResultComps reads it
        // below.
        if (i % 4 == 0 && i) in.dst.reg.index = t = NewTemp();
        in.src[0] = OperandScalar(b[i], loc);
        in.src[1] = OperandScalar(p[i], loc);
        for (int j = 0; j < 4; ++j) in.src[0].swz[j] = in.src[0].swz[0], in.src[1].swz[j] = in.src[1].swz[0];
        in.nsrc = 2;
        prog_.code.push_back(in);
        Comps c = ResultComps(t, static_cast<int>(i % 4) + 1);
        r.comps.push_back(c.back());
      }
    } else {
      // b^p = 2^(p log2 b): for 2^3 the log is 1, times 3 is 3, and exp gives 8. The absolute
      // value keeps the logarithm defined for a negative base.
      r.comps = Scalarwise(Op::Exp, Mul(p, Scalarwise(Op::Log, Abs(b, loc), loc, nullptr), loc), loc, nullptr);
    }
  } else if (n == "sin" || n == "cos") {
    r.comps = SinCos(x(0), n == "sin", n == "cos", nullptr, loc);
  } else if (n == "sincos") {
    Comps c;
    Comps s = SinCos(x(0), true, true, &c, loc);
    Value sv, cv;
    sv.type = cv.type = e->args[0]->type;
    sv.comps = s;
    cv.comps = c;
    // Sine and cosine are both computed before either is stored, so an out argument that is also
    // the input does not disturb the other result. EvalConvert adapts each to the type of its
    // target.
    Store(e->args[1], EvalConvert(sv, e->args[1]->type, loc));
    Store(e->args[2], EvalConvert(cv, e->args[2]->type, loc));
    return r;
  } else if (n == "tan") {
    Comps c;
    Comps s = SinCos(x(0), true, true, &c, loc);
    r.comps = Div(s, c, loc);
  } else if (n == "sinh" || n == "cosh" || n == "tanh") {
    // All three are built from e^x and e^-x, each a base 2 exp of the scaled argument.
    Comps ep = Scalarwise(Op::Exp, Mul(x(0), {ConstComp(1.44269504f)}, loc), loc, [](float v) { return std::exp2(v); });
    Comps en = Scalarwise(Op::Exp, Mul(x(0), {ConstComp(-1.44269504f)}, loc), loc, [](float v) { return std::exp2(v); });
    if (n == "sinh") r.comps = Mul(Sub(ep, en, loc), {ConstComp(0.5f)}, loc);
    else if (n == "cosh") r.comps = Mul(Add(ep, en, loc), {ConstComp(0.5f)}, loc);
    else r.comps = Div(Sub(ep, en, loc), Add(ep, en, loc), loc);
  } else if (n == "asin" || n == "acos" || n == "atan" || n == "atan2") {
    // Polynomial approximations (Abramowitz and Stegun 4.4.45 and a minimax
    // atan), with the quadrant fixed by selects.
    auto acosPos = [&](const Comps& v) {
      // acos(|v|) = sqrt(1 - |v|) (1.5707288 - 0.2121144|v| + 0.0742610|v|^2 - 0.0187293|v|^3)
      Comps av = Abs(v, loc);
      Comps p = Mad(av, {ConstComp(-0.0187293f)}, {ConstComp(0.0742610f)}, loc);
      p = Mad(p, av, {ConstComp(-0.2121144f)}, loc);
      p = Mad(p, av, {ConstComp(1.5707288f)}, loc);
      Comps s = Sub(one, av, loc);
      Comps root = a[0].IsConst() ? Comps{} : Rcp(Scalarwise(Op::Rsq, s, loc, nullptr), loc);
      if (root.empty())
        for (const Comp& c : s) root.push_back(ConstComp(std::sqrt(c.value)));
      return Mul(root, p, loc);
    };
    if (n == "acos" || n == "asin") {
      if (a[0].IsConst()) {
        for (const Comp& c : x(0)) r.comps.push_back(ConstComp(n == "acos" ? std::acos(c.value) : std::asin(c.value)));
      } else {
        // The polynomial covers |v| only and the select restores the sign. For v = -0.5, acos(0.5)
        // = 1.047 becomes pi - 1.047 = 2.094, and asin follows as pi/2 - 2.094 = -0.524.
        Comps ac = acosPos(x(0));
        Comps negative = Less(x(0), zero, loc);
        // acos(-v) = pi - acos(v)
        Comps full = Select(negative, Sub({ConstComp(kPi)}, ac, loc), ac, loc);
        r.comps = n == "acos" ? full : Sub({ConstComp(kPi / 2)}, full, loc);
      }
    } else {
      Comps yv = n == "atan2" ? x(0) : x(0);
      // atan(y) is treated as atan2(y, 1), so both share the code below.
      Comps xv = n == "atan2" ? x(1) : Comps(x(0).size(), ConstComp(1));
      if (a[0].IsConst() && (n == "atan" || a[1].IsConst())) {
        for (size_t i = 0; i < yv.size(); ++i)
          r.comps.push_back(ConstComp(n == "atan" ? std::atan(yv[i].value) : std::atan2(yv[i].value, Broadcast(xv, yv.size())[i].value)));
      } else {
        size_t k = std::max(yv.size(), xv.size());
        yv = Broadcast(yv, k);
        xv = Broadcast(xv, k);
        Comps ax = Abs(xv, loc), ay = Abs(yv, loc);
        // Dividing the smaller magnitude by the larger keeps t within [0, 1], the range of the
        // polynomial.
        Comps hi = Max(ax, ay, loc), lo = Min(ax, ay, loc);
        Comps t = Div(lo, hi, loc);
        Comps t2 = Mul(t, t, loc);
        // atan(t) on [0, 1]: t (0.9998660 + t2 (-0.3302995 + t2 (0.1801410 + t2 (-0.0851330 + t2 0.0208351))))
        Comps p = Mad(t2, {ConstComp(0.0208351f)}, {ConstComp(-0.0851330f)}, loc);
        p = Mad(p, t2, {ConstComp(0.1801410f)}, loc);
        p = Mad(p, t2, {ConstComp(-0.3302995f)}, loc);
        p = Mad(p, t2, {ConstComp(0.9998660f)}, loc);
        Comps at = Mul(p, t, loc);
        // The three corrections must run in this order: undo the swapped ratio, then mirror for
        // negative x, then negate for negative y. For atan2(2, -1), t = 0.5 gives 0.464, the swap
        // makes it 1.107, and the negative x makes it pi - 1.107 = 2.034.
        at = Select(Less(ax, ay, loc), Sub({ConstComp(kPi / 2)}, at, loc), at, loc);
        if (n == "atan2") at = Select(Less(xv, zero, loc), Sub({ConstComp(kPi)}, at, loc), at, loc);
        r.comps = Select(Less(yv, zero, loc), Neg(at), at, loc);
      }
    }
  } else if (n == "degrees") {
    r.comps = Mul(x(0), {ConstComp(57.29577951f)}, loc);
  } else if (n == "radians") {
    r.comps = Mul(x(0), {ConstComp(0.01745329252f)}, loc);
  } else if (n == "sign") {
    // (0 < x) - (x < 0)
    r.comps = Sub(Less(zero, x(0), loc), Less(x(0), zero, loc), loc);
  } else if (n == "step") {
    r.comps = GreaterEq(x(1), x(0), loc);  // step(a, x) = x >= a
  } else if (n == "smoothstep") {
    // Saturate pins values outside the edges to 0 or 1. For smoothstep(0, 4, 1), t = 0.25 and the
    // result is 0.0625 * (3 - 0.5) = 0.156.
    Comps t = Saturate(Div(Sub(x(2), x(0), loc), Sub(x(1), x(0), loc), loc), loc);
    r.comps = Mul(Mul(t, t, loc), Mad(t, {ConstComp(-2)}, {ConstComp(3)}, loc), loc);
  } else if (n == "fmod") {
    // Truncating the quotient gives the result the sign of x: for fmod(-7, 3) the quotient is -2
    // and the result is -7 + 6 = -1.
    Comps q = Truncate(Div(x(0), x(1), loc), loc);
    r.comps = Sub(x(0), Mul(x(1), q, loc), loc);
  } else if (n == "ldexp") {
    r.comps = Mul(x(0), Scalarwise(Op::Exp, x(1), loc, [](float v) { return std::exp2(v); }), loc);
  } else if (n == "length") {
    Comps d = Dot(x(0), x(0), loc);
    r.comps = d[0].isConst ? Comps{ConstComp(std::sqrt(d[0].value))} : Rcp(Scalarwise(Op::Rsq, d, loc, nullptr), loc);
  } else if (n == "distance") {
    Comps diff = Sub(x(0), x(1), loc);
    Comps d = Dot(diff, diff, loc);
    r.comps = d[0].isConst ? Comps{ConstComp(std::sqrt(d[0].value))} : Rcp(Scalarwise(Op::Rsq, d, loc, nullptr), loc);
  } else if (n == "normalize") {
    size_t k = x(0).size();
    if (!a[0].IsConst() && prof_.hasMathOps && (k == 3 || (k == 4 && prof_.pixel))) {
      // nrm uses x, y, z; a float4 normalize needs the full dot product.
      if (k == 3) r.comps = Emit(Op::Nrm, 3, {Operand(x(0), loc)}, loc);
      else r.comps = Mul(x(0), Scalarwise(Op::Rsq, Dot(x(0), x(0), loc), loc, nullptr), loc);
    } else {
      Comps d = Dot(x(0), x(0), loc);
      r.comps = Mul(x(0), Scalarwise(Op::Rsq, d, loc, [](float v) { return 1.0f / std::sqrt(v); }), loc);
    }
  } else if (n == "cross") {
    const Comps& p = x(0);
    const Comps& q = x(1);
    if (!a[0].IsConst() && !a[1].IsConst() && prof_.hasMathOps) {
      r.comps = Emit(Op::Crs, 3, {Operand(p, loc), Operand(q, loc)}, loc);
    } else {
      // The component form is p.yzx * q.zxy - p.zxy * q.yzx. For p = (1, 0, 0) and q = (0, 1, 0)
      // it gives (0, 0, 1).
      Comps a1 = {p[1], p[2], p[0]}, b1 = {q[2], q[0], q[1]};
      Comps a2 = {p[2], p[0], p[1]}, b2 = {q[1], q[2], q[0]};
      r.comps = Sub(Mul(a1, b1, loc), Mul(a2, b2, loc), loc);
    }
  } else if (n == "reflect") {
    // i - 2 n dot(i, n)
    Comps d = Dot(x(0), x(1), loc);
    r.comps = Mad(Mul(d, {ConstComp(-2)}, loc), x(1), x(0), loc);
  } else if (n == "refract") {
    // k = 1 - eta^2 (1 - dot(n,i)^2); k < 0 ? 0 : eta i - (eta dot(n,i) + sqrt(k)) n
    Comps d = Dot(x(1), x(0), loc);
    Comps eta = x(2);
    // k is negative at total internal reflection: with eta = 1.5 and dot(n, i) = 0 it is 1 - 2.25
    // = -1.25. Both sides of the final select are computed, so k is clamped to 0 before the root
    // to keep that side defined.
    Comps k = Sub(one, Mul(Mul(eta, eta, loc), Sub(one, Mul(d, d, loc), loc), loc), loc);
    Comps rootK = k[0].isConst ? Comps{ConstComp(std::sqrt(std::max(0.0f, k[0].value)))}
                               : Rcp(Scalarwise(Op::Rsq, Max(k, zero, loc), loc, nullptr), loc);
    Comps t = Mad(eta, d, rootK, loc);
    Comps v = Sub(Mul(eta, x(0), loc), Mul(t, x(1), loc), loc);
    r.comps = Select(Less(k, zero, loc), Comps(v.size(), ConstComp(0)), v, loc);
  } else if (n == "faceforward") {
    // -n sign(dot(i, ng))
    Comps d = Dot(x(1), x(2), loc);
    // A dot product of exactly zero takes the second choice and gives -n.
    r.comps = Select(Less(d, zero, loc), x(0), Neg(x(0)), loc);
  } else if (n == "lit") {
    // (1, max(n.l, 0), (n.l < 0 || n.h < 0) ? 0 : pow(n.h, m), 1)
    Comps nl = x(0), nh = x(1), m = x(2);
    Comps diffuse = Max(nl, zero, loc);
    Comps spec;
    if (a[0].IsConst() && a[1].IsConst() && a[2].IsConst()) {
      spec = {ConstComp(nl[0].value < 0 || nh[0].value < 0 ? 0.0f : std::pow(nh[0].value, m[0].value))};
    } else {
      // The clamp to 1e-30 gives the logarithm a positive input. The result for a negative n.h is
      // meaningless and is replaced by the select, whose flag is the OR of both tests, formed with
      // Max on 0/1 values.
      Comps p = Scalarwise(Op::Exp, Mul(m, Scalarwise(Op::Log, Max(nh, {ConstComp(1e-30f)}, loc), loc, nullptr), loc), loc, nullptr);
      Comps off = Max(Less(nl, zero, loc), Less(nh, zero, loc), loc);
      spec = Select(off, zero, p, loc);
    }
    r.comps = {ConstComp(1), diffuse[0], spec[0], ConstComp(1)};
  } else if (n == "all" || n == "any") {
    // With components of exactly 0 or 1 a product acts as AND and a maximum as OR. (2, 0, 1)
    // becomes (1, 0, 1), so all gives 0 and any gives 1.
    Comps b = e->args[0]->type->base == Base::Bool ? x(0) : ToBool(x(0), loc);
    Comps acc = {b[0]};
    for (size_t i = 1; i < b.size(); ++i) acc = n == "all" ? Mul(acc, {b[i]}, loc) : Max(acc, {b[i]}, loc);
    r.comps = acc;
  } else if (n == "clip") {
    if (!prof_.pixel) {
      Fail(loc, 3077, "clip is only allowed in pixel shaders");
      return r;
    }
    Comps v = x(0);
    // Flattened branches run their code whether or not the condition holds, so the kill must be
    // disarmed where this statement is logically skipped. The flag is 1 only if the path is taken
    // and no return, break or continue came before. Elsewhere the value becomes 0, which texkill
    // lets pass, as it discards only on negative components.
    Comps on = Mul(pathCond_, Not(Inactive(), loc), loc);
    if (!(on[0].isConst && on[0].value == 1)) v = Select(on, v, Comps(v.size(), ConstComp(0)), loc);
    while (v.size() < 4) v.push_back(v.back());
    ir::Inst k;
    k.op = Op::TexKill;
    k.hasDst = false;
    k.loc = loc;
    // texkill tests a plain register, so the value is copied into a new temporary instead of being
    // read through a swizzle or modifier.
    k.src[0] = Operand(Copy(v, loc), loc);
    k.nsrc = 1;
    prog_.code.push_back(k);
    return r;
  } else if (n == "ddx" || n == "ddy") {
    if (!prof_.hasDerivatives) {
      Fail(loc, 4532, "'" + n + "' needs ps_2_a or ps_3_0");
      return ZeroValue(e->type);
    }
    r.comps = a[0].IsConst() ? Comps(x(0).size(), ConstComp(0)) : Unary(n == "ddx" ? Op::Dsx : Op::Dsy, x(0), loc, nullptr);
  } else if (n == "transpose") {
    const Type* t = e->args[0]->type;
    // Anything but a matrix is returned unchanged. For a matrix the components are reordered
    // without instructions: a 2x3 matrix 0 1 2 3 4 5 becomes 0 3 1 4 2 5.
    if (t->kind != Type::Matrix) return a[0];
    for (int i = 0; i < t->cols; ++i)
      for (int j = 0; j < t->rows; ++j) r.comps.push_back(x(0)[static_cast<size_t>(j * t->cols + i)]);
  } else if (n == "determinant") {
    const Type* t = e->args[0]->type;
    const Comps& m = x(0);
    auto at = [&](int i, int j) { return Comps{m[static_cast<size_t>(i * t->cols + j)]}; };
    // Expands along the first remaining row: each element times the determinant without its row
    // and column, with alternating signs. For 2x2 this is m00 * m11 - m01 * m10. It is a
    // std::function because the lambda calls itself.
    std::function<Comps(std::vector<int>, std::vector<int>)> det = [&](std::vector<int> rows, std::vector<int> cols) {
      if (rows.size() == 1) return at(rows[0], cols[0]);
      Comps sum = zero;
      for (size_t c = 0; c < cols.size(); ++c) {
        std::vector<int> subCols = cols;
        subCols.erase(subCols.begin() + static_cast<long>(c));
        std::vector<int> subRows(rows.begin() + 1, rows.end());
        Comps term = Mul(at(rows[0], cols[c]), det(subRows, subCols), loc);
        sum = c % 2 ? Sub(sum, term, loc) : Add(sum, term, loc);
      }
      return sum;
    };
    std::vector<int> idx;
    for (int i = 0; i < t->rows; ++i) idx.push_back(i);
    r.comps = det(idx, idx);
  } else if (n == "modf") {
    // ip = trunc(x); returns x - ip
    Comps ip = Truncate(x(0), loc);
    Value iv;
    iv.type = e->args[0]->type;
    iv.comps = ip;
    Store(e->args[1], EvalConvert(iv, e->args[1]->type, loc));
    r.comps = Sub(x(0), ip, loc);
  } else if (n == "frexp") {
    // exponent = floor(log2(|x|)) + 1, mantissa = x / 2^exponent
    Comps ex = Add(Floor(Scalarwise(Op::Log, Abs(x(0), loc), loc, [](float v) { return std::log2(v); }), loc), one, loc);
    Value ev;
    ev.type = e->args[0]->type;
    ev.comps = ex;
    Store(e->args[1], EvalConvert(ev, e->args[1]->type, loc));
    r.comps = Mul(x(0), Scalarwise(Op::Exp, Neg(ex), loc, [](float v) { return std::exp2(v); }), loc);
  } else if (n == "isnan" || n == "isinf" || n == "isfinite") {
    if (a[0].IsConst()) {
      for (const Comp& c : x(0))
        r.comps.push_back(ConstComp(n == "isnan" ? std::isnan(c.value) : n == "isinf" ? std::isinf(c.value) : std::isfinite(c.value)));
    } else {
      r.comps = ClassifyFloat(n, x(0), loc);
    }
  } else if (n == "noise") {
    Fail(loc, 4532, "'noise' is only available to texture shaders, not to " + prof_.name);
  } else if (n == "D3DCOLORtoUBYTE4") {
    Comps c = x(0);
    // Red and blue change places. The factor slightly above 255 keeps truncation from losing a
    // step when k / 255 was rounded down: 128 / 255 scales to about 128.001 and gives 128.
    Comps swz = {c[2], c[1], c[0], c[3]};
    r.comps = Truncate(Mul(swz, {ConstComp(255.001953f)}, loc), loc);
  } else {
    Fail(loc, 3004, "intrinsic '" + n + "' is not supported");
  }
  return r;
}

}  // namespace winlin::hlsl
