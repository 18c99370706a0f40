#include "Lib/Common/Common.Net.WinInet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Lib/Common/Common.ExceptionEx.h"
#include "Lib/Common/Common.Net.h"
#include "Lib/Common/Common.SysUtils.h"
#include "Lib/Common/Common.Net.WebDAV.h"
#include "Lib/Common/DavServer.h"
#include "Support/ScopedEnvironment.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedHttpServer.h"

namespace Quellit {
namespace {

using Testing::TDavTest;
using Testing::TScratchFolder;

// The backend's codes for what the tests provoke: WinInet's on Windows, libcurl's elsewhere.
#if defined(_WIN32)
constexpr int kUrlMalformed = 12005;    // ERROR_INTERNET_INVALID_URL
constexpr int kCannotConnect = 12029;   // ERROR_INTERNET_CANNOT_CONNECT
constexpr int kTimedOut = 12002;        // ERROR_INTERNET_TIMEOUT
constexpr int kPartialBody = 12030;     // ERROR_INTERNET_CONNECTION_ABORTED
constexpr int kUntrustedServer = 12045; // ERROR_INTERNET_INVALID_CA
#else
constexpr int kUrlMalformed = 3;
constexpr int kCannotConnect = 7;
constexpr int kTimedOut = 28;
constexpr int kPartialBody = 18;
constexpr int kUntrustedServer = 60;
#endif

std::string Text(TBytesStream& AStream) {
  return std::string(AStream.Bytes().begin(), AStream.Bytes().begin() + AStream.Size());
}

// A memory stream that remembers the size of every write, to see how a copy was chunked.
class TWriteRecorder : public TMemoryStream {
 public:
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override {
    Writes.push_back(ACount);
    return TMemoryStream::Write(ABuffer, ACount);
  }
  std::vector<std::int64_t> Writes;
};

// Installs a login hook for one test: answers in turn, the last one repeated; records the prompts.
class TLoginHookScope {
 public:
  struct TAnswer {
    TWinInetDialogResult Result;
    std::string Login;
    std::string Password;
  };
  explicit TLoginHookScope(std::vector<TAnswer> AAnswers) : FAnswers(std::move(AAnswers)) {
    FPrevious = SetWinInetLoginHook([this](TWinInetLoginPrompt& APrompt) {
      Prompts.push_back(APrompt);
      const TAnswer& Answer = FAnswers[std::min(Prompts.size(), FAnswers.size()) - 1];
      APrompt.Login = Answer.Login;
      APrompt.Password = Answer.Password;
      return Answer.Result;
    });
  }
  ~TLoginHookScope() { SetWinInetLoginHook(FPrevious); }
  std::vector<TWinInetLoginPrompt> Prompts;

 private:
  std::vector<TAnswer> FAnswers;
  TWinInetLoginHook FPrevious;
};

// ---- without a server ----------------------------------------------------------------------------

TEST(ContentDispositionFilename, ReadsTheNameAsThePlatformDoes) {
  struct TCase {
    const char* Headers;
    const char* Expected;
  } Cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"a b.txt\"\r\n", "a b.txt"},
      // An unquoted name runs to the next space, so the semicolon stays.
      {"Content-Disposition: attachment; filename=report.pdf; size=10\r\n", "report.pdf;"},
      {"content-disposition: inline; filename=x.bin\r\n", "x.bin"},
      {"Content-Disposition: attachment; FileName=x.bin\r\n", ""},
      {"Content-Disposition: attachment; filename=\"open.txt\r\n", ""},
      {"Content-Type: text/plain\r\nContent-Disposition: attachment\r\nContent-Disposition: a; filename=second\r\n",
       "second"},
      {"Content-Type: text/plain\r\n", ""},
      {"", ""},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ContentDispositionFilename(Case.Headers), Case.Expected) << Case.Headers;
}

TEST(TWinInetProxySettings, AssignCopiesAndNullRestoresTheDefaults) {
  TWinInetProxySettings Source;
  Source.Kind = pkUserSettingsWithAuthority;
  Source.Host = "proxy";
  Source.Port = 3128;
  Source.Login = "u";
  Source.Password = "p";
  TWinInetProxySettings Target;
  Target.Assign(&Source);
  EXPECT_EQ(Target.Kind, pkUserSettingsWithAuthority);
  EXPECT_EQ(Target.Host + ":" + std::to_string(Target.Port) + " " + Target.Login + "/" + Target.Password,
            "proxy:3128 u/p");
  Target.Assign(nullptr);
  EXPECT_EQ(Target.Kind, pkDefault);
  EXPECT_EQ(Target.Host + Target.Login + Target.Password, "");
  EXPECT_EQ(Target.Port, 0);
}

