/*
 * Checks the small window framework. It covers when a CWnd is bound to its handle, how window
 * classes are shared, and how key messages are offered to windows before dispatch. It also covers
 * how a modal CDialog runs, centres itself and returns its result, how a deletion asked for inside
 * a handler is deferred, how CWinApp::Main ends, and which paths ExtendedLengthPath prefixes.
 * ProbeWnd and ProbeDialog record what reached them, so each test can read those flags after the
 * message traffic has run.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Dialog.h"
#include "ModulePath.h"
#include "Text.h"
#include "WinApp.h"
#include "Wnd.h"
#include "resource.h"

namespace {
// Records what reached it, to show when the object is attached and detached.
class ProbeWnd : public CWnd {
 public:
  // Records whether FromHandle maps the handle to this object at WM_NCCREATE and at WM_NCDESTROY.
  // It also counts key-downs that got past pre-translation into the window procedure.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCREATE) attachedAtNcCreate = (m_hWnd != nullptr && FromHandle(m_hWnd) == this);
    if (message == WM_NCDESTROY) attachedAtNcDestroy = (FromHandle(m_hWnd) == this);
    if (message == WM_KEYDOWN) ++keysSeen;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Takes only the key set in swallowKey. The default of 0 matches none of the keys these tests
  // post.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == swallowKey) {
      ++swallowed;
      return TRUE;
    }
    return FALSE;
  }
  // By PostNcDestroy the framework must already have cleared the handle.
  void PostNcDestroy() override { postNcDestroyWithoutHandle = (m_hWnd == nullptr); }

  // With a parent the window is a visible child, and without one a hidden popup; either way it is
  // 100x100.
  bool Create(HWND parent = nullptr) {
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    return CreateEx(0, RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr), L"probe", style, 0, 0,
                    100, 100, parent, nullptr);
  }

  bool attachedAtNcCreate = false;
  bool attachedAtNcDestroy = false;
  bool postNcDestroyWithoutHandle = false;
  WPARAM swallowKey = 0;
  int swallowed = 0;
  int keysSeen = 0;
};

// Drains the queue without blocking. Each message is first offered to CWinApp::PreTranslate and is
// dispatched only when nothing took it.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!CWinApp::PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
}  // namespace

TEST(Framework, WindowIsAttachedFromNcCreateToNcDestroy) {
  ProbeWnd wnd;
  ASSERT_TRUE(wnd.Create());
  EXPECT_TRUE(wnd.attachedAtNcCreate);
  HWND hwnd = wnd.m_hWnd;
  EXPECT_EQ(CWnd::FromHandle(hwnd), &wnd);
  wnd.DestroyWindow();
  EXPECT_TRUE(wnd.attachedAtNcDestroy);
  EXPECT_TRUE(wnd.postNcDestroyWithoutHandle);
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
}

// Equal style, cursor, brush and icon must give the same class name, and a different style a new
// one. The registered class must carry the requested style.
TEST(Framework, ClassRegistrationIsSharedByEqualAttributes) {
  const auto a = CWnd::RegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
  const auto b = CWnd::RegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
  const auto c = CWnd::RegisterWndClass(CS_HREDRAW, nullptr, nullptr, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  WNDCLASSEXW info{sizeof(info)};
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), a.c_str(), &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
}

// Keys are posted to the grandchild, and pre-translation tries the grandchild, then the child,
// then the top. F5 passes the child and is taken at the top, F9 is taken by the child so the top
// never sees it, and 'A' is taken by no window, so it reaches the grandchild's window procedure.
TEST(Framework, PreTranslationWalksFromChildToTopLevelAndStops) {
  ProbeWnd top;
  ASSERT_TRUE(top.Create());
  ProbeWnd child;
  ASSERT_TRUE(child.Create(top.m_hWnd));
  ProbeWnd grandChild;
  ASSERT_TRUE(grandChild.Create(child.m_hWnd));
  top.swallowKey = VK_F5;
  child.swallowKey = VK_F9;

  PostMessageW(grandChild.m_hWnd, WM_KEYDOWN, VK_F5, 0);  // taken by the top-level window
  PostMessageW(grandChild.m_hWnd, WM_KEYDOWN, VK_F9, 0);  // taken by the parent first
  PostMessageW(grandChild.m_hWnd, WM_KEYDOWN, 'A', 0);    // taken by nobody
  PumpPending();
  EXPECT_EQ(top.swallowed, 1);
  EXPECT_EQ(child.swallowed, 1);
  EXPECT_EQ(grandChild.keysSeen, 1);

  // An owned popup is its own top: its owner does not see its keys.
  ProbeWnd owned;
  ASSERT_TRUE(owned.CreateEx(0, CWnd::RegisterWndClass(0, nullptr, nullptr, nullptr), L"", WS_POPUP, 0, 0, 10, 10,
                             top.m_hWnd, nullptr));
  PostMessageW(owned.m_hWnd, WM_KEYDOWN, VK_F5, 0);
  PumpPending();
  // The count stays at 1 from the earlier F5. The walk stopped at the owned popup, which took
  // nothing itself, so the key reached the popup's own window procedure.
  EXPECT_EQ(top.swallowed, 1);
  EXPECT_EQ(owned.keysSeen, 1);
}

namespace {
// Built from the IDD_SKIN_DIALOG template with no parent. OnInitDialog shrinks it to 200x100 and
// posts keyToPress, so the key is handled once the modal loop is pumping.
class ProbeDialog : public CDialog {
 public:
  ProbeDialog() : CDialog(IDD_SKIN_DIALOG, nullptr) {}
  BOOL OnInitDialog() override {
    initialised = FromHandle(m_hWnd) == this;
    SetWindowPos(m_hWnd, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    PostMessageW(m_hWnd, WM_KEYDOWN, keyToPress, 0);
    return TRUE;
  }
  void OnOK() override {
    ++oks;
    CDialog::OnOK();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A private message ends the dialog and uses its wParam as the DoModal result.
    if (message == WM_USER + 1) {
      EndDialog(static_cast<INT_PTR>(wParam));
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Escape does not close this dialog; other dialog keys apply.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
      // 77 is an arbitrary result, used to show that this rule, not the base Escape handling,
      // ended the dialog.
      PostMessageW(m_hWnd, WM_USER + 1, 77, 0);
      return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }
  WPARAM keyToPress = VK_RETURN;
  bool initialised = false;
  int oks = 0;
};
}  // namespace

// Enter goes through the base dialog keys to OnOK, which ends with IDOK. The handle is cleared
// once DoModal returns.
TEST(Framework, ModalDialogRunsFromTemplateAndEndsWithItsResult) {
  ProbeDialog enter;
  EXPECT_EQ(enter.DoModal(), IDOK);  // Enter is a dialog key: OnOK
  EXPECT_TRUE(enter.initialised);
  EXPECT_EQ(enter.oks, 1);
  EXPECT_EQ(enter.m_hWnd, nullptr);

  ProbeDialog escape;
  escape.keyToPress = VK_ESCAPE;
  EXPECT_EQ(escape.DoModal(), 77);  // the dialog's own key rule decided
  EXPECT_EQ(escape.oks, 0);
}

// The owner sits at (100, 200) with size 600x400, and the dialog is 200x100 after OnInitDialog.
// Centred, it lands at left 100 + 200 = 300 and top 200 + 150 = 350. The owner is disabled while
// the dialog runs and enabled again afterwards.
TEST(Framework, ModalDialogIsCentredOnItsVisibleOwnerAndReenablesIt) {
  ProbeWnd owner;
  ASSERT_TRUE(owner.Create());
  SetWindowPos(owner.m_hWnd, nullptr, 100, 200, 600, 400, SWP_NOZORDER | SWP_SHOWWINDOW);

  class Centred : public ProbeDialog {
   public:
    using ProbeDialog::ProbeDialog;
    BOOL OnInitDialog() override {
      ProbeDialog::OnInitDialog();
      ownerDisabled = !IsWindowEnabled(GetWindow(m_hWnd, GW_OWNER));
      return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // The rectangle is captured when the dialog is first shown, which is after OnInitDialog has
      // resized it.
      if (message == WM_SHOWWINDOW && wParam) GetWindowRect(m_hWnd, &shownAt);
      return ProbeDialog::WindowProc(message, wParam, lParam);
    }
    bool ownerDisabled = false;
    RECT shownAt{};
  } dialog;
  // ProbeDialog passes no parent, so the owner is set directly on the member before DoModal.
  dialog.m_pParentWnd = &owner;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.shownAt.left, 100 + (600 - 200) / 2);
  EXPECT_EQ(dialog.shownAt.top, 200 + (400 - 100) / 2);
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
}

// A window asked to go from inside its own handlers: the object must live
// until the outermost of them has returned, and go then.
TEST(Framework, DeletionAskedInsideAHandlerWaitsForTheOutermostToReturn) {
  constexpr UINT kNest = WM_APP + 1;   // a handler that runs another (as a modal loop does)
  constexpr UINT kClose = WM_APP + 2;  // a handler asking for the deletion
  struct Record {
    int deleted = 0;
    bool aliveAfterRequest = false, windowGoneAtRequest = false, aliveAfterInner = false;
  };
  // The Record is owned by the test, so the destructor's count stays readable after the object is
  // gone.
  class Deletable : public CWnd {
   public:
    explicit Deletable(Record* record) : m_record(record) {}
    ~Deletable() override { ++m_record->deleted; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == kNest) {
        SendMessageW(m_hWnd, kClose, 0, 0);
        m_record->aliveAfterInner = m_record->deleted == 0;
        return 0;
      }
      if (message == kClose) {
        DestroyAndDelete();
        m_record->aliveAfterRequest = m_record->deleted == 0;
        m_record->windowGoneAtRequest = m_hWnd == nullptr;
        return 0;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }

   private:
    Record* m_record;
  };
  // The window is created on the heap and nothing else deletes it, so DestroyAndDelete is its only
  // release.
  auto open = [](Record* record) {
    auto* wnd = new Deletable(record);
    EXPECT_TRUE(wnd->CreateEx(0, CWnd::RegisterWndClass(0, nullptr, nullptr, nullptr), L"d", WS_POPUP, 0, 0, 10,
                              10, nullptr, nullptr));
    return wnd;
  };

  struct Case {
    const char* name;
    UINT message;
  };
  // The first case asks for deletion in the handler of the message sent from outside. The second
  // asks for it one handler deeper, inside the kNest handler, while kNest is still on the stack.
  for (const Case c : {Case{"in a handler", kClose}, Case{"in a nested handler", kNest}}) {
    Record record;
    HWND hwnd = open(&record)->m_hWnd;
    // SendMessageW runs the handler synchronously, so by the time it returns the outermost handler
    // has finished and the deferred deletion must have happened.
    SendMessageW(hwnd, c.message, 0, 0);
    EXPECT_TRUE(record.aliveAfterRequest) << c.name;
    EXPECT_TRUE(record.windowGoneAtRequest) << c.name;  // the window itself goes at once
    if (c.message == kNest) {
      EXPECT_TRUE(record.aliveAfterInner) << c.name;
    }
    EXPECT_EQ(record.deleted, 1) << c.name;  // and the object once the outermost handler returned
    EXPECT_FALSE(IsWindow(hwnd)) << c.name;
  }

  // Asked from outside any of its handlers it goes at once.
  Record record;
  // With no handler running, the object is deleted before DestroyAndDelete returns.
  open(&record)->DestroyAndDelete();
  EXPECT_EQ(record.deleted, 1);
}

// InitInstance succeeds but sets no main window, so Main skips the loop, runs ExitInstance and
// returns 0. The command line passed in is kept in m_lpCmdLine.
TEST(Framework, ApplicationWithoutMainWindowEndsAtOnce) {
  class NoWindowApp : public CWinApp {
   public:
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override {
      exited = true;
      return CWinApp::ExitInstance();
    }
    bool exited = false;
  } app;
  EXPECT_EQ(app.Main(GetModuleHandleW(nullptr), L"x"), 0);
  EXPECT_TRUE(app.exited);
  EXPECT_EQ(app.m_lpCmdLine, L"x");
}

TEST(Framework, DestroyingTheMainWindowEndsTheLoopWithCodeZero) {
  class OneWindowApp : public CWinApp {
   public:
    // WM_CLOSE is posted before the loop starts. Handling it destroys the main window, which must
    // end the loop with code 0 and clear m_pMainWnd.
    BOOL InitInstance() override {
      window.Create();
      m_pMainWnd = &window;
      PostMessageW(window.m_hWnd, WM_CLOSE, 0, 0);
      return TRUE;
    }
    ProbeWnd window;
  } app;
  EXPECT_EQ(app.Main(GetModuleHandleW(nullptr), L""), 0);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.window.m_hWnd, nullptr);
}

TEST(ModulePath, ExtendedFormOnlyForFullPlainPaths) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\dl\\12345_678.exe", L"\\\\?\\C:\\dl\\12345_678.exe"},
      {L"\\\\server\\share\\dl\\a.exe", L"\\\\?\\UNC\\server\\share\\dl\\a.exe"},
      // Already extended, a device, relative or drive-relative: as it is.
      {L"\\\\?\\C:\\dl\\a.exe", L"\\\\?\\C:\\dl\\a.exe"},
      {L"\\\\.\\C:\\a.exe", L"\\\\.\\C:\\a.exe"},
      {L"dl\\a.exe", L"dl\\a.exe"},
      {L"C:a.exe", L"C:a.exe"},
      // The prefix would stop "." and ".." from being resolved.
      {L"C:\\dl\\..\\a.exe", L"C:\\dl\\..\\a.exe"},
      {L"C:\\.\\a.exe", L"C:\\.\\a.exe"},
      {L"C:/dl/a.exe", L"C:/dl/a.exe"},
      {L"", L""},
  };
  for (const auto& [path, extended] : cases) EXPECT_EQ(ExtendedLengthPath(path), extended) << WideToUtf8(path);
}
