// The observer wrappers: each stands in the guest function table at the address of one console
// Direct3D routine and runs it between the observer's Before and After steps.

#include "capture/observer.h"
#include "kit/ppc/guest.h"
#include "state/call_kinds.h"
#include "xlib/d3d/d3d.h"

namespace brevane {
namespace {

using veskara::guest::D3DDevice;

template <uint8_t Kind>
void Observe(kit::PPCContext& ctx, uint8_t* base, kit::PPCFunc* function) {
  if (!observer_on.load(std::memory_order_relaxed)) {
    function(ctx, base);
    return;
  }
  ObserverBefore(Kind, ctx, base);
  function(ctx, base);
  ObserverAfter(Kind, ctx, base);
}

}  // namespace

#define BREVANE_OBSERVE(Name, Kind, Function)                                                              \
  void Observe##Name(kit::PPCContext& ctx, uint8_t* base) { Observe<Kind>(ctx, base, &Function); }         \
  KIT_GUEST_BIND(Function##_address, &Observe##Name, "Observe" #Name)

BREVANE_OBSERVE(DrawIndexedVertices, kDrawIndexedVertices, D3DDevice::DrawIndexedVertices);
BREVANE_OBSERVE(DrawVertices, kDrawVertices, D3DDevice::DrawVertices);
BREVANE_OBSERVE(DrawVerticesUP, kDrawVerticesUP, D3DDevice::DrawVerticesUP);
BREVANE_OBSERVE(SetRenderTarget, kSetRenderTarget, D3DDevice::SetRenderTarget);
BREVANE_OBSERVE(SetDepthStencilSurface, kSetDepthStencilSurface, D3DDevice::SetDepthStencilSurface);
BREVANE_OBSERVE(Clear, kClear, D3DDevice::Clear);
BREVANE_OBSERVE(ClearF, kClearF, D3DDevice::ClearF);
BREVANE_OBSERVE(Resolve, kResolve, D3DDevice::Resolve);
BREVANE_OBSERVE(BeginTiling, kBeginTiling, D3DDevice::BeginTiling);
BREVANE_OBSERVE(EndTiling, kEndTiling, D3DDevice::EndTiling);
BREVANE_OBSERVE(SetVertexShader, kSetVertexShader, D3DDevice::SetVertexShader);
BREVANE_OBSERVE(SetPixelShader, kSetPixelShader, D3DDevice::SetPixelShader);
BREVANE_OBSERVE(SetIndices, kSetIndices, D3DDevice::SetIndices);
BREVANE_OBSERVE(SetTexture, kSetTexture, D3DDevice::SetTexture);
BREVANE_OBSERVE(SetVertexShaderConstantF, kSetVertexShaderConstantF, D3DDevice::SetVertexShaderConstantF);
BREVANE_OBSERVE(SetPixelShaderConstantF, kSetPixelShaderConstantF, D3DDevice::SetPixelShaderConstantF);
BREVANE_OBSERVE(KickSegment, kKickSegment, D3DDevice::KickSegment);
BREVANE_OBSERVE(QueryIssue, kQueryIssue, veskara::guest::QueryIssue);
BREVANE_OBSERVE(Present, kPresent, D3DDevice::Present);
BREVANE_OBSERVE(BeginVertices, kBeginVertices, D3DDevice::BeginVertices);
BREVANE_OBSERVE(BeginZPass, kBeginZPass, D3DDevice::BeginZPass);
BREVANE_OBSERVE(EndZPass, kEndZPass, D3DDevice::EndZPass);
BREVANE_OBSERVE(SetPredication, kSetPredication, D3DDevice::SetPredication);
BREVANE_OBSERVE(SetViewport, kSetViewport, D3DDevice::SetViewport);
BREVANE_OBSERVE(SetScissorRect, kSetScissorRect, D3DDevice::SetScissorRect);
BREVANE_OBSERVE(SetVertexDeclaration, kSetVertexDeclaration, D3DDevice::SetVertexDeclaration);
BREVANE_OBSERVE(SetStreamSource, kSetStreamSource, D3DDevice::SetStreamSource);
BREVANE_OBSERVE(VertexBufferLock, kVertexBufferLock, veskara::guest::VertexBufferLock);
BREVANE_OBSERVE(VertexBufferUnlock, kVertexBufferUnlock, veskara::guest::VertexBufferUnlock);
BREVANE_OBSERVE(IndexBufferLock, kIndexBufferLock, veskara::guest::IndexBufferLock);
BREVANE_OBSERVE(IndexBufferUnlock, kIndexBufferUnlock, veskara::guest::IndexBufferUnlock);
BREVANE_OBSERVE(TextureUnlock, kTextureUnlock, veskara::guest::TextureUnlock);
BREVANE_OBSERVE(FlushCpuRange, kFlushCpuRange, veskara::guest::FlushCpuRange);
BREVANE_OBSERVE(NewSegment, kNewSegment, D3DDevice::NewSegment);
BREVANE_OBSERVE(SetShaderGPRAllocation, kSetShaderGPRAllocation, D3DDevice::SetShaderGPRAllocation);
BREVANE_OBSERVE(QueryGetData, kQueryGetData, veskara::guest::QueryGetData);
BREVANE_OBSERVE(Swap, kSwap, D3DDevice::Swap);

void LinkObserverWrappers() {}


}  // namespace brevane
