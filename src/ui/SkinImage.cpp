#include "SkinImage.h"

#include <objbase.h>
#include <gdiplus.h>

#include <cstring>
#include <memory>
#include <utility>

SkinImage::~SkinImage() { Reset(); }

SkinImage::SkinImage(SkinImage&& other) noexcept
    : m_image(std::exchange(other.m_image, nullptr)), m_block(std::exchange(other.m_block, nullptr)) {}

SkinImage& SkinImage::operator=(SkinImage&& other) noexcept {
  if (this != &other) {
    Reset();
    m_image = std::exchange(other.m_image, nullptr);
    m_block = std::exchange(other.m_block, nullptr);
  }
  return *this;
}

void SkinImage::Reset() {
  // The image holds the stream over the block: it goes first.
  delete m_image;
  m_image = nullptr;
  if (m_block) GlobalFree(m_block);
  m_block = nullptr;
}

int SkinImage::Width() const { return m_image ? static_cast<int>(m_image->GetWidth()) : 0; }

int SkinImage::Height() const { return m_image ? static_cast<int>(m_image->GetHeight()) : 0; }

bool LoadImageBytes(const void* data, std::size_t size, SkinImage& out) {
  if (!data || size == 0) return false;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  if (!block) return false;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
    GlobalFree(block);
    return false;
  }
  auto image = std::make_unique<Gdiplus::Image>(stream);
  stream->Release();  // the image keeps its own reference
  if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0) {
    image.reset();
    GlobalFree(block);
    return false;
  }
  out.Reset();
  out.m_image = image.release();
  out.m_block = block;
  return true;
}

bool LoadPngResource(UINT id, SkinImage& out, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!info) return false;
  const DWORD size = SizeofResource(module, info);
  HGLOBAL loaded = LoadResource(module, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  return LoadImageBytes(bytes, size, out);
}
