// The script bridge driven by a real script engine (the system's JScript),
// with window.external bound to the bridge as a page sees it.
#include <gtest/gtest.h>

#include <activscp.h>
#include <wrl/client.h>

#include "Deployment.h"
#include "FakeCaller.h"
#include "JSDispatch.h"
#include "PageBridge.h"
#include "ScriptNames.h"
#include "WebTestSupport.h"

using Microsoft::WRL::ComPtr;

namespace {
// A script host with one named item, "external", and a global "window"
// whose "external" is the same object.
class ScriptHost : public IActiveScriptSite {
 public:
  // Creates the JScript engine by ProgID, makes this object its site, registers "external" as a
  // visible named item, and connects the engine. The && chain stops at the first failure and
  // leaves m_ok false, so every test asserts Ok() before running script. The host does not add a
  // reference to `external` itself: the caller keeps that object alive while the host exists.
  explicit ScriptHost(IDispatch* external) : m_external(external) {
    CLSID jscript{};
    m_ok = SUCCEEDED(CLSIDFromProgID(L"JScript", &jscript)) &&
           SUCCEEDED(CoCreateInstance(jscript, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_engine))) &&
           SUCCEEDED(m_engine.As(&m_parse)) && SUCCEEDED(m_engine->SetScriptSite(this)) &&
           SUCCEEDED(m_parse->InitNew()) &&
           SUCCEEDED(m_engine->AddNamedItem(L"external", SCRIPTITEM_ISVISIBLE)) &&
           SUCCEEDED(m_engine->SetScriptState(SCRIPTSTATE_CONNECTED));
    // The engine resolves the name "external" through GetItemInfo. This script adds a global
    // "window" whose "external" is that same object, so "window.external.X" and bare "external.X"
    // reach the same bridge.
    if (m_ok) m_ok = Run(L"var window = { external: external };");
  }
  // Close makes the engine drop the site and the named item's object. It is only called when
  // creation got as far as an engine.
  ~ScriptHost() {
    if (m_engine) m_engine->Close();
  }
  bool Ok() const { return m_ok; }

  // Only the HRESULT counts: the exception details the engine fills in are dropped.
  bool Run(const wchar_t* script) {
    EXCEPINFO info{};
    return SUCCEEDED(m_parse->ParseScriptText(script, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info));
  }

  // The value of an expression as text; "<error>" when evaluation failed.
  std::wstring Eval(const std::wstring& expression) {
    // SCRIPTTEXT_ISEXPRESSION makes the engine hand back the expression's value. That value is
    // converted to a BSTR, and "<?>" is left when it has no text form. Both variants are cleared
    // afterwards, which frees the string and any object the result held.
    VARIANT value;
    VariantInit(&value);
    EXCEPINFO info{};
    const HRESULT hr = m_parse->ParseScriptText(expression.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                                SCRIPTTEXT_ISEXPRESSION, &value, &info);
    if (FAILED(hr)) return L"<error>";
    VARIANT text;
    VariantInit(&text);
    std::wstring result = L"<?>";
    // A null BSTR is a valid empty string in COM, so it reads as "".
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) result = text.bstrVal ? text.bstrVal : L"";
    VariantClear(&text);
    VariantClear(&value);
    return result;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // Only IUnknown and IActiveScriptSite are answered, and `out` is cleared first so a refusal
    // leaves no stale pointer.
    if (riid != IID_IUnknown && riid != IID_IActiveScriptSite) return E_NOINTERFACE;
    *out = static_cast<IActiveScriptSite*>(this);
    return S_OK;
  }
  // The counts are constants and nothing is ever deleted. The host's lifetime is its C++ scope,
  // not the engine's count, which is why the destructor closes the engine before the object goes
  // away.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
  // Both outputs are cleared before anything else, so the engine never reads garbage when the name
  // is unknown or only type info is asked for.
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (info) *info = nullptr;
    if (item) *item = nullptr;
    if (lstrcmpW(name, L"external") != 0) return TYPE_E_ELEMENTNOTFOUND;
    // The object is handed out only when the engine asks for IUnknown. The extra reference taken
    // here belongs to the engine. Type info is never supplied, so the engine binds to the bridge
    // late, by name.
    if ((mask & SCRIPTINFO_IUNKNOWN) && item) {
      m_external->AddRef();
      *item = m_external;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  // Script events and errors are ignored. Failures reach the tests only as failed ParseScriptText
  // results or as caught e.number values.
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

 private:
  // Borrowed pointer to the object exposed as "external". It is not released here.
  IDispatch* m_external;
  ComPtr<IActiveScript> m_engine;
  ComPtr<IActiveScriptParse> m_parse;
  bool m_ok = false;
};

