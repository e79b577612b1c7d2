// The host site's two faces, its own rules and its delegation to the site
// the control had before.
#include <gtest/gtest.h>

#include <wrl/client.h>

#include <string>
#include <vector>

#include "WebCtrlInterFace.h"
#include "WebTestSupport.h"

using Microsoft::WRL::ComPtr;

namespace {
// A default site with (optionally) a UI handler; every call is recorded and
// answered with `answer`.
class FakeDefaultSite : public IOleClientSite, public IDocHostUIHandler {
 public:
  // A stack object whose `refs` starts at 1 for the test's own hold; Release never deletes it.
  // Tests read `refs` to see how many references the site holds: 2 for the client site alone, 3
  // with the UI handler too.
  FakeDefaultSite(bool withUiHandler, HRESULT answer) : m_withUi(withUiHandler), m_answer(answer) {}
  LONG refs = 1;
  std::vector<std::string> calls;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // The UI handler face is given out only when the fake was built with one, so the site can be
    // tested against a default site that lacks it.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IDocHostUIHandler && m_withUi) {
      *out = static_cast<IDocHostUIHandler*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT STDMETHODCALLTYPE SaveObject() override { return Note("SaveObject"); }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return Note("GetMoniker"); }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return Note("GetContainer"); }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return Note("ShowObject"); }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return Note("OnShowWindow"); }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return Note("RequestNewObjectLayout"); }

  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    return Note("ShowContextMenu");
  }
  // The flags are set before the call is noted, so the site sees them even when the answer is a
  // failure.
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    info->dwFlags = 0x40000;
    return Note("GetHostInfo");
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                   IOleInPlaceUIWindow*) override {
    return Note("ShowUI");
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return Note("HideUI"); }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return Note("UpdateUI"); }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return Note("EnableModeless"); }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return Note("OnDocWindowActivate"); }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return Note("OnFrameWindowActivate"); }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return Note("ResizeBorder"); }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return Note("TranslateAccelerator");
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return Note("GetOptionKeyPath"); }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget**) override { return Note("GetDropTarget"); }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch**) override { return Note("GetExternal"); }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return Note("TranslateUrl"); }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject**) override {
    return Note("FilterDataObject");
  }

 private:
  // Records the call's name and returns the fixed answer, so every forwarded call shows once in
  // `calls`.
  HRESULT Note(const char* name) {
    calls.push_back(name);
    return m_answer;
  }
  bool m_withUi;
  HRESULT m_answer;
};

// Every operation of both faces, called with harmless arguments; returns
// the result and whether the out pointer (if any) was left null.
struct Operation {
  const char* name;
  HRESULT (*call)(CWebCtrlInterFace& site, bool& outIsNull);
};

// A non-null sentinel that out pointers start at, so a null afterwards proves the site cleared
// them. It is only compared, never called through.
void* const kGarbage = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234));

template <typename T>
T* Garbage() {
  return static_cast<T*>(kGarbage);
}