TEST(TWinInetHTTP, OpenStreamAcceptsOnlyHttp) {
  TWinInetHTTP HTTP;
  try {
    HTTP.OpenStream(TUri("https://srv/x"));
    FAIL() << "https must be refused";
  } catch (const EInvalidUriException& E) {
    EXPECT_EQ(E.Message(), "Допустим только http-протокол.\r\nhttps://srv/x");
  }
  EXPECT_FALSE(HTTP.Connected());
}

TEST(TWinInetConnection, AServerNameThatWouldRedirectTheRequestFailsTheConnect) {
  for (const char* Host : {"", "evil.example/path", "a b", "x@y", "http://h/x"}) {
    TWinInetHTTP HTTP;
    HTTP.SetHost(Host);
    try {
      HTTP.Connect();
      FAIL() << Host;
    } catch (const ExceptionEx& E) {
      EXPECT_TRUE(E.Message().starts_with("Ошибка при подключении к серверу\r\nEWinInetException: WinInet error (" +
                                          std::to_string(kUrlMalformed) + ")"))
          << E.Message();
      EXPECT_NE(dynamic_cast<const EWinInetException*>(E.InnerException()), nullptr);
    }
    EXPECT_FALSE(HTTP.Connected()) << Host;
  }
}

TEST(TWinInetConnection, ConnectTakesTheHostAfterAScheme) {
  TWinInetHTTP HTTP;
  HTTP.SetHost("http://srv");
  HTTP.Connect();
  EXPECT_TRUE(HTTP.Connected());
  HTTP.Disconnect();
  EXPECT_FALSE(HTTP.Connected());
}

TEST(TWinInetHTTPRequest, RefusesMalformedVerbsAndHeaders) {
  TWinInetHTTP HTTP;
  HTTP.SetHost("srv");
  HTTP.Connect();
  EXPECT_THROW(TWinInetHTTPRequest(HTTP, "x", "GET /y HTTP/1.1\r\nX:", 0u), EWinInetException);
  EXPECT_THROW(TWinInetHTTPRequest(HTTP, "x", "", 0u), EWinInetException);
  TWinInetHTTPRequest Request(HTTP, "x", "GET", 0u);
  EXPECT_THROW(Request.AddHeader("no colon here"), EWinInetException);
  EXPECT_THROW(Request.AddHeader("Bad Name: v"), EWinInetException);
  EXPECT_NO_THROW(Request.AddHeader("X-One: 1\r\nX-Two: 2"));
}

TEST(TWinInetHTTPRequest, NeedsAConnectedConnection) {
  TWinInetHTTP HTTP;
  EXPECT_THROW(TWinInetHTTPRequest(HTTP, "x", "GET", 0u), EAssertionFailed);
}

TEST(TWinInetWebClient, ARefusedConnectionNamesTheHost) {
  TWinInetWebClient Client;
  Client.ProxySettings().Kind = pkNone;
  try {
    Client.DownloadString("http://127.0.0.1:1/x");
    FAIL() << "nothing listens on port 1";
  } catch (const EWinInetException& E) {
    EXPECT_EQ(E.ErrorCode, kCannotConnect);
    EXPECT_TRUE(E.Message().starts_with("WinInet error (" + std::to_string(kCannotConnect) + "): ")) << E.Message();
    EXPECT_NE(E.Message().find("127.0.0.1"), std::string::npos) << E.Message();
  }
}

// ---- against the real server ---------------------------------------------------------------------

class TWinInetServerTest : public TDavTest {};

TEST_F(TWinInetServerTest, DownloadsReachStreamsFilesBytesAndStrings) {
  TScratchFolder Folder;
  const std::string Big = Testing::TDavServer::BigContent();
  TWinInetWebClient Client;
  TBytesStream Stream;
  Client.DownloadData(Server().Url("big.bin"), Stream);
  EXPECT_TRUE(Text(Stream) == Big);
  EXPECT_EQ(Client.ResponseStatusCode(), 200);
  EXPECT_EQ(Client.ResponseStatusText(), "OK");

  Client.DownloadData(Server().Url("big.bin"), Folder / "big.bin");
  EXPECT_TRUE(TScratchFolder::Read(Folder / "big.bin") == Big);
  TBytes Bytes = Client.DownloadData(Server().Url("a.txt"));
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "hello, world\n");
  EXPECT_EQ(Client.DownloadString(Server().Url("%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82%D1%8B/"
                                               "%D0%9E%D1%82%D1%87%D1%91%D1%82%20%D0%B7%D0%B0%20%D0%B3%D0%BE%D0%B4.txt")),
            "отчёт\n");

  TBytesStream ViaHTTP;
  TWinInetHTTP::Download(Server().Url("big.bin"), ViaHTTP);
  EXPECT_TRUE(Text(ViaHTTP) == Big);
  TWinInetHTTP::Download(Server().Url("a.txt"), Folder / "a.txt");
  EXPECT_EQ(TScratchFolder::Read(Folder / "a.txt"), "hello, world\n");
}

