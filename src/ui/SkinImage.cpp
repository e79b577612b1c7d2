/*
 * Turns PNG skin resources into SkinImage objects that own premultiplied 32-bit pixels, with a
 * GDI+ bitmap built over those pixels for drawing. The bytes are copied into a global memory block
 * and decoded through a stream, and TakePixelsOf copies the decoded result into a vector of its
 * own, so the decoder is dropped at once. DecodePngResource picks the art set for the DPI and
 * falls back to the other sets when that one is missing. When the loaded size differs from the
 * size the skin table gives at that DPI, it resamples the image cell by cell. The DPI-taking
 * LoadPngResource tries the preloaded set first. Because the bitmap reads from the vector, it is
 * always deleted before the vector is freed.
 */
#include "SkinImage.h"

#include <objbase.h>
#include <gdiplus.h>

#include <cstring>
#include <memory>
#include <utility>

#include "Dpi.h"
#include "SkinPreload.h"
#include "SkinTable.h"
#include "skin_ids.h"

SkinImage::~SkinImage() { Reset(); }

// The moved-from image is left null and without its pixels, so its destructor frees nothing this
// image still draws from.
SkinImage::SkinImage(SkinImage&& other) noexcept
    : m_image(std::exchange(other.m_image, nullptr)), m_pixels(std::move(other.m_pixels)) {}

SkinImage& SkinImage::operator=(SkinImage&& other) noexcept {
  if (this != &other) {
    // Frees this image's bitmap before its old pixels are replaced, keeping the bitmap-first order
    // of Reset.
    Reset();
    m_image = std::exchange(other.m_image, nullptr);
    m_pixels = std::move(other.m_pixels);  // the buffer moves whole: the bitmap still draws from it
  }
  return *this;
}

void SkinImage::Reset() {
  // The bitmap draws from the pixels: it goes first.
  delete m_image;
  m_image = nullptr;
  // Assigning a fresh vector, unlike clear(), also releases the old capacity.
  m_pixels = std::vector<std::uint32_t>();
}

int SkinImage::Width() const { return m_image ? static_cast<int>(m_image->GetWidth()) : 0; }

int SkinImage::Height() const { return m_image ? static_cast<int>(m_image->GetHeight()) : 0; }

bool SkinImage::TakePixelsOf(Gdiplus::Bitmap& bitmap) {
  const INT width = static_cast<INT>(bitmap.GetWidth());
  const INT height = static_cast<INT>(bitmap.GetHeight());
  // A failed or empty bitmap gives false before anything of this image has changed.
  if (bitmap.GetLastStatus() != Gdiplus::Ok || width <= 0 || height <= 0) return false;
  // Sized in size_t before multiplying, e.g. a 75x44 skin gives 3300 pixels, 13200 bytes.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  Gdiplus::BitmapData data{};
  data.Width = static_cast<UINT>(width);
  data.Height = static_cast<UINT>(height);
  // Rows are packed tightly, 4 bytes per pixel, so the vector needs no padding between rows.
  data.Stride = width * 4;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = pixels.data();
  Gdiplus::Rect whole(0, 0, width, height);
  // GDI+ converts into our buffer as it hands the pixels over.
  if (bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                      PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {
    // The converted pixels are already in the caller's buffer; unlocking only ends the lock.
    bitmap.UnlockBits(&data);
  } else {
    // A format GDI+ cannot hand over converted: drawn 1:1 into the buffer instead.
    Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
    Gdiplus::Graphics g(&target);
    // Source-copy writes each pixel, alpha included, without blending it onto the zeroed buffer.
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    if (g.DrawImage(&bitmap, whole, 0, 0, width, height, Gdiplus::UnitPixel) != Gdiplus::Ok) return false;
  }
  // The bitmap wraps the vector's heap storage, and moving the vector keeps that same storage, so
  // the bitmap stays valid after the move below.
  auto image = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppPARGB,
                                                 reinterpret_cast<BYTE*>(pixels.data()));
  if (image->GetLastStatus() != Gdiplus::Ok) return false;
  // The old image is dropped only after every step has succeeded, which is how a false return
  // leaves it untouched.
  Reset();
  m_pixels = std::move(pixels);
  m_image = image.release();
  return true;
}