// The 19 operations that forward or fall back plainly; ShowContextMenu and GetHostInfo have their
// own rules and are tested apart. Names must match the default site's Note names and the fallback
// table exactly, because tests look operations up and compare calls by name.
const Operation kOperations[] = {
    {"SaveObject", [](CWebCtrlInterFace& s, bool&) { return s.SaveObject(); }},
    {"GetMoniker",
     [](CWebCtrlInterFace& s, bool& isNull) {
       IMoniker* m = Garbage<IMoniker>();
       HRESULT hr = s.GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, &m);
       isNull = m == nullptr;
       return hr;
     }},
    {"GetContainer",
     [](CWebCtrlInterFace& s, bool& isNull) {
       IOleContainer* c = Garbage<IOleContainer>();
       HRESULT hr = s.GetContainer(&c);
       isNull = c == nullptr;
       return hr;
     }},
    {"ShowObject", [](CWebCtrlInterFace& s, bool&) { return s.ShowObject(); }},
    {"OnShowWindow", [](CWebCtrlInterFace& s, bool&) { return s.OnShowWindow(TRUE); }},
    {"RequestNewObjectLayout", [](CWebCtrlInterFace& s, bool&) { return s.RequestNewObjectLayout(); }},
    {"ShowUI", [](CWebCtrlInterFace& s, bool&) { return s.ShowUI(0, nullptr, nullptr, nullptr, nullptr); }},
    {"HideUI", [](CWebCtrlInterFace& s, bool&) { return s.HideUI(); }},
    {"UpdateUI", [](CWebCtrlInterFace& s, bool&) { return s.UpdateUI(); }},
    {"EnableModeless", [](CWebCtrlInterFace& s, bool&) { return s.EnableModeless(TRUE); }},
    {"OnDocWindowActivate", [](CWebCtrlInterFace& s, bool&) { return s.OnDocWindowActivate(TRUE); }},
    {"OnFrameWindowActivate", [](CWebCtrlInterFace& s, bool&) { return s.OnFrameWindowActivate(TRUE); }},
    {"ResizeBorder", [](CWebCtrlInterFace& s, bool&) { return s.ResizeBorder(nullptr, nullptr, TRUE); }},
    {"TranslateAccelerator", [](CWebCtrlInterFace& s, bool&) { return s.TranslateAccelerator(nullptr, nullptr, 0); }},
    {"GetOptionKeyPath",
     [](CWebCtrlInterFace& s, bool& isNull) {
       LPOLESTR key = Garbage<OLECHAR>();
       HRESULT hr = s.GetOptionKeyPath(&key, 0);
       isNull = key == nullptr;
       return hr;
     }},
    {"GetDropTarget",
     [](CWebCtrlInterFace& s, bool& isNull) {
       IDropTarget* t = Garbage<IDropTarget>();
       HRESULT hr = s.GetDropTarget(nullptr, &t);
       isNull = t == nullptr;
       return hr;
     }},
    {"GetExternal",
     [](CWebCtrlInterFace& s, bool& isNull) {
       IDispatch* d = Garbage<IDispatch>();
       HRESULT hr = s.GetExternal(&d);
       isNull = d == nullptr;
       return hr;
     }},
    {"TranslateUrl",
     [](CWebCtrlInterFace& s, bool& isNull) {
       LPWSTR out = Garbage<WCHAR>();
       HRESULT hr = s.TranslateUrl(0, const_cast<LPWSTR>(L"http://x/"), &out);
       isNull = out == nullptr;
       return hr;
     }},
    {"FilterDataObject",
     [](CWebCtrlInterFace& s, bool& isNull) {
       IDataObject* o = Garbage<IDataObject>();
       HRESULT hr = s.FilterDataObject(nullptr, &o);
       isNull = o == nullptr;
       return hr;
     }},
};

// `clearsOut` is checked only when true; a false entry makes no claim about the out pointer.
struct Fallback {
  const char* name;
  HRESULT result;
  bool clearsOut;
};

// What a site without a default site answers.
const Fallback kFallbacks[] = {
    {"SaveObject", E_FAIL, false},          {"GetMoniker", E_NOTIMPL, true},
    {"GetContainer", E_NOINTERFACE, true},  {"ShowObject", S_OK, false},
    {"OnShowWindow", S_OK, false},          {"RequestNewObjectLayout", E_NOTIMPL, false},
    {"ShowUI", S_FALSE, false},             {"HideUI", E_NOTIMPL, false},
    {"UpdateUI", E_NOTIMPL, false},         {"EnableModeless", E_NOTIMPL, false},
    {"OnDocWindowActivate", E_NOTIMPL, false}, {"OnFrameWindowActivate", E_NOTIMPL, false},
    {"ResizeBorder", E_NOTIMPL, false},     {"TranslateAccelerator", E_NOTIMPL, false},
    {"GetOptionKeyPath", E_NOTIMPL, true},  {"GetDropTarget", E_NOTIMPL, true},
    {"GetExternal", E_NOTIMPL, true},       {"TranslateUrl", S_FALSE, true},
    {"FilterDataObject", S_FALSE, true},
};

// Holds one reference for the test's scope; after the AddRef that is the site's only reference,
// and the destructor gives it back.
class SiteHolder {
 public:
  SiteHolder() : site(new CWebCtrlInterFace) { site->AddRef(); }
  ~SiteHolder() { site->Release(); }
  CWebCtrlInterFace* site;
};

// The six IOleClientSite methods; every other operation in the table belongs to IDocHostUIHandler.
bool IsClientSiteOperation(const std::string& name) {
  return name == "SaveObject" || name == "GetMoniker" || name == "GetContainer" || name == "ShowObject" ||
         name == "OnShowWindow" || name == "RequestNewObjectLayout";
}
}  // namespace

