/*
 * Exposes a skinned window's drawn controls to screen readers through the system accessibility
 * interface. AnswerGetObject makes one SkinAccessible per window, keeps it in a UI-thread map and
 * hands it out through LresultFromObject. The object asks its AccessibleSource for the item list
 * afresh on every call, so child ids follow the source's current items, and it passes the
 * window-level parts to the standard client object. A subclass catches WM_NCDESTROY so that
 * DisconnectAccessible cuts the object from the source and drops the map's reference; clients
 * still holding it then get CO_E_OBJNOTCONNECTED. ChildEnum gives a Clone a fixed snapshot of the
 * children.
 */
#include "AccessibleSkin.h"

#include <commctrl.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <atomic>
#include <map>
#include <vector>

#include "SystemLibrary.h"

using Microsoft::WRL::ComPtr;

namespace {

// The accessibility library is loaded when a screen reader first asks:
// imported, it would be loaded at every start, before the first frame.
HRESULT StandardObject(HWND hwnd, LONG objectId, REFIID iid, void** object) {
  // The lookup runs once, on the first call; when it yields null, every call returns E_NOTIMPL.
  static const auto call =
      SystemCallAs<decltype(&::CreateStdAccessibleObject)>(L"oleacc.dll", "CreateStdAccessibleObject");
  return call ? call(hwnd, objectId, iid, object) : E_NOTIMPL;
}

HRESULT WindowObject(HWND hwnd, DWORD objectId, REFIID iid, void** object) {
  static const auto call =
      SystemCallAs<decltype(&::AccessibleObjectFromWindow)>(L"oleacc.dll", "AccessibleObjectFromWindow");
  return call ? call(hwnd, objectId, iid, object) : E_NOTIMPL;
}

// E_NOTIMPL is negative as an LRESULT, so AnswerGetObject's check for a positive result turns it
// into 0.
LRESULT ResultFromObject(REFIID iid, WPARAM wParam, IUnknown* object) {
  static const auto call = SystemCallAs<decltype(&::LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
  return call ? call(iid, wParam, object) : E_NOTIMPL;
}

// These are the words spoken for the default action, chosen by role. A role without a word makes
// get_accDefaultAction return S_FALSE with no string.
const wchar_t* DefaultActionOf(long role) {
  switch (role) {
    case ROLE_SYSTEM_LINK:
      return L"跳转";
    case ROLE_SYSTEM_RADIOBUTTON:
      return L"选中";
    case ROLE_SYSTEM_CHECKBUTTON:
      return L"切换";
    case ROLE_SYSTEM_PUSHBUTTON:
      return L"按下";
    default:
      return nullptr;
  }
}

// A snapshot of child ids (or child objects) for IEnumVARIANT.
class ChildEnum final : public IEnumVARIANT {
 public:
  // Takes ownership of the VARIANTs, and the destructor clears each one. position lets a clone
  // start where its source stands.
  explicit ChildEnum(std::vector<VARIANT> children, ULONG position = 0)
      : children_(std::move(children)), position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The object starts with one reference (refs_ is 1), held by whoever received it from new.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Copies up to count children from the current position and advances it. Getting fewer than
  // asked, including none at the end, returns S_FALSE. For example, 3 children at position 2 with
  // count 2 copy one child, set fetched to 1 and return S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < children_.size()) {
      VariantInit(&out[n]);
      VariantCopy(&out[n], &children_[position_]);
      ++n;
      ++position_;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // Moves by count but never past the end. For example, 5 children at position 3 with Skip(4) move
  // to 5 and return S_FALSE.
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const ULONG room = static_cast<ULONG>(children_.size()) - position_;
    position_ += count < room ? count : room;
    return count <= room ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // Makes a deep copy with VariantCopy, so each enumerator clears only its own VARIANTs; a
  // VT_DISPATCH child gains one reference per copy.
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    std::vector<VARIANT> copy(children_.size());
    for (size_t i = 0; i < children_.size(); ++i) {
      VariantInit(&copy[i]);
      VariantCopy(&copy[i], &children_[i]);
    }
    *out = new ChildEnum(std::move(copy), position_);
    return S_OK;
  }

 private:
  // Private, so only Release destroys the object.
  ~ChildEnum() {
    for (VARIANT& v : children_) VariantClear(&v);
  }
  std::vector<VARIANT> children_;
  ULONG position_;
  std::atomic<ULONG> refs_{1};
};

// The client area of a skinned window: the standard client object answers
// for the window itself, the source's items are the children.
class SkinAccessible final : public IAccessible, public IEnumVARIANT {
 public:
  // If the standard client object cannot be made, standard_ stays empty and calls for the window
  // itself fall back to local answers or S_FALSE.
  SkinAccessible(HWND hwnd, AccessibleSource* source) : hwnd_(hwnd), source_(source) {
    StandardObject(hwnd, OBJID_CLIENT, IID_PPV_ARGS(&standard_));
  }

