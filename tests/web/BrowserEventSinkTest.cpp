// The event sink unpacks arguments as the browser control passes them
// (last first, most by reference) and writes Cancel back.
#include <gtest/gtest.h>

#include <exdispid.h>

#include "BrowserEvents.h"
#include "Log.h"
#include "TempFolder.h"

namespace {
// Each handler appends to `log` with no separator, so events fired one after another run together
// in one string. The recorder only compares `dispatch` by value with the pointer a handler
// receives and never calls through it. `cancelNavigation` is what OnBeforeNavigate2 writes into
// its cancel flag; OnWindowClosing and OnNewWindow3 always cancel.
struct Recorder : CBrowserEvents {
  void OnTitleChange(UINT id, const std::wstring& text) override { log += L"title " + std::to_wstring(id) + L" " + text; }
  void OnBeforeNavigate2(UINT, IDispatch* disp, const std::wstring& url, long flags, const std::wstring& frame,
                         const VARIANT* post, const std::wstring& headers, bool& cancel) override {
    // " disp" is added only when the handler gets the recorder's own sentinel pointer. " nopost"
    // is added only when `post` is non-null and points at an empty VARIANT, as the test passes it.
    log += L"before " + url + L" " + std::to_wstring(flags) + L" " + frame + L" " + headers +
           (disp == dispatch ? L" disp" : L"") + (post && post->vt == VT_EMPTY ? L" nopost" : L"");
    cancel = cancelNavigation;
  }
  void OnNavigateComplete2(UINT, IDispatch* disp, const std::wstring& url) override {
    log += L"navigated " + url + (disp == dispatch ? L" disp" : L"");
  }
  void OnDocumentComplete(UINT, IDispatch* disp, const std::wstring& url) override {
    log += L"complete " + url + (disp == dispatch ? L" disp" : L"");
  }
  void OnWindowClosing(UINT, bool child, bool& cancel) override {
    log += child ? L"closing child" : L"closing";
    cancel = true;
  }
  void OnNewWindow3(UINT, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& context,
                    const std::wstring& url) override {
    log += L"new " + url + L" from " + context + L" " + std::to_wstring(flags) + (ppDisp ? L" pp" : L"");
    cancel = true;
  }
  std::wstring log;
  IDispatch* dispatch = reinterpret_cast<IDispatch*>(static_cast<uintptr_t>(0x5678));
  bool cancelNavigation = false;
};

// Wraps the BSTR without copying it, so the VARIANT owns nothing; the caller keeps the string
// alive for the call and frees it afterwards.
VARIANT Text(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

// A by-reference VARIANT that points at the caller's VARIANT. That VARIANT must outlive the Fire
// call that carries it.
VARIANT Ref(VARIANT* inner) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = inner;
  return v;
}

// The sink writes its cancel answer through `pboolVal` into the caller's VARIANT_BOOL, which is
// how these tests see what was written back.
VARIANT BoolRef(VARIANT_BOOL* flag) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = flag;
  return v;
}

// Passed by value, with no AddRef; the recorder's sentinel is never used as a real object.
VARIANT Dispatch(IDispatch* d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = d;
  return v;
}

// Builds one sink per test around the recorder with the number 119, which comes back in the title
// log and in the navigation-error log line. The destructor releases the sink and frees the two
// shared BSTRs.
class Sink : public ::testing::Test {
 protected:
  Sink() : sink(new CBrowserEventSink(&recorder, 119)) {}
  ~Sink() override {
    sink->Release();
    SysFreeString(url);
    SysFreeString(empty);
  }
  // Invoke's DISPPARAMS lists arguments last first: rgvarg[0] is the event's final parameter.
  // There are no named arguments and no result VARIANT. The vector is a by-value copy that lives
  // until Invoke returns.
  HRESULT Fire(DISPID id, std::vector<VARIANT> lastFirst) {
    DISPPARAMS params{lastFirst.data(), nullptr, static_cast<UINT>(lastFirst.size()), 0};
    return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  Recorder recorder;
  CBrowserEventSink* sink;
  BSTR url = SysAllocString(L"http://h/x?client=1");
  BSTR empty = SysAllocString(L"");
};
}  // namespace

// The seven arguments, in event order, are the dispatch, url, flags, frame, post data, headers and
// cancel; the list below gives them reversed. All but the dispatch and the cancel flag are passed
// by reference, as the control passes them.
TEST_F(Sink, BeforeNavigate2UnpacksItsSevenArgumentsAndWritesCancelBack) {
  VARIANT urlValue = Text(url);
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 64;
  BSTR frameName = SysAllocString(L"_self");
  VARIANT frame = Text(frameName);
  VARIANT post;
  VariantInit(&post);
  BSTR headerText = SysAllocString(L"H: 1");
  VARIANT headers = Text(headerText);
  for (const bool cancel : {false, true}) {
    recorder.log.clear();
    recorder.cancelNavigation = cancel;
    // Starting from the opposite value means a check only passes if the sink actually wrote the
    // handler's answer back, for both false and true.
    VARIANT_BOOL cancelFlag = cancel ? VARIANT_FALSE : VARIANT_TRUE;  // the opposite of what the handler says
    EXPECT_EQ(Fire(DISPID_BEFORENAVIGATE2, {BoolRef(&cancelFlag), Ref(&headers), Ref(&post), Ref(&frame), Ref(&flags),
                                            Ref(&urlValue), Dispatch(recorder.dispatch)}),
              S_OK);
    EXPECT_EQ(recorder.log, L"before http://h/x?client=1 64 _self H: 1 disp nopost");
    EXPECT_EQ(cancelFlag, cancel ? VARIANT_TRUE : VARIANT_FALSE);
  }
  SysFreeString(frameName);
  SysFreeString(headerText);
}

