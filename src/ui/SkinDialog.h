#pragma once

#include <windows.h>

#include <initializer_list>

#include "Dialog.h"
#include "SkinButton.h"
#include "SkinnedItems.h"

namespace Gdiplus {
class Graphics;
}  // namespace Gdiplus

// What every skinned dialog does the same way: the message dispatch (its
// face painted whole, the mouse, a change of DPI, the keys and the screen
// reader through its skinned items, the keyboard kept on the dialog while
// the focus is on one of its own items, its art let go at the end). A
// dialog draws its face, lays itself out, and says what its items are and
// what pressing one does.
class CSkinDialog : public CDialog, public SkinnedWindow {
 public:
  CSkinDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // No dialog keys: in a child window (a field) every key is the child's
  // but F6, which leaves it; the dialog's own keys reach its items.
  BOOL PreTranslateMessage(MSG* msg) override;

  int FocusedItem() const { return m_items.FocusedItem(); }

 protected:
  virtual void OnPaint() = 0;
  virtual void OnMouseMove(POINT point) = 0;
  virtual void OnLButtonDown(POINT) {}
  virtual void OnLButtonUp(POINT point) = 0;
  // A key the dialog answers before its items do (arrows between radios);
  // true when it was used.
  virtual bool OnDialogKey(WPARAM) { return false; }
  // Lays the dialog out at `dpi` and loads its art and fonts for it.
  virtual void ApplyDpi(int dpi) = 0;
  // The dialog's size at 96 DPI, and now.
  virtual SIZE Size96() const = 0;
  virtual SIZE Size() const = 0;
  // Lets go of the art and fonts.
  virtual void ReleaseSkin() = 0;

  // At the dialog's opening: lays it out at the DPI of `owner`'s monitor
  // (its own without an owner) and gives it its size there.
  void FitToOwner(HWND owner);
  // The ring stands a little outside its item: the face is painted anew.
  void RepaintRing(int, int) override { InvalidateRect(m_hWnd, nullptr, FALSE); }
  // Draws the focus ring, if one shows now, around its item.
  void DrawRing(Gdiplus::Graphics& g, int dpi) const;
  // The pointer lights the button under it and puts out the others; a
  // screen reader hears of each change.
  void LightButtons(std::initializer_list<SkinButton*> buttons, POINT point);

  SkinnedItems m_items{m_hWnd, *this};

 private:
  void OnMouse(UINT message, POINT point);
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);
};
