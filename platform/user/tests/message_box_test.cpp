// Message boxes nobody answers go to standard error; a box left open is a
// window another process finds by its caption and closes; the keyboard
// state a test holds (the desktop's, seen by other processes) and the
// clipboard an edit pastes from.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "user/published_windows.h"
#include "user_fixture.h"

namespace message_box_test {
namespace {

using namespace pxl::user;

class Boxes : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    char name[] = "/tmp/pxl-boxes-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    setenv("PXL_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ClearMessageBoxes();
    std::filesystem::remove_all(dir_);
    unsetenv("PXL_RUNTIME_DIR");
    UserTest::TearDown();
  }
  std::string dir_;
};

TEST_F(Boxes, ABoxNobodyAnswersIsWrittenToStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Unexpected error.\nCannot go on.", u"Auto Configuration", MB_YESNO), IDYES);
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "message box \"Auto Configuration\": Unexpected error. Cannot go on. [answered 6]\n");
  // A box a script answers is the script's alone.
  ScriptMessageBoxAnswers({IDNO});
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Question", MB_YESNO), IDNO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(MessageBoxLog().size(), 2u);
}

// Another process finds the box by its caption, hides it, shows it again
// and closes it: the box answers OK, and the owner is usable again.
TEST_F(Boxes, ABoxLeftOpenWaitsUntilAnotherProcessClosesIt) {
  HWND owner = CreateWindowExW(0, WC_STATIC, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::optional<RemoteWindow> box;
    for (int i = 0; i < 60000 && !(box = FindPublishedWindow(u"/tmp/q/AC1.TXT")); ++i) usleep(1000);
    bool done = box && ShowRemoteWindow(*box, SW_HIDE);
    for (int i = 0; done && i < 60000 && IsRemoteWindowVisible(*box); ++i) usleep(1000);
    done = done && !IsRemoteWindowVisible(*box) && ShowRemoteWindow(*box, SW_SHOWNORMAL) && CloseRemoteWindow(*box);
    _exit(done ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  SetMessageBoxHandler([&](const MessageBoxCall& call) {
    EXPECT_EQ(call.caption, u"/tmp/q/AC1.TXT");
    return kBoxStaysOpen;
  });
  EXPECT_EQ(MessageBoxW(owner, u"Reading from the printer...", u"/tmp/q/AC1.TXT", MB_OK), IDOK);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(FindPublishedWindow(u"/tmp/q/AC1.TXT")) << "the box is gone with its record";
  DestroyWindow(owner);
}

// A Yes/No box cannot be closed, only answered by a button.
TEST_F(Boxes, AnOpenQuestionIsAnsweredByItsButtonsOnly) {
  ScriptMessageBoxAnswers({kBoxStaysOpen});
  std::atomic<HWND> found{nullptr};
  std::thread user([&] {
    for (int i = 0; i < 60000 && !found; ++i) {
      found = FindWindowW(nullptr, u"Question");
      if (!found) usleep(1000);
    }
    if (!found) return;
    SendMessageW(found, WM_CLOSE, 0, 0);
    SendMessageW(found, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"Search again?", u"Question", MB_YESNO), IDNO);
  user.join();
  ASSERT_NE(found.load(), nullptr);
  EXPECT_EQ(GetDlgItem(found, IDYES), nullptr) << "the box is gone";
}

TEST_F(Boxes, HeldKeysAndThePastedText) {
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  HoldKey(VK_SHIFT, true);
  HoldKey(VK_CONTROL, true);
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
  HoldKey(VK_SHIFT, false);
  HoldKey(VK_CONTROL, false);
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);

  HWND parent = CreateWindowExW(0, WC_STATIC, u"", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, WC_EDIT, u"ab", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(7)), nullptr, nullptr);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  SendMessageW(edit, EM_SETSEL, 1, 1);
  SetClipboardText(u"XYZW");
  SendMessageW(edit, WM_CHAR, 0x16, 1);  // Ctrl+V
  EXPECT_EQ(WindowText(edit), u"aXYZb") << "pasted at the caret, as far as the limit allows";
  SetClipboardText(u"");
  DestroyWindow(parent);
}

// A key is the desktop's: held in one process it is down for every other
// (GetAsyncKeyState), and a thread that starts meanwhile finds it down in
// its own key state; a thread that was running keeps the state it had. A
// process's keys go up when it ends, let go or not.
TEST_F(Boxes, AKeyHeldInAnotherProcessIsDownForThisOne) {
  ASSERT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "this thread's state, taken now";
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t child = fork();
  if (child == 0) {
    char c = 0;
    HoldKey(VK_SHIFT, true);
    HoldKey(VK_CONTROL, true);
    bool ok = write(to_parent[1], "h", 1) == 1 && read(to_child[0], &c, 1) == 1;
    HoldKey(VK_SHIFT, false);
    ok = ok && write(to_parent[1], "r", 1) == 1 && read(to_child[0], &c, 1) == 1;
    _exit(ok ? 0 : 1);  // Ctrl still held
  }
  ASSERT_GT(child, 0);
  auto down = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
  auto new_thread_sees = [](int vk) {
    bool seen = false;
    std::thread([&] { seen = (GetKeyState(vk) & 0x8000) != 0; }).join();
    return seen;
  };
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  EXPECT_TRUE(down(VK_SHIFT));
  EXPECT_TRUE(down(VK_CONTROL));
  EXPECT_TRUE(new_thread_sees(VK_SHIFT));
  EXPECT_TRUE(new_thread_sees(VK_CONTROL));
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

  ASSERT_EQ(write(to_child[1], "x", 1), 1);
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  EXPECT_FALSE(down(VK_SHIFT));
  EXPECT_TRUE(down(VK_CONTROL));
  EXPECT_FALSE(new_thread_sees(VK_SHIFT));

  ASSERT_EQ(write(to_child[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(down(VK_CONTROL));
  EXPECT_FALSE(new_thread_sees(VK_CONTROL));
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

}  // namespace
}  // namespace message_box_test