// NewWindow3's five arguments, last first, are url, context, flags, cancel and the by-reference
// window pointer. Here the texts and flags go by value, unlike BeforeNavigate2.
TEST_F(Sink, NewWindow3AndWindowClosingSetCancel) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  IDispatch* created = nullptr;
  VARIANT pp;
  VariantInit(&pp);
  pp.vt = VT_BYREF | VT_DISPATCH;
  pp.ppdispVal = &created;
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_UI4;
  flags.ulVal = 6;
  BSTR context = SysAllocString(L"http://h/page");
  // The " pp" in the log shows the handler got a non-null pointer to `created`.
  EXPECT_EQ(Fire(DISPID_NEWWINDOW3, {Text(url), Text(context), flags, BoolRef(&cancel), pp}), S_OK);
  EXPECT_EQ(recorder.log, L"new http://h/x?client=1 from http://h/page 6 pp");
  EXPECT_EQ(cancel, VARIANT_TRUE);
  SysFreeString(context);

  recorder.log.clear();
  cancel = VARIANT_FALSE;
  // WindowClosing takes the child flag by value and cancel by reference; the recorder always
  // cancels.
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_BOOL;
  child.boolVal = VARIANT_TRUE;
  EXPECT_EQ(Fire(DISPID_WINDOWCLOSING, {BoolRef(&cancel), child}), S_OK);
  EXPECT_EQ(recorder.log, L"closing child");
  EXPECT_EQ(cancel, VARIANT_TRUE);
}

// The three events fire in order, so the expected log is their three entries joined with no
// separator.
TEST_F(Sink, CompletionAndTitleEventsCarryTheirUrlAndText) {
  VARIANT urlValue = Text(url);
  EXPECT_EQ(Fire(DISPID_NAVIGATECOMPLETE2, {Ref(&urlValue), Dispatch(recorder.dispatch)}), S_OK);
  EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, {Ref(&urlValue), Dispatch(recorder.dispatch)}), S_OK);
  // A non-ASCII title checks that wide text reaches the handler unchanged.
  BSTR title = SysAllocString(L"\u95e8\u6237");
  EXPECT_EQ(Fire(DISPID_TITLECHANGE, {Text(title)}), S_OK);
  SysFreeString(title);
  EXPECT_EQ(recorder.log,
            L"navigated http://h/x?client=1 disp"
            L"complete http://h/x?client=1 disp"
            L"title 119 \u95e8\u6237");
}

// Argument lists shorter than an event needs reach no handler, and an event with no handler is
// ignored; both still return S_OK and leave cancel untouched. Only a missing DISPPARAMS is
// refused, with E_INVALIDARG.
TEST_F(Sink, ShortArgumentListsAndOtherEventsAreIgnored) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EXPECT_EQ(Fire(DISPID_BEFORENAVIGATE2, {BoolRef(&cancel)}), S_OK);
  EXPECT_EQ(Fire(DISPID_NEWWINDOW3, {}), S_OK);
  EXPECT_EQ(Fire(DISPID_DOCUMENTCOMPLETE, {Text(url)}), S_OK);
  EXPECT_EQ(Fire(DISPID_PROGRESSCHANGE, {Text(url), Text(url)}), S_OK);
  EXPECT_EQ(recorder.log, L"");
  EXPECT_EQ(cancel, VARIANT_FALSE);
  EXPECT_EQ(sink->Invoke(DISPID_TITLECHANGE, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
}

// Logging goes to a temporary folder, then two NavigateError events fire with different status
// codes. The test reads the log to check the status, the address with its query cut off, and the
// browser's number 119.
TEST_F(Sink, NavigateErrorIsLoggedWithItsStatusAndTheAddressWithoutQuery) {
  TempFolder logs;
  SetLogFolder(logs.Path());
  BSTR withIds = SysAllocString(L"http://h/game/s/wdAccess/?uid=12345&suid=678");
  VARIANT urlValue = Text(withIds);
  VARIANT frame = Text(empty);
  VARIANT status;
  VariantInit(&status);
  status.vt = VT_I4;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // 404 is logged in decimal. 0x800C0008 becomes a negative long, and the log shows it as eight
  // hex digits.
  for (const long code : {404L, static_cast<long>(0x800C0008)}) {
    status.lVal = code;
    EXPECT_EQ(Fire(DISPID_NAVIGATEERROR,
                   {BoolRef(&cancel), Ref(&status), Ref(&frame), Ref(&urlValue), Dispatch(recorder.dispatch)}),
              S_OK);
  }
  // Logging is pointed away from the temporary folder before its file is read and the folder goes
  // away.
  SetLogFolder(L"");
  SysFreeString(withIds);
  const std::string log = ReadFileBytes(logs / L"qe.log");
  EXPECT_NE(log.find("WARN  navigation error 404 for http://h/game/s/wdAccess/ in browser 119\r\n"), std::string::npos)
      << log;
  // A failure of the control itself (here: the server cannot be reached) reads as an HRESULT.
  EXPECT_NE(log.find("WARN  navigation error 0x800C0008 for http://h/game/s/wdAccess/ in browser 119\r\n"),
            std::string::npos)
      << log;
  // The query holds the user's ids; none of them may reach the log.
  EXPECT_EQ(log.find("12345"), std::string::npos);
  EXPECT_EQ(cancel, VARIANT_FALSE);  // the control's own error page is left to show
}