  // Called when the window ends. Clearing source_ makes Connected fail, and the standard object is
  // released along with its hold on the window.
  void Disconnect() {
    source_ = nullptr;
    standard_.Reset();
  }
  // Used when WM_GETOBJECT comes again for a window whose object is still in the map.
  void Reconnect(AccessibleSource* source) { source_ = source; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and IDispatch resolve to the IAccessible base, so identity checks see one pointer.
    // IEnumVARIANT is the second base, through which clients enumerate the children.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
    } else if (riid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: the accessible object is used through its vtable only.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // Each method checks Connected first, so no call reaches source_ after DisconnectAccessible or
    // works on a destroyed window.
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    return standard_ ? standard_->get_accParent(parent) : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // Only visible items are counted, yet ids stay the full-list index plus one. For example,
    // items A (visible), B (hidden) and C (visible) give a count of 2 with ids 1 and 3.
    for (const AccessibleItem& item : source_->AccessibleItems()) {
      if (item.visible) ++*count;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    if (!items[index].window) return S_FALSE;  // a simple element: the parent answers for it
    // A child window answers through its own window object, returned as an IDispatch.
    return WindowObject(items[index].window, static_cast<DWORD>(OBJID_WINDOW),
                                      IID_IDispatch, reinterpret_cast<void**>(out));
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // CHILDID_SELF is the client area itself, which the standard object answers for.
    if (IsSelf(child)) return standard_ ? standard_->get_accName(child, name) : S_FALSE;
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    *name = SysAllocString(items[index].name.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return standard_ ? standard_->get_accValue(child, value) : S_FALSE;
    // Items carry no value. A valid id gets S_FALSE; an unknown or hidden one gets E_INVALIDARG.
    return ItemIndex(child, source_->AccessibleItems()) < 0 ? E_INVALIDARG : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    // Descriptions, help and shortcuts exist only for the window itself; SelfOnlyText gives items
    // S_FALSE.
    return SelfOnlyText(child, text, &IAccessible::get_accDescription);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    return SelfOnlyText(child, text, &IAccessible::get_accHelp);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = 0;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return standard_ ? standard_->get_accHelpTopic(file, child, topic) : S_FALSE;
    return ItemIndex(child, source_->AccessibleItems()) < 0 ? E_INVALIDARG : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    return SelfOnlyText(child, text, &IAccessible::get_accKeyboardShortcut);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) {
      // Without the standard object, the client area still reports the client role.
      if (standard_) return standard_->get_accRole(child, role);
      role->vt = VT_I4;
      role->lVal = ROLE_SYSTEM_CLIENT;
      return S_OK;
    }
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = items[index].role;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) {
      if (standard_) return standard_->get_accState(child, state);
      state->vt = VT_I4;
      state->lVal = 0;
      return S_OK;
    }
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    const AccessibleItem& item = items[index];
    // The state is built from the item's flags. Every item of a hidden window is also reported
    // invisible.
    long bits = 0;
    if (item.focusable) bits |= STATE_SYSTEM_FOCUSABLE;
    if (item.checked) bits |= STATE_SYSTEM_CHECKED;
    if (item.hot) bits |= STATE_SYSTEM_HOTTRACKED;
    if (item.pressed) bits |= STATE_SYSTEM_PRESSED;
    if (item.role == ROLE_SYSTEM_LINK) bits |= STATE_SYSTEM_LINKED;
    if (ItemHasFocus(index, item)) bits |= STATE_SYSTEM_FOCUSED;
    if (!IsWindowVisible(hwnd_)) bits |= STATE_SYSTEM_INVISIBLE;
    state->vt = VT_I4;
    state->lVal = bits;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // Reports the first visible item that has focus: a child window as its own object when that
    // can be made, otherwise by id. With no such item, it reports the window itself if the window
    // holds keyboard focus, and S_FALSE otherwise.
    const auto items = source_->AccessibleItems();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].visible && ItemHasFocus(static_cast<int>(i), items[i])) {
        if (items[i].window) {
          IDispatch* object = nullptr;
          if (SUCCEEDED(WindowObject(items[i].window, static_cast<DWORD>(OBJID_WINDOW),
                                                   IID_IDispatch, reinterpret_cast<void**>(&object)))) {
            focus->vt = VT_DISPATCH;
            focus->pdispVal = object;
            return S_OK;
          }
        }
        focus->vt = VT_I4;
        focus->lVal = static_cast<long>(i) + 1;
        return S_OK;
      }
    }
    if (GetFocus() == hwnd_) {
      focus->vt = VT_I4;
      focus->lVal = CHILDID_SELF;
      return S_OK;
    }
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    // Items are never selectable, so there is never a selection to report.
    return Connected() ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }

  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return standard_ ? standard_->get_accDefaultAction(child, action) : S_FALSE;
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    const wchar_t* word = DefaultActionOf(items[index].role);
    if (!word) return S_FALSE;
    *action = SysAllocString(word);
    return *action ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // DISP_E_MEMBERNOTFOUND tells the client that selection is not supported.
    if (IsSelf(child)) return standard_ ? standard_->accSelect(flags, child) : DISP_E_MEMBERNOTFOUND;
    return ItemIndex(child, source_->AccessibleItems()) < 0 ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) {
      if (standard_) return standard_->accLocation(left, top, width, height, child);
      RECT client{};
      GetClientRect(hwnd_, &client);
      // GetClientRect gives client coordinates with an origin of (0,0); ReportScreenRect moves
      // that origin to the screen.
      return ReportScreenRect(client, left, top, width, height);
    }
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    return ReportScreenRect(items[index].rect, left, top, width, height);
  }

  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    VariantInit(end);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    const auto items = source_->AccessibleItems();
    // Navigation moves among visible items only. From the window itself it can go to the first or
    // last child, and other directions go to the standard object. From an item, next/down/right go
    // forward and previous/up/left go back. For example, with visible indices 0, 2 and 5 and a
    // start id of 3 (index 2), NAVDIR_NEXT gives index 5, which is id 6.
    std::vector<int> shown;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].visible) shown.push_back(static_cast<int>(i));
    }
    int target = -1;
    if (IsSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD && !shown.empty()) target = shown.front();
      else if (direction == NAVDIR_LASTCHILD && !shown.empty()) target = shown.back();
      else if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) return S_FALSE;
      else return standard_ ? standard_->accNavigate(direction, start, end) : S_FALSE;
    } else {
      const int index = ItemIndex(start, items);
      if (index < 0) return E_INVALIDARG;
      size_t at = 0;
      while (shown[at] != index) ++at;
      if ((direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT) &&
          at + 1 < shown.size()) {
        target = shown[at + 1];
      } else if ((direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT) &&
                 at > 0) {
        target = shown[at - 1];
      }
      if (target < 0) return S_FALSE;
    }
    return ChildVariant(items, target, end);
  }

  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    VariantInit(hit);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    POINT pt{x, y};
    // x and y are screen coordinates. A point outside the client area returns S_FALSE.
    ScreenToClient(hwnd_, &pt);
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (!PtInRect(&client, pt)) return S_FALSE;
    const auto items = source_->AccessibleItems();
    // The first visible item that contains the point wins, so earlier items in reading order take
    // any overlap. A point on no item is the client area itself.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].visible && PtInRect(&items[i].rect, pt)) {
        return ChildVariant(items, static_cast<int>(i), hit);
      }
    }
    hit->vt = VT_I4;
    hit->lVal = CHILDID_SELF;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return standard_ ? standard_->accDoDefaultAction(child) : DISP_E_MEMBERNOTFOUND;
    const auto items = source_->AccessibleItems();
    const int index = ItemIndex(child, items);
    if (index < 0) return E_INVALIDARG;
    // The index passed is the full-list index, not the position among visible items.
    source_->DoDefaultAction(index);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  // IEnumVARIANT over the visible children, as the standard objects offer.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    const auto items = source_->AccessibleItems();
    // Walks the visible items, passes over the first enumPosition_ of them and writes the next
    // ones into out. For example, position 1 with count 2 and three visible items returns the
    // second and third, then S_OK.
    ULONG n = 0, seen = 0;
    for (size_t i = 0; i < items.size() && n < count; ++i) {
      if (!items[i].visible) continue;
      if (seen++ < enumPosition_) continue;
      ChildVariant(items, static_cast<int>(i), &out[n]);
      ++n;
      ++enumPosition_;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    long total = 0;
    const HRESULT hr = get_accChildCount(&total);
    if (FAILED(hr)) return hr;
    // The limit is the visible-child count. For example, 4 visible at position 3 with Skip(2)
    // stops at 4 and returns S_FALSE; a position already past a shrunken list gives zero room.
    const ULONG room = static_cast<ULONG>(total) > enumPosition_ ? static_cast<ULONG>(total) - enumPosition_ : 0;
    enumPosition_ += count < room ? count : room;
    return count <= room ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    enumPosition_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // The clone is a snapshot of the visible children now, starting at the same position; later
    // changes to the items do not reach it.
    const auto items = source_->AccessibleItems();
    std::vector<VARIANT> children;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i].visible) continue;
      children.emplace_back();
      ChildVariant(items, static_cast<int>(i), &children.back());
    }
    *out = new ChildEnum(std::move(children), enumPosition_);
    return S_OK;
  }

 private:
  ~SkinAccessible() = default;

  // Needs both a source and a live window. IsWindow also fails for a destroyed window that was
  // never disconnected.
  bool Connected() const { return source_ != nullptr && IsWindow(hwnd_); }

  static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

  // The index of a visible item named by a child id, or -1.
  static int ItemIndex(const VARIANT& child, const std::vector<AccessibleItem>& items) {
    // Child ids are 1-based over the full list. Id 0 (CHILDID_SELF), non-VT_I4 variants, ids past
    // the end and hidden items all give -1.
    if (child.vt != VT_I4 || child.lVal < 1 || child.lVal > static_cast<long>(items.size())) return -1;
    const int index = static_cast<int>(child.lVal) - 1;
    return items[index].visible ? index : -1;
  }

  bool ItemHasFocus(int index, const AccessibleItem& item) const {
    // A child window has focus when it or one of its descendants holds it. A drawn item has focus
    // only when the skinned window holds focus and the source names this index.
    const HWND focus = GetFocus();
    if (item.window) return focus && (focus == item.window || IsChild(item.window, focus));
    return focus == hwnd_ && source_->FocusedItem() == index;
  }

  // A child as a VARIANT: the window's own object for a child window, else its id.
  static HRESULT ChildVariant(const std::vector<AccessibleItem>& items, int index, VARIANT* out) {
    VariantInit(out);
    if (items[index].window) {
      IDispatch* object = nullptr;
      if (SUCCEEDED(WindowObject(items[index].window, static_cast<DWORD>(OBJID_WINDOW),
                                               IID_IDispatch, reinterpret_cast<void**>(&object)))) {
        out->vt = VT_DISPATCH;
        out->pdispVal = object;
        return S_OK;
      }
    }
    // This is also the fallback when the window object cannot be made.
    out->vt = VT_I4;
    out->lVal = index + 1;
    return S_OK;
  }

  HRESULT ReportScreenRect(const RECT& rect, long* left, long* top, long* width, long* height) const {
    // Only the top-left corner is converted, and width and height come straight from the
    // rectangle. For example, rect (10,20,110,50) with the client origin at screen (300,400) gives
    // left 310, top 420, width 100 and height 30.
    POINT origin{rect.left, rect.top};
    if (!ClientToScreen(hwnd_, &origin)) return E_FAIL;
    *left = origin.x;
    *top = origin.y;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }

  using TextGetter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
  // Shared by the getters that only the window itself answers, calling the matching method of the
  // standard object through the member pointer.
  HRESULT SelfOnlyText(const VARIANT& child, BSTR* text, TextGetter getter) {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return standard_ ? (standard_.Get()->*getter)(child, text) : S_FALSE;
    return ItemIndex(child, source_->AccessibleItems()) < 0 ? E_INVALIDARG : S_FALSE;
  }

  HWND hwnd_;
  // Not owned, and null once disconnected.
  AccessibleSource* source_;
  // Empty when the standard object could not be made, or after Disconnect.
  ComPtr<IAccessible> standard_;
  // The IEnumVARIANT position, counted in visible children and shared by all users of this object.
  ULONG enumPosition_ = 0;
  std::atomic<ULONG> refs_{1};
};

