/*
 * Follows an update check from the reply's text to what the program does about it.
 * parseUpdateReply turns the JSON into an offer or into none, and decideUpdate weighs that against
 * the running version; both are tested on plain values. The fixture then runs the whole path
 * against a local server, which an environment variable puts in place of the built-in address. The
 * last tests cover the HTTP layer below: which addresses it accepts, and the limits on size,
 * silence, rate and total time that end a transfer.
 */
#include "service/update_check.h"

#include <gtest/gtest.h>

#include "platform/http_client.h"
#include "service/product.h"
#include "service/service.h"
#include "service/update_addresses.h"
#include "support/http_test_server.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using testing::HttpTestServer;
using testing::ScopedEnv;

// The digest in small letters; the reply below sends the same one in capitals, so the parser has
// to bring it to this form.
constexpr std::string_view kDigest =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(ParseUpdateReply, ReadsTheOfferAndIgnoresWhatItDoesNotKnow) {
  // An empty want means a well-formed reply that offers nothing, which is a success. A reply that
  // cannot be read is an error and has its own test.
  struct Case {
    std::string_view name;
    std::string reply;
    std::optional<UpdateCheckInfo> want;
  };
  // Keys match in any case ("Code", "DATA"), and unknown ones such as size are passed over. A flag
  // is set by the number 1: auto 2 in the first case leaves AutoUpdate false. A url of blanks
  // counts as missing, so downurl takes its place.
  const Case cases[] = {
      {"trimmed version, blank url falls back to downurl",
       R"({"code":1,"msg":"ok","data":{"version":" 1.0.4 ","url":"  ","downurl":" https://d.example/k ","auto":2,"must":0,"size":9}})",
       UpdateCheckInfo{.Version = "1.0.4", .URL = "https://d.example/k"}},
      {"url wins over downurl; flags; digest in capitals",
       R"({"Code":1,"DATA":{"Version":"2.0","URL":"https://a.example/x","downurl":"https://b.example/y","auto":1,"must":1,"sha256":"9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"}})",
       UpdateCheckInfo{.Version = "2.0",
                       .URL = "https://a.example/x",
                       .AutoUpdate = true,
                       .ForceUpdate = true,
                       .SHA256 = std::string(kDigest)}},
      {"code other than 1", R"({"code":0,"data":{"version":"1.0.4","url":"https://a.example/x"}})",
       std::nullopt},
      {"blank version", R"({"code":1,"data":{"version":" ","url":"https://a.example/x"}})",
       std::nullopt},
      {"no address", R"({"code":1,"data":{"version":"1.0.4"}})", std::nullopt},
      {"no data", R"({"code":1})", std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = parseUpdateReply(c.reply);
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().Message();
    EXPECT_EQ(*parsed, c.want) << c.name;
  }
}

// A single bad field spoils the whole reply: auto as a string instead of a number, or a digest
// that is too short, is refused rather than dropped while the rest is kept.
TEST(ParseUpdateReply, ABodyThatIsNotTheReplyIsAnError) {
  for (const std::string_view reply :
       {R"(<html>busy</html>)", R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/x","auto":"1"}})",
        R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/x","sha256":"abc"}})"}) {
    EXPECT_FALSE(parseUpdateReply(reply).has_value()) << reply;
  }
}

// Each offer is built on an earlier one, so same still carries the automatic and forced flags. It
// must come out as up to date, which shows that the version is compared before the flags are
// looked at.
TEST(DecideUpdate, FollowsTheFirstMatchingRule) {
  const UpdateCheckInfo optional{.Version = "1.0.4", .URL = "https://a.example/x"};
  UpdateCheckInfo automatic = optional;
  automatic.AutoUpdate = true;
  UpdateCheckInfo forced = automatic;
  forced.ForceUpdate = true;
  UpdateCheckInfo same = forced;
  // Has to equal kAppVersion apart from the blanks, so this text and the "same version" reply
  // further down must change together with that constant.
  same.Version = " 1.0.3 ";
  UpdateCheckInfo older = optional;
  // A lower version is offered as well: the rule asks whether the versions differ, not which is
  // newer.
  older.Version = "1.0.2";
  struct Case {
    std::optional<UpdateCheckInfo> info;
    bool requested;
    UpdateAction want;
  };
  // The second value says whether the user asked for the check. It turns an automatic update into
  // an offer, but does not soften a forced one.
  const Case cases[] = {
      {std::nullopt, true, UpdateAction::kNothing},
      {same, false, UpdateAction::kUpToDate},
      {forced, true, UpdateAction::kForced},
      {optional, false, UpdateAction::kOffer},
      {automatic, true, UpdateAction::kOffer},
      {automatic, false, UpdateAction::kAutomatic},
      {older, true, UpdateAction::kOffer},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideUpdate(c.info, c.requested, kAppVersion), c.want)
        << (c.info ? c.info->Version : "none") << " requested=" << c.requested;
  }
}

class UpdateCheckTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    // The slash at the end is there on purpose: addresses are joined with "/api", and the server
    // must still see a single slash.
    serverEnv_.emplace("KESTROVA_UPDATE_SERVER", server_.BaseURL() + "/");
  }
  // Undone in the reverse order of SetUp, so the variable is restored before the isolated home
  // goes away. Holding it in an optional makes that possible ahead of the member's own
  // destruction.
  void TearDown() override {
    serverEnv_.reset();
    IsolatedHomeTest::TearDown();
  }
  // Sets the answer for the update path and replaces the one before. The extra argument is for the
  // remaining fields, such as headers; its status and body are overwritten.
  void Reply(std::string status, std::string body, HttpTestServer::Reply extra = {}) {
    extra.status = std::move(status);
    extra.body = std::move(body);
    server_.SetReply("/api", std::move(extra));
  }

  HttpTestServer server_;
  Service service_;  // no log files

 private:
  std::optional<ScopedEnv> serverEnv_;
};

TEST_F(UpdateCheckTest, PostsTheFormAndTurnsTheReplyIntoWhatTheProgramDoes) {
  struct Case {
    std::string_view name;
    std::string reply;
    UpdateAction want;
  };
  const Case cases[] = {
      {"no update", R"({"code":0,"msg":"none"})", UpdateAction::kNothing},
      {"same version", R"({"code":1,"data":{"version":"1.0.3 ","url":"https://a.example/k"}})",
       UpdateAction::kUpToDate},
      {"optional", R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/k"}})",
       UpdateAction::kOffer},
      {"automatic",
       R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/k","auto":1}})",
       UpdateAction::kAutomatic},
      {"forced", R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/k","must":1}})",
       UpdateAction::kForced},
  };
  for (const Case& c : cases) {
    Reply("200 OK", c.reply);
    auto checked = service_.CheckUpdate();
    ASSERT_TRUE(checked.has_value()) << c.name << ": " << checked.error().Message();
    EXPECT_EQ(decideUpdate(*checked, false, kAppVersion), c.want) << c.name;
  }
  const auto requests = server_.Requests();
  // One request for each case: a check neither repeats itself nor skips the server because of an
  // earlier answer.
  ASSERT_EQ(requests.size(), std::size(cases));
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api");
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  // The body is compared as a whole, so the order of the fields counts as well.
  EXPECT_EQ(requests[0].body, "h=update&l=no&origin=zr-soft&soft=21&w=app");
}

TEST_F(UpdateCheckTest, AStatusOtherThan200IsAnErrorWithTheStatusText) {
  // The body is a complete offer, so the error can come only from the status.
  Reply("500 Internal Server Error", R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/k"}})");
  auto checked = service_.CheckUpdate();
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().Message(), "update request failed: 500 Internal Server Error");
}

TEST_F(UpdateCheckTest, ARedirectMustLeadToHttps) {
  // The target is plain http on this computer, which is accepted as a direct address but not as
  // the goal of a redirect. The count of one request shows that /elsewhere was never fetched.
  Reply("302 Found", "", {.headers = {{"Location", server_.BaseURL() + "/elsewhere"}}});
  server_.SetReply("/elsewhere", {.body = R"({"code":0})"});
  auto checked = service_.CheckUpdate();
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().Message(), "refused redirect to an address that is not https");
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(UpdateCheckTest, NoServerAddressMeansNoCheck) {
  // Hides the fixture's variable until the end of the test. Without that the blank address would
  // not be tested alone.
  const ScopedEnv none("KESTROVA_UPDATE_SERVER", std::nullopt);
  auto checked = checkUpdate(" ");
  ASSERT_FALSE(checked.has_value());
  EXPECT_TRUE(checked.error().Is(ErrNoUpdateServer));
  EXPECT_EQ(checked.error().Message(), "no update server configured");
}

TEST_F(UpdateCheckTest, TheEnvironmentOverridesTheBuiltInAddresses) {
  EXPECT_EQ(UpdateServerAddress(), server_.BaseURL());
  // The blanks and the final slash are removed, and the download page is derived from the cleaned
  // address.
  const ScopedEnv site("KESTROVA_WEBSITE", " https://maker.example/ ");
  EXPECT_EQ(WebsiteAddress(), "https://maker.example");
  EXPECT_EQ(DownloadPageAddress(), "https://maker.example/download");
}