bool LoadImageBytes(const void* data, std::size_t size, SkinImage& out) {
  if (!data || size == 0) return false;
  // With GMEM_FIXED, GlobalLock returns the block's own address.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  if (!block) return false;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // FALSE keeps the block alive when the stream is released, so it is freed by hand on both paths.
  if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
    GlobalFree(block);
    return false;
  }
  bool taken = false;
  {
    // Decoded here and converted into our pixels; the decoding and the
    // bytes go as soon as the pixels are ours.
    Gdiplus::Bitmap decoded(stream);
    // The decoded bitmap is destroyed with this scope, before the stream it reads from is
    // released.
    if (decoded.GetLastStatus() == Gdiplus::Ok && decoded.GetWidth() > 0) taken = out.TakePixelsOf(decoded);
  }
  stream->Release();
  GlobalFree(block);
  return taken;
}

bool LoadPngResource(UINT id, SkinImage& out, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!info) return false;
  const DWORD size = SizeofResource(module, info);
  HGLOBAL loaded = LoadResource(module, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // Resource data lives as long as the module and is not freed here.
  if (!bytes) return false;
  return LoadImageBytes(bytes, size, out);
}

int ArtSetForDpi(int dpi) {
  // e.g. 120 DPI gives the 144 set, 168 gives 192, and 72 gives 96.
  if (dpi <= kBaseDpi) return kBaseDpi;
  if (dpi <= 144) return 144;
  return 192;
}

UINT SkinResourceId(UINT id, int artSetDpi) {
  switch (artSetDpi) {
    case 144: return IDP_SET_150 + id;
    case 192: return IDP_SET_200 + id;
    // The 96 set and any unlisted value use the 1x id unchanged.
    default: return id;
  }
}

namespace {

// Cell count along the strip's run, and the cell's 96-DPI size.
struct CellGrid {
  // Default for a single-cell image or an id missing from the table.
  int cells = 1;
  Strip strip = Strip::Vertical;
  SIZE cell{};
};

CellGrid GridOf(UINT id, SIZE size96) {
  const SkinInfo* skin = FindSkinInfo(id);
  // A single cell takes its size from the table when the id is known, otherwise from `size96`.
  if (!skin || skin->cells <= 1) return CellGrid{1, Strip::Vertical, skin ? SIZE{skin->width, skin->height} : size96};
  // e.g. the spinner, 128x16 in 8 horizontal cells, gives 16x16 cells.
  if (skin->strip == Strip::Horizontal) return CellGrid{skin->cells, Strip::Horizontal, {skin->width / skin->cells, skin->height}};
  return CellGrid{skin->cells, Strip::Vertical, {skin->width, skin->height / skin->cells}};
}

SIZE GridSize(const CellGrid& grid, SIZE cell) {
  return grid.strip == Strip::Horizontal ? SIZE{cell.cx * grid.cells, cell.cy} : SIZE{cell.cx, cell.cy * grid.cells};
}

// Redraws `source` at `target` size, one cell at a time. Each cell is cut
// out first: the resampler reads pixels beyond a source rectangle, which
// would bleed a neighbouring cell into the edge of this one. Null when GDI+
// fails.
Gdiplus::Bitmap* ResampleCells(Gdiplus::Image& source, const CellGrid& grid, SIZE target) {
  // A full copy in 32bpp ARGB, so the Clone below cuts from one known format whatever the source
  // was.
  Gdiplus::Bitmap whole(static_cast<INT>(source.GetWidth()), static_cast<INT>(source.GetHeight()),
                        PixelFormat32bppARGB);
  {
    Gdiplus::Graphics copy(&whole);
    copy.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    if (copy.DrawImage(&source, 0, 0, static_cast<INT>(source.GetWidth()), static_cast<INT>(source.GetHeight())) !=
        Gdiplus::Ok)
      return nullptr;
  }
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(target.cx, target.cy, PixelFormat32bppARGB);
  if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Graphics g(bitmap.get());
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  Gdiplus::ImageAttributes edges;
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no dark seam at the image's border
  const bool across = grid.strip == Strip::Horizontal;
  const int srcW = static_cast<int>(whole.GetWidth()), srcH = static_cast<int>(whole.GetHeight());
  // e.g. a spinner from the 192 set is 256x32, so srcCell is 32; at 144 DPI the target is 192x24,
  // so dstCell is 24.
  const int srcCell = (across ? srcW : srcH) / grid.cells;
  const int dstCell = (across ? target.cx : target.cy) / grid.cells;
  for (int i = 0; i < grid.cells; ++i) {
    const Gdiplus::Rect from = across ? Gdiplus::Rect(i * srcCell, 0, srcCell, srcH)
                                      : Gdiplus::Rect(0, i * srcCell, srcW, srcCell);
    std::unique_ptr<Gdiplus::Bitmap> cell(whole.Clone(from, PixelFormat32bppARGB));
    if (!cell || cell->GetLastStatus() != Gdiplus::Ok) return nullptr;
    const Gdiplus::Rect to = across ? Gdiplus::Rect(i * dstCell, 0, dstCell, target.cy)
                                    : Gdiplus::Rect(0, i * dstCell, target.cx, dstCell);
    // Drawing from the clone's own bounds means the resampler never sees the neighbouring cells.
    if (g.DrawImage(cell.get(), to, 0, 0, from.Width, from.Height, Gdiplus::UnitPixel, &edges) != Gdiplus::Ok)
      return nullptr;
  }
  return bitmap.release();
}

}  // namespace

