// The script bridge driven by a real script engine (the system's JScript),
// with window.external bound to the bridge as a page sees it.
#include <gtest/gtest.h>

#include <activscp.h>
#include <wrl/client.h>

#include "JSDispatch.h"
#include "ScriptNames.h"
#include "WebTestSupport.h"

using Microsoft::WRL::ComPtr;

namespace {
// A script host with one named item, "external", and a global "window"
// whose "external" is the same object.
class ScriptHost : public IActiveScriptSite {
 public:
  explicit ScriptHost(IDispatch* external) : m_external(external) {
    CLSID jscript{};
    m_ok = SUCCEEDED(CLSIDFromProgID(L"JScript", &jscript)) &&
           SUCCEEDED(CoCreateInstance(jscript, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_engine))) &&
           SUCCEEDED(m_engine.As(&m_parse)) && SUCCEEDED(m_engine->SetScriptSite(this)) &&
           SUCCEEDED(m_parse->InitNew()) &&
           SUCCEEDED(m_engine->AddNamedItem(L"external", SCRIPTITEM_ISVISIBLE)) &&
           SUCCEEDED(m_engine->SetScriptState(SCRIPTSTATE_CONNECTED));
    if (m_ok) m_ok = Run(L"var window = { external: external };");
  }
  ~ScriptHost() {
    if (m_engine) m_engine->Close();
  }
  bool Ok() const { return m_ok; }

  bool Run(const wchar_t* script) {
    EXCEPINFO info{};
    return SUCCEEDED(m_parse->ParseScriptText(script, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info));
  }

  // The value of an expression as text; "<error>" when evaluation failed.
  std::wstring Eval(const std::wstring& expression) {
    VARIANT value;
    VariantInit(&value);
    EXCEPINFO info{};
    const HRESULT hr = m_parse->ParseScriptText(expression.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                                SCRIPTTEXT_ISEXPRESSION, &value, &info);
    if (FAILED(hr)) return L"<error>";
    VARIANT text;
    VariantInit(&text);
    std::wstring result = L"<?>";
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) result = text.bstrVal ? text.bstrVal : L"";
    VariantClear(&text);
    VariantClear(&value);
    return result;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IActiveScriptSite) return E_NOINTERFACE;
    *out = static_cast<IActiveScriptSite*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (info) *info = nullptr;
    if (item) *item = nullptr;
    if (lstrcmpW(name, L"external") != 0) return TYPE_E_ELEMENTNOTFOUND;
    if ((mask & SCRIPTINFO_IUNKNOWN) && item) {
      m_external->AddRef();
      *item = m_external;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

 private:
  IDispatch* m_external;
  ComPtr<IActiveScript> m_engine;
  ComPtr<IActiveScriptParse> m_parse;
  bool m_ok = false;
};

class ScriptBridge : public ::testing::Test {
 protected:
  ScriptBridge() : bridge(new CJSDispatch(&target)), script((bridge->AddRef(), bridge)) {}
  ~ScriptBridge() override { bridge->Release(); }

  RecordingTarget target;
  CJSDispatch* bridge;
  ScriptHost script;
};

std::wstring Signed(HRESULT hr) { return std::to_wstring(static_cast<long>(hr)); }
}  // namespace

TEST_F(ScriptBridge, VersionQueriesAnswerAsText) {
  ASSERT_TRUE(script.Ok());
  EXPECT_EQ(script.Eval(L"window.external.WD_JAPI('getApiVersion')"), L"1");
  EXPECT_EQ(script.Eval(L"typeof window.external.WD_JAPI('getApiVersion', 'x')"), L"string");
  EXPECT_EQ(script.Eval(L"window.external.WD_JAPI('getClientVersion')"), L"1001");
  // Commands are case-sensitive: no answer at all.
  EXPECT_EQ(script.Eval(L"typeof window.external.WD_JAPI('getapiversion')"), L"undefined");
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(ScriptBridge, NamesIgnoreCaseAndUnknownNamesFailWithNotImplemented) {
  ASSERT_TRUE(script.Ok());
  EXPECT_TRUE(script.Run(L"window.external.api_JIHUO(); external.API_SUCCESS(); external.Api_Close();"));
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"ShowBindBtn()", L"ApiSuccess()", L"ApiClose()"}));
  EXPECT_EQ(script.Eval(L"(function(){ try { window.external.NoSuchMethod(); return 'called'; }"
                        L" catch (e) { return '' + e.number; } })()"),
            Signed(E_NOTIMPL));
  EXPECT_EQ(target.calls.size(), 3u);
}