// The two faces are different pointers sharing one IUnknown, as COM identity needs. Each
// successful query adds a reference that is released right after, so the count returns to the
// holder's 1. Any other interface is refused with the out pointer cleared.
TEST(HostSite, TwoFacesOneIdentityAndNothingElse) {
  SiteHolder holder;
  CWebCtrlInterFace* site = holder.site;
  void* out = kGarbage;
  EXPECT_EQ(site->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);

  ASSERT_EQ(site->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IOleClientSite*>(site));
  // The query's reference plus the holder's one make two.
  EXPECT_EQ(CountOf(static_cast<IOleClientSite*>(site)), 2u);
  site->Release();
  ASSERT_EQ(site->QueryInterface(IID_IOleClientSite, &out), S_OK);
  EXPECT_EQ(out, static_cast<IOleClientSite*>(site));
  site->Release();

  ASSERT_EQ(site->QueryInterface(IID_IDocHostUIHandler, &out), S_OK);
  auto* handler = static_cast<IDocHostUIHandler*>(out);
  EXPECT_EQ(handler, static_cast<IDocHostUIHandler*>(site));
  EXPECT_NE(static_cast<void*>(handler), static_cast<void*>(static_cast<IOleClientSite*>(site)));
  // The second face's IUnknown is the first face's.
  void* identity = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &identity), S_OK);
  EXPECT_EQ(identity, static_cast<IOleClientSite*>(site));
  static_cast<IUnknown*>(identity)->Release();
  handler->Release();

  // Each refusal must also clear the sentinel in `out`.
  for (REFIID refused : {IID_IDispatch, IID_IOleInPlaceSite, IID_IOleWindow}) {
    out = kGarbage;
    EXPECT_EQ(site->QueryInterface(refused, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(CountOf(static_cast<IOleClientSite*>(site)), 1u);
}

// The flags are exactly the site's own, cbSize and the double-click field are filled, and the host
// CSS pointer stays untouched. ShowContextMenu returns S_OK without showing a menu.
TEST(HostSite, DrawsPagesWithoutBorderScrollBarsOrContextMenuAtTheDisplaysScale) {
  SiteHolder holder;
  DOCHOSTUIINFO info{};
  info.pchHostCss = reinterpret_cast<OLECHAR*>(kGarbage);
  ASSERT_EQ(holder.site->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, 0x4000000Cu);  // no 3-D border, no scroll bars, DPI-aware
  EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
  EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
  EXPECT_EQ(info.pchHostCss, reinterpret_cast<OLECHAR*>(kGarbage));  // left alone
  POINT at{5, 5};
  EXPECT_EQ(holder.site->ShowContextMenu(0, &at, nullptr, nullptr), S_OK);

  // Even with a default UI handler, the context menu is never its business.
  FakeDefaultSite fake(true, E_ACCESSDENIED);
  holder.site->SetDefaultSite(&fake);
  EXPECT_EQ(holder.site->ShowContextMenu(0, &at, nullptr, nullptr), S_OK);
  EXPECT_TRUE(fake.calls.empty());
  // The fake is destroyed before the holder because it was declared later, so the site must let go
  // of it first.
  holder.site->SetDefaultSite(nullptr);
}

// Each operation, looked up by name, must return its fallback result and, where listed, clear its
// out pointer.
TEST(HostSite, WithoutDefaultSiteEveryOperationHasItsFallback) {
  SiteHolder holder;
  for (const Fallback& expected : kFallbacks) {
    SCOPED_TRACE(expected.name);
    const Operation* op = nullptr;
    for (const Operation& candidate : kOperations) {
      if (std::string(candidate.name) == expected.name) op = &candidate;
    }
    // Fails here if a fallback name has no operation of the same name.
    ASSERT_NE(op, nullptr);
    bool outIsNull = false;
    EXPECT_EQ(op->call(*holder.site, outIsNull), expected.result);
    if (expected.clearsOut) {
      EXPECT_TRUE(outIsNull);
    }
  }
}

// For a success, a false and a failure answer, each operation reaches the default site exactly
// once under its own name, and its answer passes through unchanged. The one exception is
// GetDropTarget, where S_FALSE becomes E_FAIL. The fake is declared outside the holder's scope, so
// it outlives the site.
TEST(HostSite, DelegatesToTheDefaultSiteAndItsUiHandler) {
  for (const HRESULT answer : {S_OK, S_FALSE, E_ACCESSDENIED}) {
    SCOPED_TRACE(answer);
    FakeDefaultSite fake(true, answer);
    {
      SiteHolder holder;
      holder.site->SetDefaultSite(&fake);
      EXPECT_EQ(fake.refs, 3);  // the site and its UI handler are both held
      for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        fake.calls.clear();
        bool unused = false;
        const HRESULT result = op.call(*holder.site, unused);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls.front(), op.name);
        // A drop target the default handler declines is a failure here.
        const bool dropDeclined = std::string(op.name) == "GetDropTarget" && answer == S_FALSE;
        EXPECT_EQ(result, dropDeclined ? E_FAIL : answer);
      }
      // When the handler succeeded, the site adds 0x40000000 to the handler's 0x40000, giving
      // 0x40040000; after a failure the handler's flags stay as written.
      DOCHOSTUIINFO info{};
      holder.site->GetHostInfo(&info);
      // The default handler's flags, and pages scaled to the display when it answered.
      EXPECT_EQ(info.dwFlags, SUCCEEDED(answer) ? 0x40040000u : 0x40000u);
    }
    // The site's two references are gone once the holder's scope closes.
    EXPECT_EQ(fake.refs, 1);  // released with the site
  }
}