TEST_F(TWinInetServerTest, PathsWithBlanksAndCyrillicLettersAreEscapedOnTheWire) {
  TWinInetHTTP HTTP;
  HTTP.SetHost("127.0.0.1");
  HTTP.SetPort(Server().Port());
  HTTP.Connect();
  TBytesStream Stream;
  HTTP.DownloadFile("dav/Документы/Отчёт за год.txt", Stream);
  EXPECT_EQ(Text(Stream), "отчёт\n");
}

TEST_F(TWinInetServerTest, TheResponseLandsFromTheStreamsPositionWhichIsKept) {
  TBytesStream Response;
  Response.WriteBuffer("0123456789ABCDEF", 16);
  Response.SetPosition(10);
  TWinInetWebClient Client;
  Client.SendRequest(Server().Url("a.txt"), "GET", nullptr, &Response);
  EXPECT_EQ(Response.Position(), 10);
  EXPECT_EQ(Text(Response), "0123456789hello, world\n");
}

TEST_F(TWinInetServerTest, AResponseStreamReadsForwardOnly) {
  TWinInetHTTP HTTP;
  std::unique_ptr<TWinInetHTTPStream> Stream(HTTP.OpenStream(TUri(Server().Url("big.bin"))));
  const std::string Big = Testing::TDavServer::BigContent();
  EXPECT_EQ(Stream->Size(), static_cast<std::int64_t>(Big.size()));
  EXPECT_EQ(Stream->Seek(100000, soBeginning), 100000);
  char Buffer[5];
  Stream->ReadBuffer(Buffer, 5);
  EXPECT_EQ(std::string(Buffer, 5), Big.substr(100000, 5));
  EXPECT_EQ(Stream->Position(), 100005);
  EXPECT_THROW(Stream->Seek(0, soBeginning), EWinInetException);
  EXPECT_THROW(Stream->Write("x", 1), EWinInetException);
  TWriteRecorder Rest;
  EXPECT_EQ(Stream->CopyWhileReadableTo(Rest, 5000), 5000);
  EXPECT_EQ(Rest.Writes, (std::vector<std::int64_t>{4096, 904}));
  TBytes Tail = Stream->ToBytes();
  EXPECT_TRUE(std::string(Tail.begin(), Tail.end()) == Big.substr(105005));
}

TEST_F(TWinInetServerTest, NotFoundIsReportedAfterTheBodyWasCopied) {
  TWinInetWebClient Client;
  Client.ShouldCheckStatusCode = false;
  TBytesStream Body;
  Client.SendRequest(Server().Url("missing.txt"), "GET", nullptr, &Body);
  EXPECT_EQ(Client.ResponseStatusCode(), 404);
  EXPECT_NE(Text(Body).find("Not Found"), std::string::npos);

  Client.ShouldCheckStatusCode = true;
  TBytesStream Checked;
  try {
    Client.SendRequest(Server().Url("missing.txt"), "GET", nullptr, &Checked);
    FAIL() << "404 must raise with the check on";
  } catch (const EHttpStatusException& E) {
    EXPECT_EQ(E.StatusCode, 404);
    EXPECT_EQ(E.StatusMessage, "Not Found");
    EXPECT_EQ(E.Message(), "404: Not Found");
    EXPECT_TRUE(E.Request.starts_with("GET /dav/missing.txt HTTP/1.1\r\n")) << E.Request;
  }
  EXPECT_NE(Text(Checked).find("Not Found"), std::string::npos);
  TWinInetHTTP HTTP;
  HTTP.SetHost("127.0.0.1");
  HTTP.SetPort(Server().Port());
  HTTP.Connect();
  TBytesStream Ignored;
  EXPECT_THROW(HTTP.DownloadFile("dav/missing.txt", Ignored), EHttpStatusException);
}

