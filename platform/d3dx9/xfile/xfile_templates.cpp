// The known templates and the walk of values along a template.
#include "d3dx9/xfile/xfile_templates.h"

#include <cstdio>
#include <cstdlib>

#include "d3dx9/xfile/xfile_reader.h"

namespace winlin::xfile {

// Supplies the built-in template declarations and matches an object's flat value list to the
// members of its template. The text below is parsed once, by the same parser that reads files, and
// XTemplateSet::Find turns to the result after the file's own and the registered templates.
// WalkValues runs a Walker that takes the members in order, recurses into those typed by another
// template, and hands the values one by one to the visitor. A walk succeeds when members and
// values run out together.
const char* KnownTemplatesText() {
  return R"XT(
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11CF-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
  ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11CF-8F52-0040333594A3>
  DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3>
  DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3>
  DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes];
  [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3>
  DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3>
  DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433>
  DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3>
  DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }
template AnimTicksPerSecond { <9E415A43-7BA6-4A73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template CompressedAnimationSet { <7F9B00B3-F125-4890-876E-1C42BF697C4D>
  DWORD CompressedBlockSize; FLOAT TicksPerSec; DWORD PlaybackType; DWORD BufferLength;
  array DWORD CompressedData[BufferLength]; }
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
  WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
  STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];
  Matrix4x4 matrixOffset; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
  DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template FaceAdjacency { <A64C844A-E282-4756-8B80-250CDE04398C> DWORD nIndices; array DWORD indices[nIndices]; }
template VertexElement { <F752461C-1E23-48F6-B9F8-8350850F336F> DWORD Type; DWORD Method; DWORD Usage; DWORD UsageIndex; }
template DeclData { <BF22E553-292C-4781-9FEA-62BD554BDD93>
  DWORD nElements; array VertexElement Elements[nElements]; DWORD nDWords; array DWORD data[nDWords]; }
template FVFData { <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template EffectFloats { <F1CFE2B3-0DE3-4E28-AFA1-155A750A282D> DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectString { <D55B097E-BDB6-4C52-B03D-6051C89D0E42> STRING Value; }
template EffectDWord { <622C0ED0-956E-4DA9-908A-2AF94F3CE716> DWORD Value; }
template EffectParamFloats { <3014B9A0-62F5-478C-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46EE-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
template EffectInstance { <E331F7E4-0559-4CC2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
template PMAttributeRange { <917E0427-C61E-4A14-9C64-AFE65F9E9844>
  DWORD iFaceOffset; DWORD nFacesMin; DWORD nFacesMax; DWORD iVertexOffset; DWORD nVerticesMin; DWORD nVerticesMax; }
template PMVSplitRecord { <574CCC14-F0B3-4333-822D-93E8A8A08E4C> DWORD iFaceCLW; DWORD iVlrOffset; DWORD iCode; }
template PMInfo { <B6C3E656-EC8B-4B92-9B62-681659522947>
  DWORD nAttributes; array PMAttributeRange attributeRanges[nAttributes]; DWORD nMaxValence;
  DWORD nMinLogicalVertices; DWORD nMaxLogicalVertices; DWORD nVSplits; array PMVSplitRecord splitRecords[nVSplits];
  DWORD nAttributeMispredicts; array DWORD attributeMispredicts[nAttributeMispredicts]; }
template Patch { <A3EB5D44-FC22-429D-9AFB-3221CB9719A6> DWORD nControlIndices; array DWORD controlIndices[nControlIndices]; }
template PatchMesh { <D02C95CC-EDBA-4305-9B5D-1820D7704BDD>
  DWORD nVertices; array Vector vertices[nVertices]; DWORD nPatches; array Patch patches[nPatches]; [...] }
template Guid { <A42790E0-7810-11CF-8F52-0040333594A3> DWORD data1; WORD data2; WORD data3; array UCHAR data4[8]; }
template StringProperty { <7F0F21E0-BFE1-11CF-AD3A-00AA00B0E3F7> STRING key; STRING value; }
template PropertyBag { <7F0F21E1-BFE1-11CF-AD3A-00AA00B0E3F7> [StringProperty <7F0F21E0-BFE1-11CF-AD3A-00AA00B0E3F7>] }
template ExternalVisual { <98116AA0-BDBA-11D1-82C0-00A0C9697271> Guid guidExternalVisual; [...] }
template RightHanded { <7F5D5EA0-D53A-11D1-82C0-00A0C9697271> DWORD bRightHanded; }
)XT";
}

namespace {

// Parsed on first use and kept until the process ends, so pointers into the list stay valid. The
// parser consults no template set, so it cannot call back in here while the static is being built.
const std::vector<std::unique_ptr<XTemplate>>& KnownTemplates() {
  static const std::vector<std::unique_ptr<XTemplate>> known = [] {
    std::vector<std::unique_ptr<XTemplate>> list;
    std::string error;
    // The text is part of the program, so a failure here means that the text or the parser is
    // broken, not that a file is bad, and the process stops.
    if (!ParseTemplateDeclarations(KnownTemplatesText(), &list, &error)) {
      std::fprintf(stderr, "d3dx9: the built-in .X templates do not parse: %s\n", error.c_str());
      std::abort();
    }
    return list;
  }();
  return known;
}

// An exact match anywhere in the list beats a looser SameName match that stands earlier. Among
// equals the first wins; null means not found.
const XTemplate* FindIn(const std::vector<std::unique_ptr<XTemplate>>& list, const std::string& name) {
  for (const auto& t : list)
    if (t->name == name) return t.get();
  for (const auto& t : list)
    if (SameName(t->name, name.c_str())) return t.get();
  return nullptr;
}

constexpr int kMaxTemplateDepth = 32;

// State of one walk over one object. cursor_ is the index of the next unread value and never moves
// back; nested structures share it, because the values are stored flat. For a Mesh of 3 vertices
// and one triangle it passes 1 + 9 + 1 + 1 + 3 = 15 values.
class Walker {
 public:
  Walker(const XTemplateSet& templates, const XDataObject& object, XMemberVisitor* visitor, std::string* error)
      : templates_(templates), object_(object), visitor_(visitor), error_(error) {}

  bool Walk(const XTemplate& type, int depth) {
    // A template that contains itself as its first member would recurse without reading a value,
    // so running out of values could not end the walk; this limit does.
    if (depth > kMaxTemplateDepth) return Fail("templates nest too deeply (a template that contains itself?)");
    // Integer members already read in this structure, for array sizes.
    std::vector<std::pair<const std::string*, double>> scope;
    for (const XMember& member : type.members) {
      uint64_t count = 1;
      for (const XDimension& dim : member.dimensions) {
        uint64_t n = dim.fixed;
        if (!dim.member.empty()) {
          // The search does not stop at a match, so with a repeated name the latest member counts.
          // The comparison is case-sensitive, and scope starts empty in each Walk, so an outer
          // structure's count cannot size an inner array.
          const std::pair<const std::string*, double>* found = nullptr;
          for (const auto& entry : scope)
            if (*entry.first == dim.member) found = &entry;
          if (!found) return Fail("array '" + member.name + "' is sized by '" + dim.member + "', which is not an earlier integer member");
          n = static_cast<uint64_t>(found->second);
        }
        count *= n;
        // An element is taken to need at least one value, so a count above the values left fails
        // before any element is read. Testing after each dimension stops a large product early:
        // with 500 values left, [1000][1000] fails at the first 1000. std::min keeps the unsigned
        // subtraction from wrapping.
        if (count > object_.values.size() - std::min(cursor_, object_.values.size())) {
          badArraySize = true;
          return Fail("array '" + member.name + "' of '" + type.name + "' claims " + std::to_string(count) +
                      " elements, more than the values that follow");
        }
      }
      if (member.dimensions.empty()) {
        // Noted before One, which moves cursor_ past the value. One then runs the visitor's check,
        // and a refusal ends the walk before the number can size an array.
        if (member.primitive != XPrimitive::None && IsIntegerPrimitive(member.primitive) && cursor_ < object_.values.size())
          scope.emplace_back(&member.name, object_.values[cursor_].number);
        if (!One(member, depth)) return false;
      } else {
        // A count of 0 reads no value and still gets the ';' below.
        for (uint64_t i = 0; i < count; ++i) {
          if (!One(member, depth)) return false;
          // An array of two Vectors is reported as 1;2;3;,4;5;6;; where a ';' follows each member,
          // the ',' stands between the elements and the last ';' closes the array itself.
          if (i + 1 < count) visitor_->Separator(',', depth);
        }
      }
      visitor_->Separator(';', depth);
    }
    return true;
  }

  size_t cursor_ = 0;
  uint32_t where = 0;
  bool badArraySize = false;

 private:
  bool One(const XMember& member, int depth) {
    if (member.primitive == XPrimitive::None) {
      const XTemplate* type = nullptr;
      // Keyed by the member's address, so an array of a thousand structures looks its template up
      // by name once. This needs the templates to stay unchanged during the walk.
      for (const auto& entry : typeCache_)
        if (entry.first == &member) type = entry.second;
      if (!type) {
        type = templates_.Find(member.typeName);
        if (type) typeCache_.emplace_back(&member, type);
      }
      if (!type) return Fail("member '" + member.name + "' has the unknown type '" + member.typeName + "'");
      return Walk(*type, depth + 1);
    }
    if (cursor_ >= object_.values.size())
      return Fail("'" + object_.templateName + "' ends before its member '" + member.name + "'");
    where = object_.values[cursor_].where;
    // The position is noted before this call, so a refusal by the visitor is reported at this
    // value. cursor_ moves on only after success.
    if (!visitor_->Value(cursor_, member.primitive, member, error_)) return false;
    ++cursor_;
    return true;
  }

  bool Fail(const std::string& message) {
    // With no value left, where keeps the position of the last one visited, or 0 if there was
    // none.
    if (cursor_ < object_.values.size()) where = object_.values[cursor_].where;
    *error_ = message;
    return false;
  }

  const XTemplateSet& templates_;
  std::vector<std::pair<const XMember*, const XTemplate*>> typeCache_;
  const XDataObject& object_;
  XMemberVisitor* visitor_;
  std::string* error_;
};

}  // namespace

// Keeps pointers, not copies, so both lists must outlive the set. Either may be null.
XTemplateSet::XTemplateSet(const std::vector<std::unique_ptr<XTemplate>>* declared,
                           const std::vector<std::unique_ptr<XTemplate>>* registered, bool known)
    : declared_(declared), registered_(registered), known_(known) {}

// The first list with a match wins, so a file's own declaration hides a registered or built-in
// template of that name, even if the match is only by SameName.
const XTemplate* XTemplateSet::Find(const std::string& name) const {
  if (declared_)
    if (const XTemplate* t = FindIn(*declared_, name)) return t;
  if (registered_)
    if (const XTemplate* t = FindIn(*registered_, name)) return t;
  // The built-in text is not parsed until a lookup misses in both other lists.
  return known_ ? FindIn(KnownTemplates(), name) : nullptr;
}

// `badArraySize` is written on failure only, so the caller has to set it to false beforehand.
// `where` starts as the object's own position and moves to a value when the walk fails at one.
bool WalkValues(const XTemplateSet& templates, const XTemplate& type, const XDataObject& object,
                XMemberVisitor* visitor, std::string* error, uint32_t* where, bool* badArraySize) {
  Walker walker(templates, object, visitor, error);
  *where = object.where.value;
  bool ok = walker.Walk(type, 0);
  // Leftover values are an error too: a Coords2d with 3 numbers stops with cursor_ at 2 and is
  // reported as having 1 too many.
  if (ok && walker.cursor_ < object.values.size()) {
    walker.where = object.values[walker.cursor_].where;
    *error = "'" + object.templateName + "' has " + std::to_string(object.values.size() - walker.cursor_) +
             " more values than its template holds";
    ok = false;
  }
  if (!ok) {
    *where = walker.where ? walker.where : object.where.value;
    *badArraySize = walker.badArraySize;
  }
  return ok;
}

}  // namespace winlin::xfile
