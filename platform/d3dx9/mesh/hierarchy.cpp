// D3DXLoadMeshHierarchyFromX: the frames of a .X file as the program's own
// frames and mesh containers, made through its ID3DXAllocateHierarchy;
// D3DXFrameDestroy and D3DXFrameFind over such a tree.
#include <d3dx9.h>
#include <d3dx9anim.h>
#include <d3dx9xof.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx9/anim/anim.h"
#include "d3dx9/mesh/load_x.h"
#include "d3dx9/mesh/skin_info.h"
#include "d3dx9/mesh/x_mesh_builder.h"
#include "d3dx9/xfile/xfile_reader.h"
#include "win32/kernel/files.h"

namespace winlin::d3dx {

namespace {

using xfile::XDataObject;
using xfile::XDocument;

// Turns .X data into a tree of frames and mesh containers that the caller's allocator creates and
// destroys. The entry points check their arguments and pass the bytes to LoadHierarchy, which
// parses them, has HierarchyLoader build the tree, and then adds an animation controller if one
// was asked for. Each new node is linked into the tree at once, so a later failure can be cleaned
// up from the root with D3DXFrameDestroy. The root counts as depth 0, so 64 levels below it are
// accepted and the 65th is refused.
constexpr int kMaxFrameDepth = 64;

class HierarchyLoader {
 public:
  HierarchyLoader(const XDocument& document, const std::string& source, DWORD options, IDirect3DDevice9* device,
                  ID3DXAllocateHierarchy* alloc)
      : document_(document), source_(source), options_(options), device_(device), alloc_(alloc) {}