// Builds an http address on the deployment's portal host. The default path is the access page,
// which the fixture shows as the top document so that calls count as coming from the portal.
std::wstring PortalPage(const wchar_t* path = L"/game/s/wdAccess/") {
  return L"http://" + std::wstring(deploy::kPortalHost) + path;
}

// A page of another port of the same machine: a stranger.
const wchar_t kStrangerPage[] = L"http://127.0.0.1:1/attack.html";

// The member order matters. topDocument and target are constructed before bridge, which keeps a
// pointer to target and a lambda that reads topDocument at each call. That lets tests change the
// shown page between calls.
class ScriptBridge : public ::testing::Test {
 protected:
  // The comma expression adds the fixture's reference before the script host receives the pointer.
  // The destructor drops that reference.
  ScriptBridge()
      : bridge(new CJSDispatch(&target, [this] { return topDocument; })), script((bridge->AddRef(), bridge)) {}
  ~ScriptBridge() override { bridge->Release(); }

  std::wstring topDocument = PortalPage();  // what the browser shows at the call
  RecordingTarget target;
  CJSDispatch* bridge;
  ScriptHost script;
};

// JScript reports e.number as the signed value of the HRESULT, so the two can be compared as text.
// For example, E_NOTIMPL 0x80004001 reads as -2147467263.
std::wstring Signed(HRESULT hr) { return std::to_wstring(static_cast<long>(hr)); }

// The script's result of calling `call`: "ok" or the error number.
std::wstring Outcome(ScriptHost& script, const std::wstring& call) {
  // The call runs inside an immediately invoked function with try/catch. A thrown error therefore
  // comes back as its number, not as a failed parse, and "ok" means the call returned.
  return script.Eval(L"(function(){ try { " + call + L"; return 'ok'; } catch (e) { return '' + e.number; } })()");
}

// The caller owns the allocated BSTR and must VariantClear the result.
VARIANT Text(const wchar_t* text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  return value;
}
}  // namespace

// Version queries answer text and record no call on the target. Extra arguments do not change the
// type. A command spelled in another case matches nothing and returns undefined.
TEST_F(ScriptBridge, VersionQueriesAnswerAsText) {
  ASSERT_TRUE(script.Ok());
  EXPECT_EQ(script.Eval(L"window.external.WD_JAPI('getApiVersion')"), L"1");
  EXPECT_EQ(script.Eval(L"typeof window.external.WD_JAPI('getApiVersion', 'x')"), L"string");
  EXPECT_EQ(script.Eval(L"window.external.WD_JAPI('getClientVersion')"), L"1001");
  // Commands are case-sensitive: no answer at all.
  EXPECT_EQ(script.Eval(L"typeof window.external.WD_JAPI('getapiversion')"), L"undefined");
  EXPECT_TRUE(target.calls.empty());
}

// Member names match whatever their case, unlike WD_JAPI command texts. An unknown member throws
// E_NOTIMPL and records nothing, so the count stays at the three calls made.
TEST_F(ScriptBridge, NamesIgnoreCaseAndUnknownNamesFailWithNotImplemented) {
  ASSERT_TRUE(script.Ok());
  EXPECT_TRUE(script.Run(L"window.external.api_JIHUO(); external.API_SUCCESS(); external.Api_Close();"));
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"ShowBindBtn()", L"ApiSuccess()", L"ApiClose()"}));
  EXPECT_EQ(script.Eval(L"(function(){ try { window.external.NoSuchMethod(); return 'called'; }"
                        L" catch (e) { return '' + e.number; } })()"),
            Signed(E_NOTIMPL));
  EXPECT_EQ(target.calls.size(), 3u);
}