struct TLoginCase {
  const char* Name;
  bool LoginPromt;
  std::vector<TLoginHookScope::TAnswer> Answers;  // empty: no hook installed
  int ExpectedCode;                               // 0: silent abort
  std::size_t ExpectedPrompts;
};

void ExpectLoginHookCases(const std::vector<TLoginCase>& ACases);

// WinInet keeps the credentials a server took for the rest of the process and sends them to that
// server again unasked: the cases that need a 401 come first, and only one login per test succeeds.
TEST_F(TWinInetServerTest, TheLoginHookDecidesWhetherA401IsAskedAgain) {
  ExpectLoginHookCases({
      {"prompt off", false, {{drRetry, "tester", "secret"}}, 401, 0},
      {"no hook", true, {}, 401, 0},
      {"stop", true, {{drStop, "", ""}}, 401, 1},
      {"cancel", true, {{drCancel, "", ""}}, 0, 1},
      {"retry", true, {{drRetry, "tester", "secret"}}, 200, 1},
  });
}

TEST_F(TWinInetServerTest, TheLoginHookIsAskedUntilTheServerTakesTheLogin) {
  ExpectLoginHookCases({{"retry twice", true, {{drRetry, "tester", "wrong"}, {drRetry, "tester", "secret"}}, 200, 2}});
}

void ExpectLoginHookCases(const std::vector<TLoginCase>& ACases) {
  const std::string Url = Testing::TDavServer::Instance().Url("private/s.txt");
  {
    TWinInetWebClient Probe;
    Probe.ShouldCheckStatusCode = false;
    Probe.SendRequest(Url, "GET", nullptr, nullptr);
    if (Probe.ResponseStatusCode() == 200)
      GTEST_SKIP() << "WinInet: this process logged in to the server before and sends that login again unasked";
  }
  for (const TLoginCase& Case : ACases) {
    std::unique_ptr<TLoginHookScope> Hook;
    if (!Case.Answers.empty()) Hook = std::make_unique<TLoginHookScope>(Case.Answers);
    TWinInetWebClient Client;
    Client.LoginPromt = Case.LoginPromt;
    Client.ShouldCheckStatusCode = false;
    TBytesStream Body;
    if (Case.ExpectedCode == 0) {
      EXPECT_THROW(Client.SendRequest(Url, "GET", nullptr, &Body), EAbort) << Case.Name;
    } else {
      Client.SendRequest(Url, "GET", nullptr, &Body);
      EXPECT_EQ(Client.ResponseStatusCode(), Case.ExpectedCode) << Case.Name;
    }
    if (Case.ExpectedCode == 200) {
      EXPECT_EQ(Text(Body), "secret content") << Case.Name;
    }
    EXPECT_EQ(Hook ? Hook->Prompts.size() : 0u, Case.ExpectedPrompts) << Case.Name;
    if (Hook && !Hook->Prompts.empty()) {
      EXPECT_EQ(Hook->Prompts[0].StatusCode, 401) << Case.Name;
    }
  }
}

TEST_F(TWinInetServerTest, CredentialsComeFromTheUrlOrTheClientAndAreNeverShown) {
  TWinInetWebClient Client;
  std::string WithUser = "http://tester:secret@127.0.0.1:" + std::to_string(Server().Port()) + "/dav/private/s.txt";
  EXPECT_EQ(Client.DownloadString(WithUser), "secret content");
  EXPECT_NE(Client.RequestHeaders().find("Authorization: ***"), std::string::npos) << Client.RequestHeaders();
  EXPECT_EQ(Client.RequestHeaders().find("dGVzdGVyOnNlY3JldA"), std::string::npos);

  Client.Login = "tester";
  Client.Password = "secret";
  EXPECT_EQ(Client.DownloadString(Server().Url("private/s.txt")), "secret content");
  Client.Password = "wrong";
  try {
    Client.DownloadString(Server().Url("private/s.txt"));
    FAIL() << "a wrong password must be refused";
  } catch (const EHttpStatusException& E) {
    EXPECT_EQ(E.StatusCode, 401);
  }
}