  // Builds the tree into *root; what was made before a failure stays
  // linked under *root, for the caller to destroy.
  HRESULT Load(D3DXFRAME** root) {
    // This pass only sorts the top-level objects to choose the shape of the root. Objects of other
    // templates are passed over here.
    std::vector<const XDataObject*> frames, meshes;
    for (const auto& object : document_.objects) {
      if (xfile::SameName(object->templateName, "Frame")) frames.push_back(object.get());
      if (xfile::SameName(object->templateName, "Mesh")) meshes.push_back(object.get());
    }
    if (frames.empty() && meshes.empty()) {
      Report(source_ + ": the file holds no frame and no mesh");
      return D3DXERR_LOADEDMESHASNODATA;
    }
    // One frame at the top is the root; otherwise an unnamed root holds
    // the top-level meshes and frames.
    if (frames.size() == 1 && meshes.empty()) {
      if (HRESULT hr = NewFrame(frames[0]->name, root); FAILED(hr)) return hr;
      return FillFrame(*frames[0], *root, 0);
    }
    if (HRESULT hr = NewFrame("", root); FAILED(hr)) return hr;
    // Walks the document again instead of the two lists, so that meshes and frames are created in
    // file order. One frame beside one mesh, for example, gives an unnamed root with the mesh on
    // it and the frame as its child.
    for (const auto& object : document_.objects) {
      HRESULT hr = S_OK;
      if (xfile::SameName(object->templateName, "Mesh")) hr = AddMesh(*object, *root);
      if (xfile::SameName(object->templateName, "Frame")) hr = AddChildFrame(*object, *root, 0);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  HRESULT NewFrame(const std::string& name, D3DXFRAME** out) {
    *out = nullptr;
    HRESULT hr = alloc_->CreateFrame(name.c_str(), out);
    if (FAILED(hr)) return hr;
    // An allocator that reports success but hands back no frame is treated as out of memory, since
    // the lines below write through the pointer.
    if (!*out) return E_OUTOFMEMORY;
    // The identity stays in force for a frame that has no FrameTransformMatrix. The links are
    // cleared because the list walks here and in D3DXFrameDestroy run until they meet a null.
    D3DXMatrixIdentity(&(*out)->TransformationMatrix);
    (*out)->pMeshContainer = nullptr;
    (*out)->pFrameSibling = nullptr;
    (*out)->pFrameFirstChild = nullptr;
    return S_OK;
  }

  // A new frame for `object`, linked as the last child of `parent` before
  // it is filled.
  HRESULT AddChildFrame(const XDataObject& object, D3DXFRAME* parent, int depth) {
    D3DXFRAME* frame = nullptr;
    if (HRESULT hr = NewFrame(object.name, &frame); FAILED(hr)) return hr;
    // Walking to the end of the sibling list keeps the children in file order.
    D3DXFRAME** link = &parent->pFrameFirstChild;
    while (*link) link = &(*link)->pFrameSibling;
    *link = frame;
    return FillFrame(object, frame, depth + 1);
  }

  HRESULT FillFrame(const XDataObject& object, D3DXFRAME* frame, int depth) {
    // The frame being refused has already been created and linked by AddChildFrame, so the
    // caller's cleanup reaches it. The limit also bounds the recursion of D3DXFrameDestroy over
    // the finished tree.
    if (depth > kMaxFrameDepth) {
      Report(source_ + ": frames nest too deeply");
      return D3DXERR_INVALIDDATA;
    }
    // Children of other templates than the three below are skipped without an error, but a
    // reference that cannot be resolved fails the whole load.
    for (const xfile::XChild& child : object.children) {
      const XDataObject* c = xfile::ResolveChild(document_, child);
      if (!c) {
        Report(source_ + ": reference to an unknown object '" + child.referenceName + "'");
        return D3DXERR_INVALIDDATA;
      }
      HRESULT hr = S_OK;
      if (xfile::SameName(c->templateName, "FrameTransformMatrix")) {
        if (c->values.size() < 16) {
          Report(source_ + ": expected 16 numbers in FrameTransformMatrix");
          return D3DXERR_INVALIDDATA;
        }
        // The numbers are stored row by row: value 13 goes to m[3][1], the y translation for row
        // vectors. Values past the sixteenth are ignored, and a second matrix in the same frame
        // replaces the first.
        for (int i = 0; i < 16; ++i)
          frame->TransformationMatrix.m[i / 4][i % 4] = static_cast<float>(c->values[i].number);
      } else if (xfile::SameName(c->templateName, "Mesh")) {
        // A mesh may be written in place or referred to by name. Each reference builds its own
        // mesh and container, so two frames naming one mesh do not share a container.
        hr = AddMesh(*c, frame);
      } else if (xfile::SameName(c->templateName, "Frame") && child.object) {
        // Frames are followed only where they are written, so that
        // references cannot make a loop.
        hr = AddChildFrame(*c, frame, depth);
      }
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // The mesh in its own coordinates (its frame carries the transform), given
  // to the allocator, which keeps its own references.
  HRESULT AddMesh(const XDataObject& object, D3DXFRAME* frame) {
    XGeometry g;
    std::string message;
    uint32_t where = 0;
    bool isLine = true;
    HRESULT hr = BuildMeshGeometry(document_, object, &g, &message, &where, &isLine);
    if (FAILED(hr)) {
      // The position is a line number or a byte offset, as isLine tells. For a source a.x and
      // position 12 the text starts with "a.x(12): " or "a.x (byte 12): ".
      Report(source_ + (isLine ? "(" + std::to_string(where) + ")" : " (byte " + std::to_string(where) + ")") + ": " +
             message);
      return hr;
    }
    ComRef<ID3DXSkinInfo> skin;
    // Skinning is built from g.sourceVertices, so the geometry has to be complete before this
    // call.
    if (hr = BuildSkinInfo(document_, object, g.sourceVertices, g.fvf, &skin.p, &message); FAILED(hr)) {
      Report(source_ + ": mesh '" + object.name + "': " + message);
      return hr;
    }
    LPD3DXBUFFER adjacency = nullptr, materials = nullptr, effects = nullptr;
    DWORD count = 0;
    D3DXMESHDATA data = {};
    data.Type = D3DXMESHTYPE_MESH;
    hr = CreateLoadedMesh(g, source_, options_, device_, &adjacency, &materials, &effects, &count, &data.pMesh);
    if (FAILED(hr)) return hr;
    D3DXMESHCONTAINER* container = nullptr;
    hr = alloc_->CreateMeshContainer(object.name.c_str(), &data,
                                     static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()),
                                     static_cast<const D3DXEFFECTINSTANCE*>(effects->GetBufferPointer()), count,
                                     static_cast<const DWORD*>(adjacency->GetBufferPointer()), skin.p, &container);
    // The local references are dropped before hr is tested, so they go on success and on failure
    // alike. The buffer contents passed above are valid only during CreateMeshContainer, and an
    // allocator that wants to keep them must copy them.
    data.pMesh->Release();
    adjacency->Release();
    materials->Release();
    effects->Release();
    if (FAILED(hr)) return hr;
    // Success without a container is accepted: the mesh is left out of the tree and loading goes
    // on. Otherwise the container goes to the end of the frame's list, which keeps file order.
    if (container) {
      container->pNextMeshContainer = nullptr;
      D3DXMESHCONTAINER** link = &frame->pMeshContainer;
      while (*link) link = &(*link)->pNextMeshContainer;
      *link = container;
    }
    return S_OK;
  }

  // Both references are borrowed, so the document and the source name must outlive the loader. The
  // device and allocator pointers are likewise held without AddRef.
  const XDocument& document_;
  const std::string& source_;
  DWORD options_;
  IDirect3DDevice9* device_;
  ID3DXAllocateHierarchy* alloc_;
};

HRESULT LoadHierarchy(const uint8_t* data, size_t size, const std::string& source, DWORD options,
                      IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc, D3DXFRAME** root,
                      ID3DXAnimationController** controller) {
  if (controller) *controller = nullptr;
  XDocument document;
  std::string message;
  HRESULT hr = xfile::ReadXFile(data, size, source, &document, &message);
  if (!message.empty()) Report(message);  // the failure, or a warning
  if (FAILED(hr)) return hr;
  // The tree stays in a local until everything has succeeded, so a failed load never stores a
  // pointer to destroyed frames in *root.
  D3DXFRAME* built = nullptr;
  hr = HierarchyLoader(document, source, options, device, alloc).Load(&built);
  if (FAILED(hr)) {
    // Null here means that not even the root was made, for example when the file holds no frame
    // and no mesh. The result of the cleanup is ignored so that the caller gets the load error.
    if (built) D3DXFrameDestroy(built, alloc);
    return hr;
  }
  // The file's animation sets on a controller that moves these frames.
  if (controller) {
    std::string error;
    if (hr = LoadAnimation(document, built, controller, &error); FAILED(hr)) {
      Report(source + ": " + error);
      D3DXFrameDestroy(built, alloc);
      return hr;
    }
  }
  *root = built;
  return S_OK;
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

}  // namespace

}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXLoadMeshHierarchyFromXInMemory(LPCVOID memory, DWORD size, DWORD options,
                                                             LPDIRECT3DDEVICE9 device, LPD3DXALLOCATEHIERARCHY alloc,
                                                             LPD3DXLOADUSERDATA, LPD3DXFRAME* root,
                                                             LPD3DXANIMATIONCONTROLLER* controller) {
  // Cleared before the other arguments are checked, so a rejected call also leaves a null root.
  if (root) *root = nullptr;
  if (!memory || size == 0 || !device || !alloc || !root) return D3DERR_INVALIDCALL;
  return winlin::d3dx::LoadHierarchy(static_cast<const uint8_t*>(memory), size, "<memory>", options, device, alloc,
                                     root, controller);
}

extern "C" HRESULT WINAPI D3DXLoadMeshHierarchyFromXA(LPCSTR fileName, DWORD options, LPDIRECT3DDEVICE9 device,
                                                      LPD3DXALLOCATEHIERARCHY alloc, LPD3DXLOADUSERDATA,
                                                      LPD3DXFRAME* root, LPD3DXANIMATIONCONTROLLER* controller) {
  if (root) *root = nullptr;
  if (!fileName || !device || !alloc || !root) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  if (!winlin::ReadWholeFile(fileName, &bytes)) {
    winlin::d3dx::Report(std::string(fileName) + ": cannot open the file");
    return D3DXFERR_FILENOTFOUND;
  }
  return winlin::d3dx::LoadHierarchy(bytes.data(), bytes.size(), fileName, options, device, alloc, root, controller);
}

extern "C" HRESULT WINAPI D3DXLoadMeshHierarchyFromXW(LPCWSTR fileName, DWORD options, LPDIRECT3DDEVICE9 device,
                                                      LPD3DXALLOCATEHIERARCHY alloc, LPD3DXLOADUSERDATA userData,
                                                      LPD3DXFRAME* root, LPD3DXANIMATIONCONTROLLER* controller) {
  if (root) *root = nullptr;
  if (!fileName) return D3DERR_INVALIDCALL;
  // The narrowed string is a temporary that lives until the end of this full expression, which
  // covers the whole call. The remaining arguments are checked by the A version.
  return D3DXLoadMeshHierarchyFromXA(winlin::d3dx::Narrow(fileName).c_str(), options, device, alloc, userData, root,
                                     controller);
}

// Children and mesh containers before the frame itself; siblings in a loop
// so that long chains do not deepen the recursion.
extern "C" HRESULT WINAPI D3DXFrameDestroy(LPD3DXFRAME frame, LPD3DXALLOCATEHIERARCHY alloc) {
  if (!frame || !alloc) return D3DERR_INVALIDCALL;
  while (frame) {
    // Read now because DestroyFrame may free the frame. The same holds for the next container in
    // the loop below.
    LPD3DXFRAME sibling = frame->pFrameSibling;
    if (frame->pFrameFirstChild) {
      // This takes the first child together with its siblings. The null test around it is needed
      // because a null frame is answered with D3DERR_INVALIDCALL, which would stop the destruction
      // at every leaf.
      if (HRESULT hr = D3DXFrameDestroy(frame->pFrameFirstChild, alloc); FAILED(hr)) return hr;
    }
    for (LPD3DXMESHCONTAINER c = frame->pMeshContainer; c;) {
      LPD3DXMESHCONTAINER next = c->pNextMeshContainer;
      if (HRESULT hr = alloc->DestroyMeshContainer(c); FAILED(hr)) return hr;
      c = next;
    }
    if (HRESULT hr = alloc->DestroyFrame(frame); FAILED(hr)) return hr;
    frame = sibling;
  }
  return D3D_OK;
}

// Searches depth first: a frame, then everything below it, then its next sibling, including
// siblings of the frame passed in. The first match wins, and a null root ends the recursion with
// null.
extern "C" LPD3DXFRAME WINAPI D3DXFrameFind(CONST D3DXFRAME* root, LPCSTR name) {
  for (const D3DXFRAME* frame = root; frame; frame = frame->pFrameSibling) {
    // Names are compared with case. If either pointer is null the pointers themselves are
    // compared, so a null name finds the first frame whose Name is null and does not match an
    // empty string.
    const bool match = name && frame->Name ? std::strcmp(name, frame->Name) == 0 : name == frame->Name;
    if (match) return const_cast<LPD3DXFRAME>(frame);
    if (LPD3DXFRAME found = D3DXFrameFind(frame->pFrameFirstChild, name)) return found;
  }
  return nullptr;
}