// The object of each window that has been asked for one (UI thread only).
std::map<HWND, SkinAccessible*>& Objects() {
  // Holds the reference each object got from new until DisconnectAccessible releases it.
  static std::map<HWND, SkinAccessible*> objects;
  return objects;
}

// The same id is used to add the subclass and to remove it.
constexpr UINT_PTR kSubclassId = 0x41434331;  // "ACC1"

// Cuts the object from its source when the window ends, even if the window
// itself does not.
LRESULT CALLBACK EndWatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Runs before DefSubclassProc while the source still exists. DisconnectAccessible also removes
  // this subclass.
  if (msg == WM_NCDESTROY) DisconnectAccessible(hwnd);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, AccessibleSource& source) {
  // Only the client object is supplied; for other ids, returning 0 leaves the answer to the
  // system's default.
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
  auto& objects = Objects();
  SkinAccessible* object = nullptr;
  if (auto found = objects.find(hwnd); found != objects.end()) {
    object = found->second;
    object->Reconnect(&source);
  } else {
    object = new SkinAccessible(hwnd, &source);
    objects[hwnd] = object;
    SetWindowSubclass(hwnd, EndWatch, kSubclassId, 0);
  }
  // LresultFromObject takes its own reference for the client, and the map keeps the original one.
  const LRESULT result = ResultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
  // A failing HRESULT is negative, so it becomes 0 and the message is answered as if not handled.
  return result > 0 ? result : 0;
}

void DisconnectAccessible(HWND hwnd) {
  auto& objects = Objects();
  const auto found = objects.find(hwnd);
  if (found == objects.end()) return;
  SkinAccessible* object = found->second;
  // The map entry and the subclass go first. Disconnect then clears the source, and Release drops
  // the map's reference, which destroys the object unless a client still holds one.
  objects.erase(found);
  RemoveWindowSubclass(hwnd, EndWatch, kSubclassId);
  object->Disconnect();
  object->Release();
}

void RaiseFocusEvent(HWND hwnd, int index) {
  // Child ids are index + 1; a negative index reports the client area itself.
  NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, index < 0 ? CHILDID_SELF : index + 1);
}

void RaiseStateChange(HWND hwnd, int index) {
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, index < 0 ? CHILDID_SELF : index + 1);
}

void RaiseNameChange(HWND hwnd, int index) {
  if (index < 0) {
    // The title is the window's own name.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    return;
  }
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, index + 1);
}