TEST_F(TWinInetServerTest, ARelativeUrlIsJoinedToTheBaseUrl) {
  struct TCase {
    std::string BaseUrl;
    std::string Url;
    int ExpectedCode;
  } Cases[] = {
      {Server().Url(), "/a.txt", 200},
      {Server().Url().substr(0, Server().Url().size() - 1), "a.txt", 200},
      // A scheme in any letter case makes the URL absolute: the base (nothing listens there) is not used.
      {"http://127.0.0.1:1/dav/", "HTTP://127.0.0.1:" + std::to_string(Server().Port()) + "/dav/a.txt", 200},
      {"http://127.0.0.1:1/dav/", "Http://127.0.0.1:" + std::to_string(Server().Port()) + "/dav/a.txt", 200},
  };
  for (const TCase& Case : Cases) {
    TWinInetWebClient Client;
    Client.BaseUrl = Case.BaseUrl;
    Client.ShouldCheckStatusCode = false;
    TBytesStream Body;
    Client.SendRequest(Case.Url, "GET", nullptr, &Body);
    EXPECT_EQ(Client.ResponseStatusCode(), Case.ExpectedCode) << Case.BaseUrl << " + " << Case.Url;
  }
}

TEST_F(TWinInetServerTest, ACollectionWithoutItsSlashIsFollowedWithTheSameVerb) {
  TWinInetWebClient Client;
  Client.Headers()["Depth"] = "1";
  TBytesStream Body;
  Client.SendRequest(Server().Url("%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82%D1%8B"), "PROPFIND", nullptr, &Body);
  EXPECT_EQ(Client.ResponseStatusCode(), 207);
  EXPECT_NE(Text(Body).find("multistatus"), std::string::npos);
  // The headers of the request after the redirect, to the location the server named.
  EXPECT_EQ(LowerCase(Client.RequestHeaders().substr(0, 78)),
            "propfind /dav/%d0%94%d0%be%d0%ba%d1%83%d0%bc%d0%b5%d0%bd%d1%82%d1%8b/ http/1.1")
      << Client.RequestHeaders();
}

TEST_F(TWinInetServerTest, BodiesGoUpWithCustomVerbs) {
  const std::string Url = Server().Url("upload/put.txt");
  TBytes Reply = TWinInetHTTP::SendData(Url, "PUT", TBytes{'a', 'b', 'c'}, "", "");
  EXPECT_FALSE(Reply.empty());
  EXPECT_EQ(TScratchFolder::Read(Server().Local("upload/put.txt")), "abc");

  TWinInetWebClient Client;
  TStringStream Request("переписано");
  Request.SetPosition(4);  // the whole content goes, wherever the stream stands
  Client.SendRequest(Url, "PUT", &Request, nullptr);
  EXPECT_EQ(Client.ResponseStatusCode(), 204);
  EXPECT_EQ(Client.DownloadString(Url), "переписано");
  EXPECT_NE(Client.RequestHeaders().find("GET /dav/upload/put.txt"), std::string::npos);
}

TEST_F(TWinInetServerTest, RequestAndResponseShareTheirHandleWhicheverGoesFirst) {
  TWinInetHTTP HTTP;
  HTTP.SetHost("127.0.0.1");
  HTTP.SetPort(Server().Port());
  HTTP.Connect();
  TSharedPtr<TWinInetHTTPResponse> Outliving;
  {
    TWinInetHTTPRequest Request(HTTP, "dav/a.txt", "GET", TWinInetHTTPRequestFlags{rfInternetFlagReload});
    Outliving = Request.GetResponse(true);
    try {
      Request.RequestStream();
      FAIL() << "the body cannot be written after sending";
    } catch (const EInvalidOpException& E) {
      EXPECT_EQ(E.Message(), "Нельзя писать в RequestStream после вызова GetResponse");
    }
    EXPECT_THROW(Request.GetResponse(false), EAssertionFailed);
  }
  EXPECT_EQ(Outliving->StatusCode(), 200);
  TBytes Body = Outliving->ResponseStream().ToBytes();
  EXPECT_EQ(std::string(Body.begin(), Body.end()), "hello, world\n");

  auto Request = std::make_unique<TWinInetHTTPRequest>(HTTP, "dav/a.txt", "GET", 0u);
  TSharedPtr<TWinInetHTTPResponse> Response = Request->GetResponse(false);
  Response = nullptr;
  Request.reset();
}

TEST_F(TWinInetServerTest, TheServersFileNameCannotLeaveTheDestinationFolder) {
  TScratchFolder Folder;
  std::filesystem::create_directories(Folder / "in");
  TWinInetHTTP HTTP;
  HTTP.SetHost("127.0.0.1");
  HTTP.SetPort(Server().Port());
  HTTP.Connect();
  // The server offers "../escape.txt".
  HTTP.DownloadWithPreferableFilename("dav/offered/report.bin", Folder / "in", "default.bin");
  EXPECT_EQ(TScratchFolder::Read(Folder / "in/escape.txt"), "offered");
  EXPECT_FALSE(std::filesystem::exists(Folder / "escape.txt"));
  HTTP.DownloadWithPreferableFilename("dav/a.txt", Folder / "in", "");
  EXPECT_EQ(TScratchFolder::Read(Folder / "in/a.txt"), "hello, world\n");
  HTTP.DownloadWithPreferableFilename("dav/a.txt", Folder / "in", "named.txt");
  EXPECT_EQ(TScratchFolder::Read(Folder / "in/named.txt"), "hello, world\n");
}