TEST(HttpAddress, PlainHttpOnlyToThisComputer) {
  // The scheme and the host match in any case, and the whole 127.x.x.x range counts as this
  // computer.
  for (const std::string_view allowed :
       {"https://updates.example/api", "HTTPS://updates.example", "http://127.0.0.1:8080/api",
        "http://127.45.0.9/x", "http://localhost:1/", "http://LOCALHOST/", "http://[::1]:9/api"}) {
    EXPECT_TRUE(http::CheckAddress(allowed).has_value()) << allowed;
  }
  // 127.0.0.1.example only begins like a local address and is really a host name, so comparing the
  // start of the text would not be enough.
  for (const std::string_view refused :
       {"http://updates.example/api", "http://127.0.0.1.example/x", "http://10.0.0.1/",
        "http://128.0.0.1/", "http://[::2]/", "ftp://127.0.0.1/x", "file:///etc/passwd",
        "no address", ""}) {
    EXPECT_FALSE(http::CheckAddress(refused).has_value()) << refused;
  }
}

TEST(HttpAddress, APlainHttpCheckOfAnotherHostIsRefusedBeforeConnecting) {
  // A name that cannot resolve: any attempt to connect would fail with another message.
  auto checked = checkUpdate("http://updates.invalid");
  ASSERT_FALSE(checked.has_value());
  // The message has the path already added, so the check applies to the final address.
  EXPECT_EQ(checked.error().Message(),
            "refused insecure address http://updates.invalid/api: only https is allowed");
}

TEST(HttpLimits, ATooLargeOrStalledReplyEndsTheTransfer) {
  HttpTestServer server;
  // Two ways to be too large for the limit of 10: /big really has 100 bytes, while /announced has
  // a body of one byte and is refused for the length it declares. /stall promises 5 bytes and
  // sends none.
  server.SetReply("/big", {.body = std::string(100, 'x')});
  server.SetReply("/announced", {.body = "x", .announcedLength = 1 << 20});
  server.SetReply("/stall", {.announcedLength = 5, .stall = true});
  const http::Limits limits{.maxBodyBytes = 10, .stallTime = std::chrono::seconds(1)};
  // Accepts every piece it is given, so an error can come only from the limits.
  const auto ignore = [](std::string_view) -> Status { return Ok(); };
  for (const std::string path : {"/big", "/announced"}) {
    auto got = http::Get(server.BaseURL() + path, ignore, limits);
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_EQ(got.error().Message(), "reply larger than 10 bytes refused") << path;
  }
  auto stalled = http::Get(server.BaseURL() + "/stall", ignore, limits);
  ASSERT_FALSE(stalled.has_value());
  EXPECT_EQ(stalled.error().Message(), "transfer stalled: nothing received for 1 seconds");
}

// A server that sends a little now and then (20 bytes a second here, ten seconds for the
// whole reply) is given up at the minimum rate or at the deadline, whichever comes first.
TEST(HttpLimits, ADrippingReplyEndsAtTheMinimumRateOrTheDeadline) {
  HttpTestServer server;
  // The blanks, which JSON allows after the value, stretch the reply to about 200 bytes so that it
  // lasts long enough for either limit to strike.
  const std::string reply = R"({"code":1,"data":{"version":"1.0.4","url":"https://a.example/x"}})" +
                            std::string(134, ' ');
  server.SetReply("/api", {.body = reply, .dripPause = std::chrono::milliseconds(100)});
  // 20 bytes a second is below the required 100, while the deadline of 30 seconds lies beyond the
  // ten the reply takes, so the rate has to end it.
  const http::Limits tooSlow{.maxBodyBytes = 1 << 20,
                             .minBytesPerSecond = 100,
                             .stallTime = std::chrono::seconds(1),
                             .deadline = std::chrono::seconds(30)};
  // The other way round: 20 bytes a second is well above 1 and no pause comes near 30 seconds,
  // which leaves the deadline of one second.
  const http::Limits tooLong{.maxBodyBytes = 1 << 20,
                             .minBytesPerSecond = 1,
                             .stallTime = std::chrono::seconds(30),
                             .deadline = std::chrono::seconds(1)};
  const auto ignore = [](std::string_view) -> Status { return Ok(); };
  auto slow = http::Get(server.BaseURL() + "/api", ignore, tooSlow);
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().Message(),
            "transfer too slow: less than 100 bytes a second for 1 seconds");
  // Goes through checkUpdate instead of http::Get, which also shows that it hands its limits on to
  // the transfer.
  auto checked = checkUpdate(server.BaseURL(), tooLong);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().Message(), "transfer not done within 1 seconds");
}

}  // namespace
}  // namespace kestrova