SIZE ScaledSkinSize(UINT id, SIZE size96, int dpi) {
  const CellGrid grid = GridOf(id, size96);
  // The cell is scaled first and then multiplied back out, so the strip's length is always a whole
  // number of equal cells.
  return GridSize(grid, ScaleSizeToDpi(grid.cell, dpi));
}

bool LoadPngResource(UINT id, SkinImage& out, int dpi, HMODULE module) {
  // Only the executable's own resources are preloaded, so a given module always decodes.
  if (!module && TakePreloadedSkin(id, dpi, out)) return true;
  return DecodePngResource(id, out, dpi, module);
}

bool DecodePngResource(UINT id, SkinImage& out, int dpi, HMODULE module) {
  const int wanted = ArtSetForDpi(dpi);
  // The wanted set first, then the larger ones, then the smaller ones.
  int order[3] = {wanted, 0, 0};
  int n = 1;
  for (int set : {96, 144, 192}) {
    if (set > wanted) order[n++] = set;
  }
  for (int set : {192, 144, 96}) {
    if (set < wanted) order[n++] = set;
  }
  SkinImage loaded;
  int loadedSet = 0;
  for (int set : order) {
    // A failed load leaves `loaded` null, so the loop goes on to the next set.
    if (LoadPngResource(SkinResourceId(id, set), loaded, module)) {
      loadedSet = set;
      break;
    }
  }
  if (!loaded) return false;
  // The size this art would have at 96 DPI, e.g. 150x88 from the 144 set gives 100x59 (MulDiv
  // rounds 58.67 up).
  const SIZE size96{MulDiv(loaded.Width(), kBaseDpi, loadedSet), MulDiv(loaded.Height(), kBaseDpi, loadedSet)};
  const CellGrid grid = GridOf(id, size96);
  const SIZE target = GridSize(grid, ScaleSizeToDpi(grid.cell, dpi));
  // Art drawn for this exact size is kept as it is, with no resampling.
  if (target.cx == loaded.Width() && target.cy == loaded.Height()) {
    out = std::move(loaded);
    return true;
  }
  if (target.cx <= 0 || target.cy <= 0) return false;
  std::unique_ptr<Gdiplus::Bitmap> resampled(ResampleCells(*loaded.Get(), grid, target));
  // The resampled bitmap is freed on return; TakePixelsOf has already copied its pixels into
  // `out`.
  return resampled && out.TakePixelsOf(*resampled);
}