TEST_F(TWinInetServerTest, SaveToFileKeepsAnExistingFileUnlessAllowed) {
  TScratchFolder Folder;
  std::string Target = Folder.Write("kept.txt", "mine");
  TWinInetHTTP HTTP;
  std::unique_ptr<TWinInetHTTPStream> Stream(HTTP.OpenStream(TUri(Server().Url("a.txt"))));
  try {
    Stream->SaveToFile(Target, false);
    FAIL() << "an existing file must be kept";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Файл \"" + Target + "\" уже существует");
  }
  EXPECT_EQ(TScratchFolder::Read(Target), "mine");
  Stream->SaveToFile(Target, true);
  EXPECT_EQ(TScratchFolder::Read(Target), "hello, world\n");
}

TEST_F(TWinInetServerTest, AServerThatDoesNotAnswerTimesOut) {
  TWinInetWebClient Client;
  Client.ReceiveTimeout = 1000;
  try {
    Client.DownloadString(Server().Base() + "/slow");
    FAIL() << "the answer comes after 3 s";
  } catch (const EWinInetException& E) {
    EXPECT_EQ(E.ErrorCode, kTimedOut) << E.Message();
    EXPECT_NE(E.Message().find("127.0.0.1:" + std::to_string(Server().Port())), std::string::npos) << E.Message();
  }
}

TEST_F(TWinInetServerTest, CertificatesAreVerifiedUnlessTheClientIsToldOtherwise) {
  if (Server().TlsPort() == 0) GTEST_SKIP() << "no openssl to make a certificate";
  std::string Url = "https://127.0.0.1:" + std::to_string(Server().TlsPort()) + "/dav/a.txt";
  TWinInetWebClient Client;
  try {
    Client.DownloadString(Url);
    FAIL() << "a self-signed certificate for another name must be refused";
  } catch (const EWinInetException& E) {
    EXPECT_EQ(E.ErrorCode, kUntrustedServer) << E.Message();
  }
  Client.IgnoreCertificateErrors = true;
  EXPECT_EQ(Client.DownloadString(Url), "hello, world\n");
}

// Every name in AFolder: a download must leave no temporary file behind.
std::vector<std::string> Names(const std::string& AFolder) {
  std::vector<std::string> Result;
  for (const auto& Item : std::filesystem::directory_iterator(std::filesystem::u8path(AFolder))) {
    const std::u8string Name = Item.path().filename().u8string();
    Result.emplace_back(Name.begin(), Name.end());
  }
  std::sort(Result.begin(), Result.end());
  return Result;
}

