// The footer links, the About dialog and the update checks of the window, against a small
// update server on 127.0.0.1.
#include <QLabel>
#include <QTimer>
#include <optional>

#include "gui/dialogs/about_dialog.h"
#include "gui/window/footer_link.h"
#include "gui/shell/opener.h"
#include "support/http_test_server.h"
#include "support/scoped_env.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

// Works the footer links and update checks of a real window against a local server. A test sets
// the reply, the environment and the start options first and then calls `StartWindow`, because a
// startup check may begin right away. Results are read from what the fixture records: boxes in
// `prompts`, opened addresses in `opened`, accepted updates in `handedOver`, and the end of the
// window in `ended`. These three texts are also the tooltips by which `Link` finds its label.
const QString kAbout = QStringLiteral("ℹ 关于软件");
const QString kCheckUpdate = QStringLiteral("↻ 检查更新");
const QString kMoreTools = QStringLiteral("⋯ 更多工具");

// `flags` is a piece of JSON spliced into the data object after the address, so it has to begin
// with a comma: `,"must":1` gives an object with version, url and must.
std::string Offer(const std::string& version, const std::string& flags = "") {
  return R"({"code":1,"msg":"ok","data":{"version":")" + version +
         R"(","url":"https://downloads.example/kestrova")" + flags + "}}";
}

class FooterUpdateTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The server has to be up before the next line, which puts its address into the environment.
    server.emplace();
    serverEnv.emplace("KESTROVA_UPDATE_SERVER", server->BaseURL());
    gui::Opener::SetRecorder([this](const QString& url) {
      opened << url;
      return true;
    });
    gui::Prompts::SetQuestionAnswerer([this](const gui::Prompt& prompt) {
      prompts.push_back(prompt);  // in order with the other boxes
      return answerYes;
    });
    // Records the offer and reports success, so the window goes on to its exit without installing
    // anything. It runs off the UI thread, which is why tests wait for `ended` before they read
    // `handedOver`.
    startUpdate = [this](const UpdateCheckInfo& info) {
      handedOver.push_back(info);
      return Ok();
    };
  }
  void TearDown() override {
    // Ends the window first, while the server and the recorder it may still use are in place.
    WindowTest::TearDown();
    server.reset();  // after the window: its checks may still be talking to the server
    gui::Opener::SetRecorder(nullptr);
  }

  void Reply(const std::string& body) { server->SetReply("/api", {.body = body}); }

  // Searches by tooltip because the label's text is markup and gains an arrow when an update is
  // found, while the tooltip stays the same. Returns null after reporting a failure.
  QLabel* Link(const QString& text) const {
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->toolTip() == text) return label;
    }
    ADD_FAILURE() << "no link " << text.toStdString();
    return nullptr;
  }
  static QString Markup(const QString& target, const QString& text) {
    return gui::footerLinkMarkup(target, text);
  }
  void Activate(const QString& text) const {
    // Emits the signal directly with the tooltip, not the link's target, as its argument. What a
    // link does must therefore not depend on that argument.
    if (QLabel* link = Link(text)) emit link->linkActivated(link->toolTip());
  }

  // A requested check from the click to its idle link again.
  void CheckNow() {
    // The link is enabled before a check as well as after it, so an enabled link alone proves
    // nothing. A request beyond those already counted shows that this check has reached the
    // server. After a startup check, for example, the count is 1 and the wait needs 2. A window
    // that ends also finishes the wait, as an accepted update closes it.
    const size_t before = server->Requests().size();
    Activate(kCheckUpdate);
    QLabel* link = Link(kCheckUpdate);
    ASSERT_TRUE(WaitFor([&] {
      return ended->count() > 0 ||
             (server->Requests().size() > before && link != nullptr && link->isEnabled());
    }));
  }

  std::optional<HttpTestServer> server;
  std::optional<ScopedEnv> serverEnv;
  QStringList opened;
  bool answerYes = false;
  std::vector<UpdateCheckInfo> handedOver;
};

TEST_F(FooterUpdateTest, FooterShowsTheThreeLinksInOrder) {
  const ScopedEnv website("KESTROVA_WEBSITE", "https://kestrova.example");
  StartWindow();
  const struct {
    QString text;
    QString target;
  } expected[] = {{kAbout, QStringLiteral("about")},
                  {kCheckUpdate, QStringLiteral("check-update")},
                  {kMoreTools, QStringLiteral("https://kestrova.example/download")}};
  QLabel* previous = nullptr;
  for (const auto& row : expected) {
    QLabel* link = Link(row.text);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), Markup(row.target, row.text));
    // `Markup` calls the same function as the footer, so the expected form is written out here
    // once.
    EXPECT_EQ(link->text(), QStringLiteral("<a href=\"%1\">%2</a>").arg(row.target, row.text));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // Positions are compared in the order of the table, so its rows have to stay in the order of
    // the footer.
    if (previous != nullptr) {
      EXPECT_LT(previous->x(), link->x());
    }
    previous = link;
  }
}