// Only three arguments are recorded, and a fixed 0 goes in the fourth place. Missing, null and
// undefined arguments are recorded as empty text.
TEST_F(ScriptBridge, OpenGameWindowNewPassesItsFirstThreeArguments) {
  ASSERT_TRUE(script.Ok());
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew('http://g/?s=1', 'unused', 'S1', 'ignored');"));
  // Fewer arguments, numbers, null and undefined do no harm.
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew('https://g/only');"));
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew('http://g/', null, undefined, 4);"));
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{
                              L"OpenGameWindowNew(http://g/?s=1,unused,S1,0)",
                              L"OpenGameWindowNew(https://g/only,,,0)",
                              L"OpenGameWindowNew(http://g/,,,0)",
                          }));
}

// Each bad address is refused with E_INVALIDARG by OpenGameWindowNew, by OpenGame and by openPay:
// relative, bare digits, file, javascript, UNC, an unknown scheme, scheme-relative and user-info
// addresses. None reaches the target.
TEST_F(ScriptBridge, AddressesMustBeAbsoluteWebAddresses) {
  ASSERT_TRUE(script.Ok());
  const std::wstring invalid = Signed(E_INVALIDARG);
  for (const wchar_t* address : {L"", L"only", L"12345", L"file:///C:/Windows/notepad.exe", L"javascript:alert(1)",
                                 L"\\\\server\\share\\a.exe", L"qetestlink://x", L"//g/play",
                                 L"http://user@g/"}) {
    SCOPED_TRACE(address);
    const std::wstring quoted = L"'" + std::wstring(address) + L"'";
    EXPECT_EQ(Outcome(script, L"external.OpenGameWindowNew(" + quoted + L", 'b', 'S')"), invalid);
    // OpenGame's parameter is address|second|server, so the check applies to the text before the
    // first bar.
    EXPECT_EQ(Outcome(script, L"external.WD_JAPI('OpenGame', " + quoted + L" + '|b|S')"), invalid);
    // The empty address is skipped for openPay, because an empty pay address clears it instead of
    // being refused.
    if (*address) {
      EXPECT_EQ(Outcome(script, L"external.WD_JAPI('openPay', " + quoted + L")"), invalid);
    }
  }
  // Leaving the address out altogether is refused the same way as an invalid one.
  EXPECT_EQ(Outcome(script, L"external.OpenGameWindowNew()"), invalid);
  EXPECT_EQ(Outcome(script, L"external.WD_JAPI('OpenGame')"), invalid);
  EXPECT_TRUE(target.calls.empty());

  // The pay address may be on the provider's host; an empty one clears it.
  EXPECT_EQ(Outcome(script, L"external.WD_JAPI('openPay', '" + PortalPage(L"/pay/?o=1") + L"')"), L"ok");
  EXPECT_EQ(Outcome(script, L"external.WD_JAPI('openPay', 'https://pay.elsewhere.example/qr?o=2')"), L"ok");
  EXPECT_EQ(Outcome(script, L"external.WD_JAPI('openPay', '')"), L"ok");
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"OpenPay(" + PortalPage(L"/pay/?o=1") + L")",
                                                      L"OpenPay(https://pay.elsewhere.example/qr?o=2)", L"OpenPay()"}));
}

// Signed game and pay addresses carry '|' and spaces in their query; they go
// to our own browsers, never to a shell, and are taken as they are.
TEST_F(ScriptBridge, AddressesForOurBrowsersMayCarryBarsAndSpaces) {
  ASSERT_TRUE(script.Ok());
  EXPECT_EQ(Outcome(script, L"external.OpenGameWindowNew('http://g/play?sig=a|b&n=a b', '', 'S')"), L"ok");
  EXPECT_EQ(Outcome(script, L"external.WD_JAPI('OpenGame', 'http://g/play?n=a b&s={1}|2|S')"), L"ok");
  const std::wstring pay = PortalPage(L"/pay/?o=1 2&sig=x|y");
  EXPECT_EQ(Outcome(script, L"external.WD_JAPI('openPay', '" + pay + L"')"), L"ok");
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{
                              L"OpenGameWindowNew(http://g/play?sig=a|b&n=a b,,S,0)",
                              L"OpenGame(http://g/play?n=a b&s={1}|2|S)",
                              L"OpenPay(" + pay + L")",
                          }));
  // Not before the end of the host, and no control character anywhere.
  const std::wstring invalid = Signed(E_INVALIDARG);
  // A space inside the host is refused even though spaces in the query are accepted.
  EXPECT_EQ(Outcome(script, L"external.OpenGameWindowNew('http://g x/play', '', 'S')"), invalid);
  // The C++ "\\n" becomes a JScript "\n" escape, so the string holds a real newline character and
  // is refused.
  EXPECT_EQ(Outcome(script, L"external.OpenGameWindowNew('http://g/play?a=1\\nb', '', 'S')"), invalid);
  EXPECT_EQ(target.calls.size(), 3u);
}