TEST_F(ScriptBridge, OpenGameWindowNewPassesItsFirstThreeArguments) {
  ASSERT_TRUE(script.Ok());
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew('http://g/?s=1', 'unused', 'S1', 'ignored');"));
  // Fewer arguments, numbers, null and undefined do no harm.
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew('only');"));
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew(12345, null, undefined, 4);"));
  EXPECT_TRUE(script.Run(L"window.external.OpenGameWindowNew();"));
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{
                              L"OpenGameWindowNew(http://g/?s=1,unused,S1,0)",
                              L"OpenGameWindowNew(only,,,0)",
                              L"OpenGameWindowNew(12345,,,0)",
                              L"OpenGameWindowNew(,,,0)",
                          }));
}

TEST_F(ScriptBridge, WdJapiDispatchesByContainedCommandText) {
  ASSERT_TRUE(script.Ok());
  EXPECT_TRUE(script.Run(L"var x = window.external;"
                         L"x.WD_JAPI('OpenGame', 'a|s');"
                         L"x.WD_JAPI('callOpenGameWindowNewNow', 'u|v|w');"  // contains OpenGame
                         L"x.WD_JAPI('closedBox');"
                         L"x.WD_JAPI('ShowIM', 20001);"
                         L"x.WD_JAPI('openPay');"
                         L"x.WD_JAPI('noSuchCommand', 'p');"
                         L"x.WD_JAPI();"
                         L"x.WD_JAPI('AccountRegisterSuccess', '1');"));
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{
                              L"OpenGame(a|s)",
                              L"OpenGame(u|v|w)",
                              L"ClosedBox()",
                              L"ShowIM(20001)",
                              L"OpenPay()",
                              L"AccountRegisterSuccess(1)",
                          }));
}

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

TEST(ScriptBridgeDispatch, ReadsOnlyTheArgumentsSuppliedAndWritesOnlyWhereAsked) {
  RecordingTarget target;
  CJSDispatch* bridge = new CJSDispatch(&target);
  bridge->AddRef();

  // Unknown DISPIDs and the unnamed 1002.
  DISPPARAMS none{};
  EXPECT_EQ(bridge->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(bridge->Invoke(kDispUnnamed1002, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(target.calls, std::vector<std::wstring>{L"Dispid1002()"});

  // A version query with no result variant writes nothing and succeeds.
  VARIANT command;
  VariantInit(&command);
  command.vt = VT_BSTR;
  command.bstrVal = SysAllocString(L"getApiVersion");
  DISPPARAMS one{&command, nullptr, 1, 0};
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
  args[0].vt = VT_BYREF | VT_I4;  // the parameter
  args[0].plVal = &number;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(L"ShowIM");
  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(bridge->Invoke(kDispWdJapi, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
  args[0].vt = VT_ARRAY | VT_I4;
  args[0].parray = array;
  EXPECT_EQ(bridge->Invoke(kDispWdJapi, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
  SafeArrayDestroy(array);
  VariantClear(&args[1]);
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"Dispid1002()", L"ShowIM(42)", L"ShowIM()"}));

  // A bridge whose window has gone reaches nothing.
  bridge->DetachTarget();
  EXPECT_EQ(bridge->Invoke(kDispApiSuccess, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(target.calls.size(), 3u);

  void* out = nullptr;
  EXPECT_EQ(bridge->QueryInterface(IID_IDispatch, nullptr), E_INVALIDARG);
  EXPECT_EQ(bridge->QueryInterface(IID_IDispatch, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDispatch*>(bridge));
  bridge->Release();
  EXPECT_EQ(bridge->QueryInterface(IID_IOleClientSite, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  LPOLESTR name = const_cast<LPOLESTR>(L"Nope");
  DISPID id = 77;
  EXPECT_EQ(bridge->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);
  EXPECT_EQ(id, 77);
  UINT count = 0;
  EXPECT_EQ(bridge->GetTypeInfoCount(&count), E_NOTIMPL);
  bridge->Release();
}