// With only a client site, the six client-site operations are forwarded and return its
// E_ACCESSDENIED. The rest never reach it and take the site's own answers, including GetHostInfo's
// own flags. After SetDefaultSite(nullptr) its reference is returned, and SaveObject falls back to
// E_FAIL.
TEST(HostSite, ADefaultSiteWithoutUiHandlerOnlyTakesTheClientSiteCalls) {
  FakeDefaultSite fake(false, E_ACCESSDENIED);
  SiteHolder holder;
  holder.site->SetDefaultSite(&fake);
  EXPECT_EQ(fake.refs, 2);
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    fake.calls.clear();
    bool unused = false;
    const HRESULT result = op.call(*holder.site, unused);
    if (IsClientSiteOperation(op.name)) {
      EXPECT_EQ(result, E_ACCESSDENIED);
      EXPECT_EQ(fake.calls.size(), 1u);
    } else {
      EXPECT_TRUE(fake.calls.empty());
    }
  }
  DOCHOSTUIINFO info{};
  EXPECT_EQ(holder.site->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, 0x4000000Cu);
  holder.site->SetDefaultSite(nullptr);
  EXPECT_EQ(fake.refs, 1);
  EXPECT_EQ(holder.site->SaveObject(), E_FAIL);
}

// SetExternal leaves the site holding the bridge's only reference. GetExternal answers before any
// default handler is asked, so the fake records no call, and it adds one reference for the caller.
// After the caller releases that reference, the site's reference keeps the bridge alive until the
// holder's scope ends.
TEST(HostSite, HandsOutTheBridgeWithOneReferenceBeforeAnyDefaultHandler) {
  FakeDefaultSite fake(true, E_ACCESSDENIED);
  bool bridgeGone = false;
  RecordingTarget target;
  {
    SiteHolder holder;
    holder.site->SetDefaultSite(&fake);
    auto* bridge = new CountingBridge(&target, &bridgeGone);
    holder.site->SetExternal(bridge);
    EXPECT_EQ(CountOf(bridge), 1u);  // the site's reference

    IDispatch* external = nullptr;
    ASSERT_EQ(holder.site->GetExternal(&external), S_OK);
    EXPECT_EQ(external, static_cast<IDispatch*>(bridge));
    EXPECT_EQ(CountOf(bridge), 2u);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(holder.site->GetExternal(nullptr), E_INVALIDARG);
    external->Release();
    EXPECT_FALSE(bridgeGone);
  }
  EXPECT_TRUE(bridgeGone);  // freed with the site
}

// CountingSite starts at zero, so the first AddRef returns 1. When Release reaches zero the site
// deletes itself and gives up what it held: the default site's reference count returns to 1, and
// the bridge is freed.
TEST(HostSite, DestroysItselfAtZeroReleasingWhatItHolds) {
  FakeDefaultSite fake(true, S_OK);
  bool siteGone = false;
  bool bridgeGone = false;
  RecordingTarget target;
  auto* site = new CountingSite(&siteGone);
  EXPECT_EQ(site->Count(), 0);
  site->SetDefaultSite(&fake);
  site->SetExternal(new CountingBridge(&target, &bridgeGone));
  EXPECT_EQ(site->AddRef(), 1u);
  EXPECT_EQ(site->AddRef(), 2u);
  EXPECT_EQ(site->Release(), 1u);
  EXPECT_FALSE(siteGone);
  EXPECT_EQ(site->Release(), 0u);
  EXPECT_TRUE(siteGone);
  EXPECT_TRUE(bridgeGone);
  EXPECT_EQ(fake.refs, 1);
}
