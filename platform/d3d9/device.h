// The device: the front end that validates every call and keeps the state
// the program sets, and the rasterizer queue that executes the draws.
// The methods are split by topic over device_*.cpp.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "d3d9/direct3d.h"
#include "d3d9/objects.h"
#include "d3d9/raster/rasterizer.h"
#include "d3d9/raster/vertex.h"
#include "d3d9/resources.h"
#include "d3d9/state.h"

namespace winlin::d3d9 {

// A call is checked first, then either changes state_ or becomes a command for raster_. A draw
// passes through BuildVertexSource into Draw, which runs the vertex stage at once and queues the
// pixel work together with shared, constant snapshots of the state, so later state changes don't
// reach draws already queued. Derived state is rebuilt lazily: dirty_ and constantsDirty_ mark it
// stale, and the next Draw that needs it builds it again. The four plain draw calls need an open
// scene, and while needsReset_ is set a valid draw or clear succeeds without queuing anything.
class Device final : public IDirect3DDevice9 {
 public:
  Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags);
  // Creates the swap chain's buffers; the device is unusable if this fails.
  HRESULT Initialize(const D3DPRESENT_PARAMETERS& parameters);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // device.cpp: the device itself, presentation, loss and reset, the cursor
  STDMETHODIMP TestCooperativeLevel() override;
  STDMETHODIMP_(UINT) GetAvailableTextureMem() override;
  STDMETHODIMP EvictManagedResources() override;
  STDMETHODIMP GetDirect3D(IDirect3D9** d3d) override;
  STDMETHODIMP GetDeviceCaps(D3DCAPS9* caps) override;
  STDMETHODIMP GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  STDMETHODIMP GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  STDMETHODIMP SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap) override;
  STDMETHODIMP_(void) SetCursorPosition(int x, int y, DWORD flags) override;
  STDMETHODIMP_(BOOL) ShowCursor(BOOL show) override;
  STDMETHODIMP CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
  STDMETHODIMP GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
  STDMETHODIMP_(UINT) GetNumberOfSwapChains() override;
  STDMETHODIMP Reset(D3DPRESENT_PARAMETERS* parameters) override;
  STDMETHODIMP Present(CONST RECT* source, CONST RECT* dest, HWND window, CONST RGNDATA* dirty) override;
  STDMETHODIMP GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                             IDirect3DSurface9** surface) override;
  STDMETHODIMP GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
  STDMETHODIMP SetDialogBoxMode(BOOL enable) override;
  STDMETHODIMP_(void) SetGammaRamp(UINT swapChain, DWORD flags, CONST D3DGAMMARAMP* ramp) override;
  STDMETHODIMP_(void) GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;

  // device_resources.cpp: creation, copies between surfaces, targets
  STDMETHODIMP CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             IDirect3DTexture9** texture, HANDLE* shared) override;
  STDMETHODIMP CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                   D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* shared) override;
  STDMETHODIMP CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DCubeTexture9** texture, HANDLE* shared) override;
  STDMETHODIMP CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                  HANDLE* shared) override;
  STDMETHODIMP CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  STDMETHODIMP CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                  DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
  STDMETHODIMP CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                         DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                         HANDLE* shared) override;
  STDMETHODIMP UpdateSurface(IDirect3DSurface9* source, CONST RECT* sourceRect, IDirect3DSurface9* dest,
                             CONST POINT* destPoint) override;
  STDMETHODIMP UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  STDMETHODIMP GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  STDMETHODIMP GetFrontBufferData(UINT swapChain, IDirect3DSurface9* dest) override;
  STDMETHODIMP StretchRect(IDirect3DSurface9* source, CONST RECT* sourceRect, IDirect3DSurface9* dest,
                           CONST RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  STDMETHODIMP ColorFill(IDirect3DSurface9* surface, CONST RECT* rect, D3DCOLOR color) override;
  STDMETHODIMP CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DSurface9** surface, HANDLE* shared) override;
  STDMETHODIMP SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  STDMETHODIMP GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  STDMETHODIMP SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  STDMETHODIMP GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  STDMETHODIMP CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
  STDMETHODIMP CreateVertexShader(CONST DWORD* function, IDirect3DVertexShader9** shader) override;
  STDMETHODIMP CreatePixelShader(CONST DWORD* function, IDirect3DPixelShader9** shader) override;
  STDMETHODIMP CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

  // device_state.cpp: states as the program sets and reads them, state blocks
  STDMETHODIMP SetTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix) override;
  STDMETHODIMP GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  STDMETHODIMP MultiplyTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix) override;
  STDMETHODIMP SetViewport(CONST D3DVIEWPORT9* viewport) override;
  STDMETHODIMP GetViewport(D3DVIEWPORT9* viewport) override;
  STDMETHODIMP SetMaterial(CONST D3DMATERIAL9* material) override;
  STDMETHODIMP GetMaterial(D3DMATERIAL9* material) override;
  STDMETHODIMP SetLight(DWORD index, CONST D3DLIGHT9* light) override;
  STDMETHODIMP GetLight(DWORD index, D3DLIGHT9* light) override;
  STDMETHODIMP LightEnable(DWORD index, BOOL enable) override;
  STDMETHODIMP GetLightEnable(DWORD index, BOOL* enable) override;
  STDMETHODIMP SetClipPlane(DWORD index, CONST float* plane) override;
  STDMETHODIMP GetClipPlane(DWORD index, float* plane) override;
  STDMETHODIMP SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  STDMETHODIMP GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  STDMETHODIMP CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
  STDMETHODIMP BeginStateBlock() override;
  STDMETHODIMP EndStateBlock(IDirect3DStateBlock9** block) override;
  STDMETHODIMP SetClipStatus(CONST D3DCLIPSTATUS9* status) override;
  STDMETHODIMP GetClipStatus(D3DCLIPSTATUS9* status) override;
  STDMETHODIMP GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  STDMETHODIMP SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  STDMETHODIMP GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  STDMETHODIMP SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  STDMETHODIMP GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  STDMETHODIMP SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  STDMETHODIMP ValidateDevice(DWORD* passes) override;
  STDMETHODIMP SetPaletteEntries(UINT palette, CONST PALETTEENTRY* entries) override;
  STDMETHODIMP GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
  STDMETHODIMP SetCurrentTexturePalette(UINT palette) override;
  STDMETHODIMP GetCurrentTexturePalette(UINT* palette) override;
  STDMETHODIMP SetScissorRect(CONST RECT* rect) override;
  STDMETHODIMP GetScissorRect(RECT* rect) override;
  STDMETHODIMP SetSoftwareVertexProcessing(BOOL software) override;
  STDMETHODIMP_(BOOL) GetSoftwareVertexProcessing() override;
  STDMETHODIMP SetNPatchMode(float segments) override;
  STDMETHODIMP_(float) GetNPatchMode() override;
  STDMETHODIMP SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  STDMETHODIMP GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  STDMETHODIMP SetFVF(DWORD fvf) override;
  STDMETHODIMP GetFVF(DWORD* fvf) override;
  STDMETHODIMP SetVertexShader(IDirect3DVertexShader9* shader) override;
  STDMETHODIMP GetVertexShader(IDirect3DVertexShader9** shader) override;
  STDMETHODIMP SetVertexShaderConstantF(UINT start, CONST float* data, UINT count) override;
  STDMETHODIMP GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
  STDMETHODIMP SetVertexShaderConstantI(UINT start, CONST int* data, UINT count) override;
  STDMETHODIMP GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
  STDMETHODIMP SetVertexShaderConstantB(UINT start, CONST BOOL* data, UINT count) override;
  STDMETHODIMP GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
  STDMETHODIMP SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  STDMETHODIMP GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  STDMETHODIMP SetStreamSourceFreq(UINT stream, UINT setting) override;
  STDMETHODIMP GetStreamSourceFreq(UINT stream, UINT* setting) override;
  STDMETHODIMP SetIndices(IDirect3DIndexBuffer9* indices) override;
  STDMETHODIMP GetIndices(IDirect3DIndexBuffer9** indices) override;
  STDMETHODIMP SetPixelShader(IDirect3DPixelShader9* shader) override;
  STDMETHODIMP GetPixelShader(IDirect3DPixelShader9** shader) override;
  STDMETHODIMP SetPixelShaderConstantF(UINT start, CONST float* data, UINT count) override;
  STDMETHODIMP GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
  STDMETHODIMP SetPixelShaderConstantI(UINT start, CONST int* data, UINT count) override;
  STDMETHODIMP GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
  STDMETHODIMP SetPixelShaderConstantB(UINT start, CONST BOOL* data, UINT count) override;
  STDMETHODIMP GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;

  // device_draw.cpp: scenes, clears and draws
  STDMETHODIMP BeginScene() override;
  STDMETHODIMP EndScene() override;
  STDMETHODIMP Clear(DWORD count, CONST D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  STDMETHODIMP DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  STDMETHODIMP DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                    UINT startIndex, UINT primitiveCount) override;
  STDMETHODIMP DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, CONST void* data, UINT stride) override;
  STDMETHODIMP DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                      CONST void* indices, D3DFORMAT indexFormat, CONST void* data,
                                      UINT stride) override;
  STDMETHODIMP ProcessVertices(UINT srcStart, UINT destIndex, UINT count, IDirect3DVertexBuffer9* dest,
                               IDirect3DVertexDeclaration9* decl, DWORD flags) override;
  STDMETHODIMP DrawRectPatch(UINT handle, CONST float* segments, CONST D3DRECTPATCH_INFO* info) override;
  STDMETHODIMP DrawTriPatch(UINT handle, CONST float* segments, CONST D3DTRIPATCH_INFO* info) override;
  STDMETHODIMP DeletePatch(UINT handle) override;

  // For the device's objects.
  void AcquireByChild(bool blocksReset);
  void ReleaseByChild(bool blocksReset);
  // The counter of the occlusion query whose draws are being issued; an
  // end (or a query's destruction) stops it if it is the current one.
  void BeginOcclusion(std::shared_ptr<std::atomic<uint64_t>> samples) { occlusion_ = std::move(samples); }
  // Ownership is compared, not the counter's value, so ending a query that is no longer the
  // current one leaves the current one running. A null argument is ignored. Draws already queued
  // hold their own reference to the counter, so it outlives this reset and those draws can still
  // add to it.
  void EndOcclusion(const std::shared_ptr<std::atomic<uint64_t>>& samples) {
    if (samples && occlusion_ == samples) occlusion_.reset();
  }
  // Runs queued rasterizer work that touches memory (or all, for null).
  void WaitForMemory(const SurfaceMemory* memory);
  const D3DPRESENT_PARAMETERS& presentParameters() const { return present_; }
  // A borrowed pointer: no reference is added, so a caller that keeps it beyond the call must take
  // its own.
  Surface* backBuffer() const { return backBuffer_; }
  // Reports needsReset_ and not screenLost_: getting the screen back is not enough, the device
  // counts as lost until a Reset succeeds.
  bool lost() const { return needsReset_; }
  void ApplyStateBlock(const StateBlock& block);
  void CaptureStateBlock(StateBlock& block);
  HRESULT PresentFrame(CONST RECT* source, CONST RECT* dest, HWND window);
  // Shows a back buffer in a window (an additional swap chain's); the
  // pixels shown are kept in *front.
  HRESULT PresentSurface(const Surface& back, const D3DPRESENT_PARAMETERS& parameters, CONST RECT* source,
                         CONST RECT* dest, HWND window, std::vector<uint32_t>* front);
  void ForgetSwapChain(SwapChain* chain);

  // A testing hook: the device behaves as if its window lost the screen
  // (true) or got it back (false).
  void SetScreenLost(bool lost) { forcedLoss_ = lost; }
  int rasterThreads() const { return raster_.threads(); }

 private:
  // Private, so outside code can neither delete the device nor put one on the stack; its lifetime
  // goes through the reference count.
  ~Device();
  void ResetState();
  HRESULT CreateSwapChainBuffers(const D3DPRESENT_PARAMETERS& parameters);
  // A render target or depth buffer of the program's, with its samples.
  HRESULT CreateSampledSurface(const D3DSURFACE_DESC& desc, bool lockable, IDirect3DSurface9** out);
  // The state a setter should write to. While a block is being recorded that is the block's own
  // copy, and since Draw and Clear read state_ directly, a recorded value has no effect on drawing
  // until the block is applied.
  DeviceState& target() { return recording_ ? recording_->state() : state_; }
  // Null when nothing is being recorded, so the result has to be tested before use. It belongs
  // with target(): a value written to a recording block also needs its bit here, or the block
  // can't tell it from an untouched one.
  StateMask* mask() { return recording_ ? &recording_->mask() : nullptr; }
  // Sets the flag and nothing more. The cost of a rebuild is paid once at the next draw, however
  // many states change before it. A change to anything BuildPixelState or BuildFixedVertexState
  // reads has to end up here, otherwise draws go on with the old snapshot.
  void Dirty() { dirty_ = true; }
  void UpdateLoss();
  void DrawCursor(std::vector<uint32_t>& pixels, UINT width, UINT height);
  std::vector<uint32_t> SurfacePixels(const Surface& surface, UINT* width, UINT* height);

  // Drawing (device_draw.cpp)
  HRESULT Draw(VertexJob& job, const VertexSource& source);
  // With upData the vertices come from the caller's memory as stream 0, and the caller must then
  // set that stream's size itself. With null they come from the bound vertex buffers, whose sizes
  // are filled in here. Either way the source borrows the pointers and copies no vertices.
  HRESULT BuildVertexSource(VertexSource* source, const uint8_t* upData, UINT upStride);
  // The semantics are the varyings the vertex stage has just produced, in their order. The pixel
  // state stores indices into that list, so it fits only vertices with the same list; this is why
  // it can't be built before the vertex stage has run.
  void BuildPixelState(const std::vector<VaryingSemantic>& semantics, bool pretransformed);
  // Must run before the vertex stage of a fixed-function draw, which reads fixedVertex_ through a
  // pointer.
  void BuildFixedVertexState(bool pretransformed);
  // The targets' own memory, without regard to samples. Target 0 gives the size, or the depth
  // buffer when there is no target 0.
  RenderTargets CurrentTargets() const;
  // Multisampled targets are drawn once per sample: the samples of the
  // first target (of the depth buffer without one), the targets of a pass.
  int TargetSamples() const;
  // The samples argument is the count from TargetSamples, and sample runs from 0 to samples - 1.
  // Surfaces with a different count are told apart by comparing with it.
  RenderTargets SampleTargets(int sample, int samples) const;
  // A draw into every sample the multisample mask lets through, each with
  // the vertices moved so that the sample lies at the pixel's centre.
  void SubmitSamples(DrawCommand command, int samples);
  // Reads pixelState_ without a null test, so it may be called only once a pixel state has been
  // built.
  bool TexturesPendingWrite();
  void FlushIfLarge();

  // Starts at 1: the creator holds the first reference without calling AddRef.
  std::atomic<ULONG> refs_{1};
  std::atomic<int> resetBlockers_{0};
  Direct3D* d3d_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focusWindow_;
  DWORD behaviorFlags_;
  D3DPRESENT_PARAMETERS present_{};
  D3DCAPS9 caps_{};

  // Objects of the device itself: each holds one device reference (Bind).
  SwapChain* swapChain_ = nullptr;
  std::vector<SwapChain*> additionalChains_;  // the program's; each removes itself
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  // Slot 0 is special: it decides the size and the sample count of a draw, and the depth buffer
  // stands in for it when it is empty. Slots may have gaps, so users of the array test each entry.
  BoundRef<Surface> renderTargets_[kMaxRenderTargets];
  BoundRef<Surface> depthStencil_;

  // What draws and clears read. It also holds the bound textures, buffers and shaders, so a draw
  // from user memory changes it too, by unbinding stream 0 and, if indexed, the index buffer.
  DeviceState state_;
  // Non-null while a state block is being recorded; target() and mask() switch on it.
  StateBlock* recording_ = nullptr;
  // Checked by the four plain draw calls. Clear and ProcessVertices work outside a scene as well.
  bool inScene_ = false;
  bool forcedLoss_ = false;   // the testing hook
  bool screenLost_ = false;   // the screen is gone (fullscreen window minimised, or forced)
  bool needsReset_ = false;   // lost until a Reset succeeds
  std::vector<uint32_t> frontBuffer_;
  UINT frontWidth_ = 0, frontHeight_ = 0;
  int64_t lastPresentNs_ = 0;
  bool softwareVertexProcessing_ = false;
  float nPatchSegments_ = 0.0f;
  D3DCLIPSTATUS9 clipStatus_{};
  D3DGAMMARAMP gamma_{};

  // Cursor
  std::vector<uint32_t> cursorPixels_;
  UINT cursorWidth_ = 0, cursorHeight_ = 0, cursorHotX_ = 0, cursorHotY_ = 0;
  int cursorX_ = 0, cursorY_ = 0;
  bool cursorVisible_ = false;

  // Derived state, rebuilt when a Set... call marked it dirty.
  bool dirty_ = true;
  // Kept apart from dirty_ so that a new shader constant costs a copy of the constants but no
  // rebuild of the pixel state. The reverse doesn't hold: a rebuilt pixel state sets this too,
  // because a new shader may read more registers and the bump-environment states are copied in
  // with the constants.
  bool constantsDirty_ = true;
  // A draw copies the larger of this and what the shader reads, at least one register and at most
  // kPsConstantsF. With 5 set and a shader that reads 8, the copy holds 8 registers, or 32 floats.
  int psConstantsUsed_ = 0;  // registers 0..n-1 set so far
  // Queued commands share this object, so it is replaced by a new one and not edited. Writing into
  // it would change draws that have not run yet.
  std::shared_ptr<const PixelState> pixelState_;
  // Shared with queued commands under the same rule as pixelState_: a change makes a new object.
  std::shared_ptr<const PixelConstants> pixelConstants_;
  // Null when the last draw read no texture through planes.
  std::shared_ptr<const DrawPlanes> lastPlanes_;  // the last draw's, for the next to share
  // Unlike the pixel state this is refilled in place. That works because the vertex stage reads it
  // during the call and no queued command points to it. ProcessVertices overwrites it as well and
  // sets dirty_ for that reason.
  FixedVertexState fixedVertex_;
  // The varyings pixelState_ was built for. A draw whose vertices carry another list needs a
  // rebuild even if no state was set, since the stored varying indices would point at the wrong
  // values.
  std::vector<VaryingSemantic> lastSemantics_;
  // Whether the vertices of pixelState_'s draw were already in screen space. It changes the clip
  // rectangle, the fog source and the fixed vertex state, so a switch forces a rebuild.
  bool lastPretransformed_ = false;
  std::map<DWORD, VertexDeclaration*> fvfDeclarations_;  // SetFVF's, each bound once by the device
  // The elements decoded from the FVF code in fvfElementsFor_, kept so that a run of draws with
  // the same code decodes it once.
  std::vector<D3DVERTEXELEMENT9> fvfElements_;
  // ~0u until a code has been decoded. BuildVertexSource updates it only after a successful decode
  // and doesn't compare it for an FVF of 0, which means that none is set.
  DWORD fvfElementsFor_ = ~0u;

  // Null when no query is counting. Each draw copies the pointer into its command, so samples go
  // to the query that was current when the draw was issued, not when it is executed.
  std::shared_ptr<std::atomic<uint64_t>> occlusion_;
  // Members are destroyed in reverse order, so being last the rasterizer goes first, while the
  // state and surface references declared above it still exist. Keep it at the end.
  Rasterizer raster_;
};

}  // namespace winlin::d3d9