TEST_F(FooterUpdateTest, MoreToolsOpensTheDownloadPageOrSaysThereIsNone) {
  {
    // Ends in a slash, unlike the address in the test above, and has to give the same download
    // page without a doubled slash.
    const ScopedEnv website("KESTROVA_WEBSITE", "https://kestrova.example/");
    StartWindow();
    Activate(kMoreTools);
    ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://kestrova.example/download")});
    EXPECT_TRUE(prompts.empty());
    // The second half needs a new window, started after the website has been taken out of the
    // environment.
    window.reset();
  }
  const ScopedEnv noWebsite("KESTROVA_WEBSITE", std::nullopt);
  opened.clear();
  StartWindow();
  Activate(kMoreTools);
  ASSERT_TRUE(WaitFor([&] { return !prompts.empty(); }));
  EXPECT_EQ(prompts[0].text, QStringLiteral("未配置网站地址。"));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FooterUpdateTest, RequestedCheckAnswersEachOffer) {
  struct Case {
    const char* name;
    std::string reply;
    bool answerYes;
    std::vector<std::pair<QString, QString>> prompts;  // title, text
    bool handedOver;
    // Compared only when no update is handed over, since the window is otherwise on its way out.
    QString linkText;
    QString userLog;
  };
  const QString question = QStringLiteral("下载更新");
  // A reply with code 0 passes without a box. Blanks around a version are ignored, so " 1.0.3 "
  // equals the running version, and any other version counts as new, even the lower 1.0.2. The
  // automatic flag does not spare a requested check its question. A forced update goes ahead
  // although `answerYes` is false, because its box is a notice and not a question.
  const Case cases[] = {
      {"no update", R"({"code":0,"msg":"none"})", false, {}, false, kCheckUpdate, {}},
      {"same version with blanks", Offer(" 1.0.3 "), false,
       {{QStringLiteral("检查更新"), QStringLiteral("已是最新版本！")}}, false, kCheckUpdate, {}},
      {"older version counts as new, answered no", Offer("1.0.2"), false,
       {{question, QStringLiteral("发现新的版本 v1.0.2，是否更新？")}}, false,
       kCheckUpdate + QStringLiteral(" ↑"), {}},
      {"optional update answered yes", Offer("1.0.4"), true,
       {{question, QStringLiteral("发现新的版本 v1.0.4，是否更新？")}}, true,
       kCheckUpdate + QStringLiteral(" ↑"), {}},
      {"automatic update asks when requested", Offer("1.0.4", R"(,"auto":1)"), false,
       {{question, QStringLiteral("发现新的版本 v1.0.4，是否更新？")}}, false,
       kCheckUpdate + QStringLiteral(" ↑"), {}},
      {"forced update", Offer("1.0.4", R"(,"must":1)"), false,
       {{QStringLiteral("强制更新"),
         QStringLiteral("检测到重要新版本 v1.0.4，必须立即更新，点击确定后将自动更新。")}},
       true, kCheckUpdate, QStringLiteral("检测到强制更新，正在立即更新到 v1.0.4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(c.reply);
    answerYes = c.answerYes;
    StartWindow();
    CheckNow();

    std::vector<std::pair<QString, QString>> shown;
    for (const gui::Prompt& prompt : prompts) shown.emplace_back(prompt.title, prompt.text);
    EXPECT_EQ(shown, c.prompts);
    if (c.handedOver) {
      // The hand-over runs off the UI thread; the window's exit path follows it.
      EXPECT_TRUE(WaitFor([&] { return ended->count() == 1; }));
      ASSERT_EQ(handedOver.size(), 1U);
      EXPECT_EQ(handedOver[0].URL, "https://downloads.example/kestrova");
    } else {
      EXPECT_TRUE(handedOver.empty());
      QLabel* link = Link(kCheckUpdate);
      ASSERT_NE(link, nullptr);
      EXPECT_TRUE(link->isEnabled());
      EXPECT_EQ(link->text(), Markup(QStringLiteral("check-update"), c.linkText));
      EXPECT_EQ(ended->count(), 0);
    }
    if (!c.userLog.isEmpty()) {
      EXPECT_TRUE(UserPane().contains(c.userLog));
    }
    // Each case gets its own window and empty records, or the boxes and hand-overs of one case
    // would count in the next.
    window.reset();
    prompts.clear();
    handedOver.clear();
  }
}

TEST_F(FooterUpdateTest, HandOverThatFailsIsShownAndTheWindowStays) {
  startUpdate = nullptr;  // the service's own hand-over: it refuses a plain-http download
  const ScopedEnv noWebsite("KESTROVA_WEBSITE", std::nullopt);
  Reply(R"({"code":1,"data":{"version":"1.0.4","url":"http://downloads.example/k"}})");
  answerYes = true;
  StartWindow();
  CheckNow();
  // The first box is the question answered yes. The failure comes from the hand-over after the
  // check, so the link can be idle again before the second box appears.
  ASSERT_TRUE(WaitFor([&] { return prompts.size() == 2U; }));
  EXPECT_EQ(prompts[1].icon, QMessageBox::Critical);
  EXPECT_EQ(prompts[1].text, QStringLiteral("更新失败，请手动下载更新。"));
  EXPECT_TRUE(prompts[1].detail.contains(QStringLiteral("refused insecure address")))
      << prompts[1].detail.toStdString();
  EXPECT_EQ(ended->count(), 0);
  EXPECT_TRUE(Link(kCheckUpdate)->isEnabled());
}

TEST_F(FooterUpdateTest, RequestedCheckWithoutServerSaysSo) {
  // Replaces the address set in `SetUp` with none, before the window starts.
  serverEnv.emplace("KESTROVA_UPDATE_SERVER", std::nullopt);
  StartWindow();
  // `CheckNow` does not fit here: it waits for a request to reach the server, and without an
  // address none is sent.
  Activate(kCheckUpdate);
  ASSERT_TRUE(WaitFor([&] { return !prompts.empty() && Link(kCheckUpdate)->isEnabled(); }));
  EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
  EXPECT_EQ(prompts[0].text, QStringLiteral("未配置更新服务器，无法检查更新。"));
  EXPECT_EQ(prompts[0].detail, QStringLiteral("no update server configured"));
  EXPECT_EQ(Link(kCheckUpdate)->text(), Markup(QStringLiteral("check-update"), kCheckUpdate));
}

TEST_F(FooterUpdateTest, StartupCheckMarksAnOptionalUpdateWithoutAsking) {
  Reply(Offer("1.0.4"));
  checkForUpdatesAtStart = true;
  StartWindow();
  QLabel* link = Link(kCheckUpdate);
  const QString marked =
      Markup(QStringLiteral("check-update"), kCheckUpdate + QStringLiteral(" ↑"));
  // The arrow is the one sign of the finished startup check, so the test waits for it before
  // checking that no box came up.
  ASSERT_TRUE(WaitFor([&] { return link->text() == marked; }));
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(link->isEnabled());

  // The same offer does ask once the person requests the check. `answerYes` is still false, so
  // nothing is handed over.
  CheckNow();
  ASSERT_EQ(prompts.size(), 1U);
  EXPECT_EQ(prompts[0].text, QStringLiteral("发现新的版本 v1.0.4，是否更新？"));
  EXPECT_TRUE(handedOver.empty());
}

TEST_F(FooterUpdateTest, StartupCheckInstallsForcedAndAutomaticUpdates) {
  struct Case {
    const char* name;
    std::string flags;
    std::vector<QString> prompts;
    QString userLog;
  };
  // An automatic update installs at startup without a box. With both flags set the forced one
  // wins: its notice is shown and its line is written to the log.
  const Case cases[] = {
      {"automatic", R"(,"auto":1)", {}, QStringLiteral("检测到新版本 v1.0.5，正在自动更新")},
      {"forced", R"(,"must":1,"auto":1)",
       {QStringLiteral("检测到重要新版本 v1.0.5，必须立即更新，点击确定后将自动更新。")},
       QStringLiteral("检测到强制更新，正在立即更新到 v1.0.5")},
  };
  checkForUpdatesAtStart = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(Offer("1.0.5", c.flags));
    StartWindow();
    ASSERT_TRUE(WaitFor([&] { return ended->count() == 1; }));
    std::vector<QString> shown;
    for (const gui::Prompt& prompt : prompts) shown.push_back(prompt.text);
    EXPECT_EQ(shown, c.prompts);
    ASSERT_EQ(handedOver.size(), 1U);
    EXPECT_EQ(handedOver[0].Version, "1.0.5");
    EXPECT_TRUE(UserPane().contains(c.userLog));
    window.reset();
    prompts.clear();
    handedOver.clear();
  }
}

// A check nobody asked for must not disturb: its failure opens no box and leaves the window
// running.
TEST_F(FooterUpdateTest, StartupCheckFailureOnlyWritesTheBackendLog) {
  const struct {
    const char* name;
    std::optional<std::string> server;
    // The start of the log line. For the unreachable server the reason after the colon is left
    // open, as it comes from the network layer.
    QString line;
  } cases[] = {
      {"no server configured", std::nullopt,
       QStringLiteral("启动检查更新失败：no update server configured")},
      {"server unreachable", "http://127.0.0.1:1", QStringLiteral("启动检查更新失败：")},
  };
  checkForUpdatesAtStart = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serverEnv.emplace("KESTROVA_UPDATE_SERVER", c.server);
    StartWindow();
    EXPECT_TRUE(WaitFor([&] { return BackendPane().contains(c.line); }));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(ended->count(), 0);
    window.reset();
  }
}

TEST_F(FooterUpdateTest, RequestedCheckDuringTheStartupCheckIsDropped) {
  // Announces 100 bytes and then stalls, so the startup check stays under way while the link is
  // activated.
  server->SetReply("/api", {.announcedLength = 100, .stall = true});
  checkForUpdatesAtStart = true;
  StartWindow();
  // Without this wait the click could come before the startup check and be the one that is carried
  // out.
  ASSERT_TRUE(WaitFor([&] { return server->Requests().size() == 1; }));
  Activate(kCheckUpdate);
  QTest::qWait(200);  // gives a wrongly started second check time to reach the server
  QLabel* link = Link(kCheckUpdate);
  EXPECT_TRUE(link->isEnabled());
  EXPECT_EQ(link->text(), Markup(QStringLiteral("check-update"), kCheckUpdate));
  EXPECT_EQ(server->Requests().size(), 1U);
  EXPECT_TRUE(prompts.empty());
  server.reset();  // the stalled check fails now instead of at its time limit
  EXPECT_TRUE(WaitFor([&] { return BackendPane().contains(QStringLiteral("启动检查更新失败：")); }));
}

TEST_F(FooterUpdateTest, AboutDialogOpensOnceAndLinksTheWebSite) {
  const ScopedEnv website("KESTROVA_WEBSITE", "https://kestrova.example");
  StartWindow();
  QList<gui::AboutDialog*> dialogs;
  QStringList texts;
  QString title;
  QSize minimumSize;
  bool hasIcon = false;
  // Both timers are set before the dialog opens, because `Activate` at the end does not return
  // until the dialog has closed.
  bool closed = false;
  // The dialog is modal: it is inspected and closed from inside its own loop.
  QTimer::singleShot(100, window.get(), [&] {
    Activate(kAbout);  // a second click while it is open
    // The second delay gives another dialog time to appear, so that a count of one means the
    // repeated click was ignored.
    QTimer::singleShot(100, window.get(), [&] {
      dialogs = window->findChildren<gui::AboutDialog*>();
      if (dialogs.size() != 1) return;
      gui::AboutDialog* dialog = dialogs[0];
      title = dialog->windowTitle();
      minimumSize = dialog->minimumSize();
      hasIcon = !dialog->windowIcon().isNull();
      // Texts are copied while the dialog is open. After it closes, `dialogs` is good for its
      // count alone, as the dialog itself is destroyed.
      for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("官方网站："))) {
          emit label->linkActivated(QStringLiteral("https://kestrova.example"));
        }
      }
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("关闭")) QTest::mouseClick(button, Qt::LeftButton);
      }
      closed = true;
    });
  });
  Activate(kAbout);
  ASSERT_TRUE(WaitFor([&] { return closed; }));
  ASSERT_EQ(dialogs.size(), 1);
  // The closed dialog also has to leave the window's children and not merely be hidden.
  EXPECT_TRUE(WaitFor([&] { return window->findChildren<gui::AboutDialog*>().isEmpty(); }));
  EXPECT_EQ(title, QStringLiteral("关于软件"));
  EXPECT_EQ(minimumSize, QSize(520, 280));
  EXPECT_TRUE(hasIcon);
  EXPECT_EQ(texts.value(0), QStringLiteral("Zerrin自动备份工具"));
  EXPECT_EQ(texts.size(), 6);
  EXPECT_TRUE(texts.value(1).startsWith(QStringLiteral("Zerrin自动备份工具用于自动监控项目目录")));
  EXPECT_TRUE(texts.value(4).startsWith(QStringLiteral("性能原理：")));
  EXPECT_EQ(texts.value(5), QStringLiteral("官方网站：") +
                                Markup(QStringLiteral("https://kestrova.example"),
                                       QStringLiteral("https://kestrova.example")));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://kestrova.example")});
}

}  // namespace
}  // namespace kestrova::testing