TEST_F(TWinInetServerTest, AFailedDownloadLeavesTheExistingFileByteForByte) {
  TScratchFolder Folder;
  const std::string Target = Folder.Write("kept.bin", "the user's own bytes");
  TWinInetHTTP HTTP;
  HTTP.SetHost("127.0.0.1");
  HTTP.SetPort(Server().Port());
  HTTP.Connect();
  std::vector<std::function<void()>> Downloads = {
      [&] { TWinInetWebClient().DownloadData(Server().Url("missing.txt"), Target); },
      [&] { HTTP.DownloadFile("dav/missing.txt", Target); },
      [&] { TWinInetHTTP::Download(Server().Url("missing.txt"), Target); },
  };
  for (auto& Download : Downloads) {
    EXPECT_THROW(Download(), EHttpStatusException);
    EXPECT_EQ(TScratchFolder::Read(Target), "the user's own bytes");
    EXPECT_EQ(Names(Folder.Path()), std::vector<std::string>{"kept.bin"});
  }
  // A complete download replaces it (keeping its permission bits where files have them).
#if !defined(_WIN32)
  std::filesystem::permissions(Target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
#endif
  TWinInetWebClient().DownloadData(Server().Url("big.bin"), Target);
  EXPECT_TRUE(TScratchFolder::Read(Target) == Testing::TDavServer::BigContent());
#if !defined(_WIN32)
  EXPECT_EQ(std::filesystem::status(Target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
#endif
  EXPECT_EQ(Names(Folder.Path()), std::vector<std::string>{"kept.bin"});
}

// ---- against a server that misbehaves on purpose ---------------------------------------------------

class TWinInetHostileServerTest : public TDavTest {
 protected:
  static void SetUpTestSuite() { FServer = std::make_unique<Testing::TScriptedHttpServer>(); }
  static void TearDownTestSuite() { FServer.reset(); }
  static Testing::TScriptedHttpServer& Hostile() { return *FServer; }
  static inline std::unique_ptr<Testing::TScriptedHttpServer> FServer;
};

TEST_F(TWinInetHostileServerTest, ADownloadNeeds200AndAWholeBody) {
  struct TCase {
    const char* Path;
    int Status;      // the EHttpStatusException's, or 0
    int ErrorCode;   // the EWinInetException's, or 0
  } Cases[] = {
      {"/status/204", 204, 0},
      {"/status/206", 206, 0},  // a part nobody asked for
      {"/redirect-without-location", 302, 0},
      {"/cut", 0, kPartialBody},  // 10 of the 100 bytes announced
  };
  TScratchFolder Folder;
  const std::string Target = Folder.Write("kept.txt", "mine");
  for (const TCase& C : Cases) {
    for (int Form = 0; Form < 2; ++Form) {
      TBytesStream Stream;
      try {
        if (Form == 0)
          TWinInetWebClient().DownloadData(Hostile().Url(C.Path), Stream);
        else
          TWinInetWebClient().DownloadData(Hostile().Url(C.Path), Target);
        ADD_FAILURE() << C.Path << " was taken for a document";
      } catch (const EHttpStatusException& E) {
        EXPECT_EQ(E.StatusCode, C.Status) << C.Path;
        EXPECT_TRUE(E.Message().starts_with(std::to_string(C.Status) + ": ")) << E.Message();
      } catch (const EWinInetException& E) {
        EXPECT_EQ(E.ErrorCode, C.ErrorCode) << C.Path << " " << E.Message();
      }
      EXPECT_EQ(TScratchFolder::Read(Target), "mine") << C.Path;
      EXPECT_EQ(Names(Folder.Path()), std::vector<std::string>{"kept.txt"}) << C.Path;
    }
  }
  // Requests other than downloads keep their own rule: below 400 is no error.
  TWinInetWebClient Client;
  Client.SendRequest(Hostile().Url("/status/204"), "GET", nullptr, nullptr);
  EXPECT_EQ(Client.ResponseStatusCode(), 204);
}

TEST_F(TWinInetHostileServerTest, APropFindNeeds207) {
  for (const char* Path : {"/html", "/status/204", "/redirect-without-location"}) {
    try {
      ExecutePropFind(Hostile().Url(Path));
      ADD_FAILURE() << Path << " was taken for a listing";
    } catch (const EHttpStatusException& E) {
      EXPECT_NE(E.StatusCode, 207) << Path;
      EXPECT_LT(E.StatusCode, 400) << Path;
    }
  }
  EXPECT_EQ(ExecutePropFind(Hostile().Url("/dav/"))->EntryCount(), 4);
}

// One byte every half second passes the idle timeout; the whole request's deadline ends it.
TEST_F(TWinInetHostileServerTest, ATricklingServerMeetsTheDeadline) {
  struct TCase {
    const char* Verb;
    std::function<void(TWinInetWebClient&)> SetDeadline;
    std::function<void(TWinInetWebClient&)> Run;
  } Cases[] = {
      {"GET", [](TWinInetWebClient& C) { C.TransferTimeout = 1500; },
       [](TWinInetWebClient& C) { C.DownloadData(Hostile().Url("/trickle")); }},
      {"PROPFIND", [](TWinInetWebClient& C) { C.PropFindTimeout = 1500; },
       [](TWinInetWebClient& C) { ExecutePropFind(C, Hostile().Url("/trickle")); }},
  };
  for (const TCase& C : Cases) {
    TWinInetWebClient Client;
    Client.ReceiveTimeout = 3000;
    C.SetDeadline(Client);
    auto Start = std::chrono::steady_clock::now();
    try {
      C.Run(Client);
      ADD_FAILURE() << C.Verb << ": the trickle has 1000 bytes to go";
    } catch (const EWinInetException& E) {
      EXPECT_EQ(E.ErrorCode, kTimedOut) << E.Message();
      EXPECT_NE(E.Message().find("1500 m"), std::string::npos) << E.Message();  // ms, milliseconds
      EXPECT_NE(E.Message().find("127.0.0.1:" + std::to_string(Hostile().Port())), std::string::npos) << E.Message();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10)) << C.Verb;
  }
  TWinInetWebClient Defaults;
  EXPECT_EQ(Defaults.TransferTimeout, 5 * 60 * 1000);
  EXPECT_EQ(Defaults.PropFindTimeout, 60 * 1000);
}

TEST(TWinInetIPv6, LiteralHostsParseBuildAndConnect) {
  TUri Uri("http://[::1]:8080/dav/x?a=1");
  EXPECT_EQ(Uri.Host(), "[::1]");
  EXPECT_EQ(Uri.Port(), 8080);
  EXPECT_EQ(Uri.Path(), "dav/x");
  EXPECT_EQ(Uri.Build(), "http://[::1]:8080/dav/x?a=1");
  EXPECT_EQ(TUri("http://u:p@[FE80::1]/").Host(), "[fe80::1]");

  std::unique_ptr<Testing::TScriptedHttpServer> Server;
  try {
    Server = std::make_unique<Testing::TScriptedHttpServer>("::1");
  } catch (const std::exception&) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  Testing::TScopedEnvironment Environment;
  Environment.Set("no_proxy", "*");
  EXPECT_EQ(TWinInetWebClient().DownloadString(Server->Url("/dav/a.txt")), "content of a");
  EXPECT_EQ(ExecutePropFind(Server->Url("/dav/"))->EntryCount(), 4);
  TWinInetHTTP HTTP;
  HTTP.SetHost("::1");  // without brackets, as a caller may set it
  HTTP.SetPort(Server->Port());
  HTTP.Connect();
  TBytesStream Body;
  HTTP.DownloadFile("dav/a.txt", Body);
  EXPECT_EQ(Text(Body), "content of a");
}

// ---- trust ---------------------------------------------------------------------------------------

// WinInet remembers for the rest of the process a certificate that one request accepted: the
// refusal comes before any request trusts the server's own certificate.
TEST_F(TWinInetServerTest, TheServersOwnCertificateCanBeTrustedInAnySchemeCase) {
  if (Server().TlsPort() == 0) GTEST_SKIP() << "no openssl to make a certificate";
  const std::string Rest = "://127.0.0.1:" + std::to_string(Server().TlsPort()) + "/dav/a.txt";
  {
    // A folder of hashed certificates (SSL_CERT_DIR) that does not hold it changes nothing.
    TScratchFolder Empty;
    Testing::TScopedEnvironment Environment;
    Environment.Set("SSL_CERT_DIR", Empty.Path());
    try {
      TWinInetWebClient().DownloadString("HTTPS" + Rest);
      FAIL() << "verification is on by default";
    } catch (const EWinInetException& E) {
      EXPECT_EQ(E.ErrorCode, kUntrustedServer) << E.Message();
    }
  }
  struct TCase {
    const char* Name;
    const char* Variable;  // nullptr: the client's own setting
  } Cases[] = {{"client", nullptr}, {"CURL_CA_BUNDLE", "CURL_CA_BUNDLE"}, {"SSL_CERT_FILE", "SSL_CERT_FILE"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Testing::TScopedEnvironment Environment;
    TWinInetWebClient Client;
    if (C.Variable)
      Environment.Set(C.Variable, Server().Certificate());
    else
      Client.TrustedCertificatesFile = Server().Certificate();
    // Sent in clear text to the TLS port, these would be answered 400, not with the file.
    for (const char* Scheme : {"https", "HTTPS", "Https"})
      EXPECT_EQ(Client.DownloadString(Scheme + Rest), "hello, world\n") << C.Name << " " << Scheme;
  }
}

// A trusted file that cannot be read, or holds no certificate, is an error of its own: a mistyped
// name must not read as "nothing more to trust".
TEST_F(TWinInetServerTest, ATrustedCertificatesFileThatCannotBeUsedIsNamed) {
  if (Server().TlsPort() == 0) GTEST_SKIP() << "no openssl to make a certificate";
  TScratchFolder Folder;
  for (const std::string& File : {Folder / "missing.pem", Folder.Write("empty.pem", "no certificate here")}) {
    TWinInetWebClient Client;
    Client.TrustedCertificatesFile = File;
    try {
      Client.DownloadString("https://127.0.0.1:" + std::to_string(Server().TlsPort()) + "/dav/a.txt");
      ADD_FAILURE() << File;
    } catch (const EWinInetException& E) {
      EXPECT_NE(E.Message().find(File), std::string::npos) << E.Message();
    }
  }
}

}  // namespace
}  // namespace Quellit