// Commands are found by contained text. 'callOpenGameWindowNewNow' contains "OpenGame" and so runs
// OpenGame with its parameter. The numeric ShowIM parameter is recorded as text. The unknown
// command and the call with no arguments record nothing.
TEST_F(ScriptBridge, WdJapiDispatchesByContainedCommandText) {
  ASSERT_TRUE(script.Ok());
  EXPECT_TRUE(script.Run(L"var x = window.external;"
                         L"x.WD_JAPI('OpenGame', 'http://a/|s');"
                         L"x.WD_JAPI('callOpenGameWindowNewNow', 'http://u/|v|w');"  // contains OpenGame
                         L"x.WD_JAPI('closedBox');"
                         L"x.WD_JAPI('ShowIM', 20001);"
                         L"x.WD_JAPI('noSuchCommand', 'p');"
                         L"x.WD_JAPI();"
                         L"x.WD_JAPI('AccountRegisterSuccess', '1');"));
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{
                              L"OpenGame(http://a/|s)",
                              L"OpenGame(http://u/|v|w)",
                              L"ClosedBox()",
                              L"ShowIM(20001)",
                              L"AccountRegisterSuccess(1)",
                          }));
}

// MatchJapiCommand tries a fixed list in order, case-sensitively, and takes the first name
// contained in the text. "getApiVersionOpenGame" therefore gives GetApiVersion, and "openpay"
// gives None. DispIdOfName ignores case but needs the whole name, so a trailing space or a bare
// prefix gives nothing.
TEST(ScriptNames, CommandsMatchInTheirFixedOrder) {
  const struct {
    const wchar_t* command;
    JapiCommand expected;
  } cases[] = {
      {L"getApiVersion", JapiCommand::GetApiVersion},
      {L"OpenGame", JapiCommand::OpenGame},
      {L"ShowBindBtn", JapiCommand::ShowBindBtn},
      {L"OpenBindPage", JapiCommand::OpenBindPage},
      {L"CloseBindPage", JapiCommand::CloseBindPage},
      {L"AccountBindSuccess", JapiCommand::AccountBindSuccess},
      {L"AccountRegisterSuccess", JapiCommand::AccountRegisterSuccess},
      {L"getClientVersion", JapiCommand::GetClientVersion},
      {L"ShowIM", JapiCommand::ShowIM},
      {L"DialogBoxTopInfo", JapiCommand::DialogBoxTopInfo},
      {L"openPay", JapiCommand::OpenPay},
      {L"closedBox", JapiCommand::ClosedBox},
      {L"OpenGameWindowNew", JapiCommand::OpenGame},
      {L"getApiVersionOpenGame", JapiCommand::GetApiVersion},  // earlier row wins
      {L"ShowIMopenPay", JapiCommand::ShowIM},
      {L"openpay", JapiCommand::None},
      {L"", JapiCommand::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(MatchJapiCommand(c.command), c.expected);
  }
  EXPECT_EQ(DispIdOfName(L"wd_japi"), kDispWdJapi);
  EXPECT_EQ(DispIdOfName(L"OPENGAMEWINDOWNEW"), kDispOpenGameWindowNew);
  EXPECT_EQ(DispIdOfName(L"API_jihuo "), std::nullopt);
  EXPECT_EQ(DispIdOfName(L"API"), std::nullopt);
}

// Drives Invoke directly, without a script engine, to check exactly which argument and result
// pointers are touched.
TEST(ScriptBridgeDispatch, ReadsOnlyTheArgumentsSuppliedAndWritesOnlyWhereAsked) {
  RecordingTarget target;
  CJSDispatch* bridge = new CJSDispatch(&target, [] { return PortalPage(); });
  bridge->AddRef();

  // Unknown DISPIDs and the unnamed 1002.
  DISPPARAMS none{};
  // An unknown DISPID gives E_NOTIMPL, while 1002 runs even with null DISPPARAMS.
  EXPECT_EQ(bridge->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(bridge->Invoke(kDispUnnamed1002, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(target.calls, std::vector<std::wstring>{L"Dispid1002()"});

  // A version query with no result variant writes nothing and succeeds.
  VARIANT command;
  VariantInit(&command);
  command.vt = VT_BSTR;
  command.bstrVal = SysAllocString(L"getApiVersion");
  // The initialisers are, in order, the arguments, the named argument ids, the argument count and
  // the named argument count.
  DISPPARAMS one{&command, nullptr, 1, 0};
  // With no result variant the answer is simply not written, and the call still succeeds.
  EXPECT_EQ(bridge->Invoke(kDispWdJapi, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(bridge->Invoke(kDispWdJapi, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(result.bstrVal), 1u);
  EXPECT_EQ(std::wstring(result.bstrVal), L"1");
  VariantClear(&result);
  VariantClear(&command);

  // A by-reference, an object and an array argument: what converts is text,
  // what does not is empty.
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  LONG number = 42;
  // The by-reference number is read through its pointer, so it is recorded as 42.
  args[0].vt = VT_BYREF | VT_I4;  // the parameter
  args[0].plVal = &number;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(L"ShowIM");
  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(bridge->Invoke(kDispWdJapi, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
  // An array has no text form, so the same call records ShowIM with an empty parameter.
  args[0].vt = VT_ARRAY | VT_I4;
  args[0].parray = array;
  EXPECT_EQ(bridge->Invoke(kDispWdJapi, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
  SafeArrayDestroy(array);
  VariantClear(&args[1]);
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"Dispid1002()", L"ShowIM(42)", L"ShowIM()"}));

  // A bridge whose window has gone reaches nothing.
  bridge->DetachTarget();
  EXPECT_EQ(bridge->Invoke(kDispApiSuccess, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            E_ACCESSDENIED);
  EXPECT_EQ(target.calls.size(), 3u);

  void* out = nullptr;
  EXPECT_EQ(bridge->QueryInterface(IID_IDispatch, nullptr), E_INVALIDARG);
  // The reference that QueryInterface added is released at the next Release, so the references
  // stay balanced.
  EXPECT_EQ(bridge->QueryInterface(IID_IDispatch, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDispatch*>(bridge));
  bridge->Release();
  EXPECT_EQ(bridge->QueryInterface(IID_IOleClientSite, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  LPOLESTR name = const_cast<LPOLESTR>(L"Nope");
  DISPID id = 77;
  // GetIDsOfNames is not implemented and leaves the id untouched. Names are resolved through
  // IDispatchEx::GetDispID, as a later test shows.
  EXPECT_EQ(bridge->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);
  EXPECT_EQ(id, 77);
  UINT count = 0;
  EXPECT_EQ(bridge->GetTypeInfoCount(&count), E_NOTIMPL);
  // Balances the AddRef made right after construction.
  bridge->Release();
}

// Every command through the bridge reaches its own operation, whichever
// form of call carries it: two arguments, one, or more (the last one is
// then the command).
TEST_F(ScriptBridge, EveryCommandReachesItsOwnOperation) {
  ASSERT_TRUE(script.Ok());
  const std::wstring pay = PortalPage(L"/pay/");
  const struct {
    std::wstring command;
    std::wstring parameter;
    // An empty expected call means nothing should be recorded, which is what the `calls` helper
    // turns it into.
    std::wstring call;       // what the target records with the parameter ("" for none)
    std::wstring callEmpty;  // ... with an empty one; "refused" when that is an invalid address
    std::wstring answer;     // what the script gets back
  } cases[] = {
      {L"getApiVersion", L"p", L"", L"", L"1"},
      {L"OpenGame", L"http://g/|b|S", L"OpenGame(http://g/|b|S)", L"refused", L"undefined"},
      {L"ShowBindBtn", L"p", L"ShowBindBtn()", L"ShowBindBtn()", L"undefined"},
      {L"OpenBindPage", L"p", L"OpenBindPage(p)", L"OpenBindPage()", L"undefined"},
      {L"CloseBindPage", L"p", L"CloseBindPage(p)", L"CloseBindPage()", L"undefined"},
      {L"AccountBindSuccess", L"p", L"AccountBindSuccess(p)", L"AccountBindSuccess()", L"undefined"},
      {L"AccountRegisterSuccess", L"2", L"AccountRegisterSuccess(2)", L"AccountRegisterSuccess()", L"undefined"},
      {L"getClientVersion", L"p", L"", L"", L"1001"},
      {L"ShowIM", L"a|b", L"ShowIM(a|b)", L"ShowIM()", L"undefined"},
      {L"DialogBoxTopInfo", L"t", L"DialogBoxTopInfo(t)", L"DialogBoxTopInfo()", L"undefined"},
      {L"openPay", pay, L"OpenPay(" + pay + L")", L"OpenPay()", L"undefined"},  // empty: cleared
      {L"closedBox", L"p", L"ClosedBox()", L"ClosedBox()", L"undefined"},
  };
  auto calls = [](const std::wstring& call) {
    return call.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{call};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::wstring command = L"'" + c.command + L"'";
    target.calls.clear();
    // Prefixing '' turns the result into text, so a method without an answer reads "undefined".
    EXPECT_EQ(script.Eval(L"'' + window.external.WD_JAPI(" + command + L", '" + c.parameter + L"')"), c.answer);
    EXPECT_EQ(target.calls, calls(c.call));

    // One argument is the command; three or more: the last one is, never
    // the first. The parameter is then empty.
    for (const std::wstring& form : {L"window.external.WD_JAPI(" + command + L")",
                                     L"window.external.WD_JAPI('ShowIM', 'x', " + command + L")",
                                     L"window.external.WD_JAPI('OpenBindPage', 'x', 'y', " + command + L")"}) {
      SCOPED_TRACE(form);
      target.calls.clear();
      // OpenGame with an empty parameter has an empty address, so every single-command form is
      // refused with E_INVALIDARG.
      if (c.callEmpty == L"refused") {
        EXPECT_EQ(Outcome(script, form), Signed(E_INVALIDARG));
        EXPECT_TRUE(target.calls.empty());
      } else {
        EXPECT_EQ(script.Eval(L"'' + " + form), c.answer);
        EXPECT_EQ(target.calls, calls(c.callEmpty));
      }
    }
  }

  // The named methods.
  target.calls.clear();
  // Through the named methods, OpenGameWindowNew still records 0 in place of its fourth argument
  // 'd'.
  EXPECT_TRUE(script.Run(L"external.API_jihuo(); external.API_success(); external.API_close();"
                         L"external.OpenGameWindowNew('http://g/', 'b', 'S', 'd');"));
  // DISPID 1002 has no name, so it is reached by calling the bridge directly.
  EXPECT_EQ(CallExternal(bridge, kDispUnnamed1002), S_OK);
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"ShowBindBtn()", L"ApiSuccess()", L"ApiClose()",
                                                     L"OpenGameWindowNew(http://g/,b,S,0)", L"Dispid1002()"}));
}

TEST_F(ScriptBridge, AStrangersPageReachesNothing) {
  ASSERT_TRUE(script.Ok());
  const std::wstring denied = Signed(E_ACCESSDENIED);
  // Another port on the same machine, about:blank, a file page and an empty address all count as
  // strangers.
  for (const wchar_t* top : {kStrangerPage, L"about:blank", L"file:///C:/page.html", L""}) {
    SCOPED_TRACE(top);
    topDocument = top;
    for (const wchar_t* call :
         {L"external.API_jihuo()", L"external.API_success()", L"external.API_close()",
          L"external.OpenGameWindowNew('http://g/', 'b', 'S', 'd')", L"external.WD_JAPI('getApiVersion')",
          L"external.WD_JAPI('getClientVersion')", L"external.WD_JAPI('OpenGame', 'http://g/|b|S')",
          L"external.WD_JAPI('ShowBindBtn')", L"external.WD_JAPI('OpenBindPage', 'p')",
          L"external.WD_JAPI('CloseBindPage', 'p')", L"external.WD_JAPI('AccountBindSuccess', 'p')",
          L"external.WD_JAPI('AccountRegisterSuccess', '1')", L"external.WD_JAPI('ShowIM', 'a')",
          L"external.WD_JAPI('DialogBoxTopInfo', 't')", L"external.WD_JAPI('openPay', 'http://x/')",
          L"external.WD_JAPI('closedBox')", L"external.WD_JAPI('noSuchCommand')"}) {
      // Version queries and unknown commands are refused too, so the origin check comes before any
      // command lookup.
      EXPECT_EQ(Outcome(script, call), denied) << call;
    }
    EXPECT_EQ(CallExternal(bridge, kDispUnnamed1002), E_ACCESSDENIED);
  }
  EXPECT_TRUE(target.calls.empty());

  // The same bridge answers again once the browser shows one of ours.
  topDocument = L"HTTP://" + std::wstring(deploy::kPortalHost) + L"/other";
  EXPECT_EQ(script.Eval(L"window.external.WD_JAPI('getClientVersion')"), L"1001");
}

TEST_F(ScriptBridge, ReadingANameRunsNothing) {
  ASSERT_TRUE(script.Ok());
  // Reading a member gives the script an object and records nothing.
  EXPECT_EQ(script.Eval(L"typeof window.external.API_success"), L"object");
  EXPECT_EQ(script.Eval(L"typeof window.external.wd_japi"), L"object");
  EXPECT_EQ(script.Eval(L"window.external.API_close ? 'yes' : 'no'"), L"yes");
  EXPECT_EQ(script.Eval(L"var f = window.external.API_jihuo; 'read'"), L"read");
  EXPECT_TRUE(target.calls.empty());

  // Directly: a property read, a write and a call without the method flag.
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{};
  // A property read alone returns a dispatch object and runs nothing.
  EXPECT_EQ(bridge->Invoke(kDispApiSuccess, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  VariantClear(&result);
  VARIANT value = Text(L"x");
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{&value, &named, 1, 1};
  // Writes are refused with DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(bridge->Invoke(kDispApiSuccess, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  VariantClear(&value);
  // A call with no flags at all is refused the same way.
  EXPECT_EQ(bridge->Invoke(kDispApiClose, IID_NULL, 0, 0, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(target.calls.empty());
  // A call whose value is used carries both flags and runs.
  EXPECT_EQ(bridge->Invoke(kDispApiSuccess, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result,
                           nullptr, nullptr),
            S_OK);
  EXPECT_EQ(target.calls, std::vector<std::wstring>{L"ApiSuccess()"});
}

// When the engine names the calling document, that document decides, not
// the page the browser shows (an advertisement in a frame of our page, or
// our page in a frame of a stranger's).
TEST_F(ScriptBridge, TheCallingDocumentNamedByTheEngineDecides) {
  ComPtr<IDispatchEx> ex;
  ASSERT_EQ(bridge->QueryInterface(IID_PPV_ARGS(&ex)), S_OK);
  DISPID id = 0;
  BSTR name = SysAllocString(L"api_success");
  // The name matches even though case-sensitive lookup was asked for, because member names always
  // ignore case.
  EXPECT_EQ(ex->GetDispID(name, fdexNameCaseSensitive, &id), S_OK);
  EXPECT_EQ(id, kDispApiSuccess);
  SysFreeString(name);

  const struct {
    std::wstring top;
    std::wstring caller;
    bool namesWindow;
    HRESULT expected;
  } cases[] = {
      {PortalPage(), kStrangerPage, true, E_ACCESSDENIED},
      {PortalPage(), L"about:blank", true, E_ACCESSDENIED},
      {kStrangerPage, PortalPage(L"/frame.html"), true, S_OK},
      {PortalPage(), L"", false, S_OK},  // no window named: the top-level page decides
      {kStrangerPage, L"", false, E_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller + L" in " + c.top);
    topDocument = c.top;
    // FakeCaller supplies the service provider. When it names a window, that window's address
    // decides. When it does not, the shown top document decides.
    FakeCaller caller(c.caller, c.namesWindow);
    target.calls.clear();
    DISPPARAMS none{};
    EXPECT_EQ(ex->InvokeEx(kDispApiSuccess, 0, DISPATCH_METHOD, &none, nullptr, nullptr, caller.Provider()),
              c.expected);
    EXPECT_EQ(target.calls.size(), c.expected == S_OK ? 1u : 0u);
  }
  // No caller at all: as Invoke.
  topDocument = PortalPage();
  DISPPARAMS none{};
  // With no service provider at all, only the top document is checked, as with Invoke.
  EXPECT_EQ(ex->InvokeEx(kDispApiClose, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
}

TEST(ScriptBridgeDispatch, WithoutADocumentSourceEveryCallerIsAStranger) {
  RecordingTarget target;
  // With no document source there is no address to match, so every call is refused with
  // E_ACCESSDENIED.
  CJSDispatch* bridge = new CJSDispatch(&target);
  bridge->AddRef();
  EXPECT_EQ(CallExternal(bridge, kDispApiSuccess), E_ACCESSDENIED);
  EXPECT_TRUE(target.calls.empty());
  bridge->Release();
}

// A window's guest page (the pay page on the provider's host, the chat page
// on the vendor's) makes only the calls its window lets it make, and reads
// the versions; its origin is all that counts, and a stranger stays one.
TEST(ScriptBridgeDispatch, AGuestPageMakesOnlyTheCallsItsWindowAllows) {
  const std::wstring guestPage = L"https://pay.elsewhere.example:8443/qr?o=1";
  BridgeGuest pay;
  // A guest origin is scheme, host and port. The chat origin below is taken from an address with a
  // path on the same origin, so both guests share it and differ only in their permission flags.
  pay.origin = OriginOf(L"https://pay.elsewhere.example:8443/");
  pay.closedBox = true;
  BridgeGuest chat;
  chat.origin = OriginOf(L"https://pay.elsewhere.example:8443/chat");
  chat.apiClose = true;
  chat.topInfo = true;
  const struct {
    const char* what;
    const BridgeGuest* guest;
    std::wstring page;
    const wchar_t* call;
    bool answered;
  } cases[] = {
      {"pay: closedBox", &pay, guestPage, L"external.WD_JAPI('closedBox')", true},
      {"pay: version", &pay, guestPage, L"external.WD_JAPI('getApiVersion')", true},
      {"pay: API_close", &pay, guestPage, L"external.API_close()", false},
      {"pay: title", &pay, guestPage, L"external.WD_JAPI('DialogBoxTopInfo', 'a|b|c')", false},
      {"pay: game", &pay, guestPage, L"external.WD_JAPI('OpenGame', 'http://g/|b|S')", false},
      {"pay: ShowIM", &pay, guestPage, L"external.WD_JAPI('ShowIM', 'a|b|')", false},
      {"pay: openPay", &pay, guestPage, L"external.WD_JAPI('openPay', 'http://g/')", false},
      {"pay: bind", &pay, guestPage, L"external.API_success()", false},
      {"chat: title", &chat, guestPage, L"external.WD_JAPI('DialogBoxTopInfo', 'a|b|c')", true},
      {"chat: API_close", &chat, guestPage, L"external.API_close()", true},
      {"chat: closedBox", &chat, guestPage, L"external.WD_JAPI('closedBox')", false},
      {"another port", &pay, L"https://pay.elsewhere.example/qr", L"external.WD_JAPI('closedBox')", false},
      {"another scheme", &pay, L"http://pay.elsewhere.example:8443/qr", L"external.WD_JAPI('closedBox')", false},
      {"a sub-domain", &pay, L"https://a.pay.elsewhere.example:8443/", L"external.WD_JAPI('closedBox')", false},
      {"no guest", nullptr, guestPage, L"external.WD_JAPI('closedBox')", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTarget target;
    const std::wstring page = c.page;
    // A case without a guest uses a default BridgeGuest, which lets this call through for no page.
    const BridgeGuest guest = c.guest ? *c.guest : BridgeGuest{};
    // The lambdas capture page and guest by reference. Both outlive the bridge's use of them,
    // since the script block ends before Release.
    CJSDispatch* bridge = new CJSDispatch(&target, [&] { return page; }, [&] { return guest; });
    bridge->AddRef();
    {
      ScriptHost script(bridge);
      ASSERT_TRUE(script.Ok());
      // Version calls are answered without recording anything, so they expect no recorded call
      // even when answered.
      const bool versionCall = std::wstring(c.call).find(L"getApiVersion") != std::wstring::npos;
      const std::wstring outcome = Outcome(script, c.call);
      EXPECT_EQ(outcome, c.answered ? L"ok" : Signed(E_ACCESSDENIED));
      EXPECT_EQ(target.calls.size(), c.answered && !versionCall ? 1u : 0u);
    }
    bridge->Release();
  }
}
