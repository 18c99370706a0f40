// kvtool dav-ls, dav-get and dav-props run as a real program against the real WebDAV server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "StorageDavServer.h"
#include "Platform/Environment.h"
#include "Platform/Path.h"
#include "Platform/Process.h"
#include "Support/OpenerRecorder.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedHttpServer.h"

namespace Quellit {
namespace {

const Testing::TDavTree& Tree() {
  static const Testing::TDavTree Instance = [] {
    Testing::TDavTree Result("kvtool");
    Result.Folder("Папка");
    Result.Document("индексы.kvs", "4", "indexes body");
    Result.File("заметка.txt", "note");
    return Result;
  }();
  return Instance;
}

class KvtoolDav : public Testing::TDavTest {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    GTEST_SKIP() << "kvtool runs here through a POSIX shell, for its redirections and closed streams";
#endif
    Testing::TDavTest::SetUp();
    Tree();
  }
  struct TRun {
    int ExitCode;
    std::string Output;
    std::string Errors;
  };
  // The program's output and errors go to files of the scratch folder.
  // AOutput redirects standard output in the shell's words (">/dev/full", ">&-").
  TRun Run(const std::vector<std::string>& AArguments, const Platform::TChildProcess::TEnvironment& AExtra = {},
           const std::string& AOutput = ">\"$KVTOOL_OUT\"") {
    std::vector<std::string> Arguments = {"-c", "exec \"$0\" \"$@\" " + AOutput + " 2>\"$KVTOOL_ERR\"", QUELLIT_KVTOOL};
    Arguments.insert(Arguments.end(), AArguments.begin(), AArguments.end());
    Platform::TChildProcess::TEnvironment Environment = {
        {"KVTOOL_OUT", FScratch / "out"}, {"KVTOOL_ERR", FScratch / "err"}, {"no_proxy", "127.0.0.1"}};
    Environment.insert(Environment.end(), AExtra.begin(), AExtra.end());
    Platform::TChildProcess Child("/bin/sh", Arguments, Environment);
    int Code = Child.Wait();
    return {Code, Testing::TScratchFolder::Read(FScratch / "out"), Testing::TScratchFolder::Read(FScratch / "err")};
  }
  // As the server writes its hrefs: escapes in small letters, dots as they are.
  static std::string Href(const std::string& APath) {
    std::string Path = LowerCase(Testing::EncodedPath(APath));
    for (std::size_t At; (At = Path.find("%2e")) != std::string::npos;) Path.replace(At, 3, ".");
    return "http://127.0.0.1:" + std::to_string(Server().Port()) + "/dav/kvtool/" + Path;
  }

  Testing::TScratchFolder FScratch;
};

TEST_F(KvtoolDav, LsPrintsOneLinePerChild) {
  TRun Result = Run({"dav-ls", Tree().Url()});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Errors;
  std::vector<std::string> Lines;
  std::istringstream Stream(Result.Output);
  for (std::string Line; std::getline(Stream, Line);) Lines.push_back(Line);
  std::sort(Lines.begin(), Lines.end());
  EXPECT_EQ(Lines, (std::vector<std::string>{"document\tsdtIndexes\tиндексы.kvs\t" + Href("индексы.kvs"),
                                             "file\tзаметка.txt\t" + Href("заметка.txt"),
                                             "folder\tПапка\t" + Href("Папка") + "/"}));
}

TEST_F(KvtoolDav, GetSavesTheContentAndPropsPrintsWhatTheStorageKnows) {
  const std::string File = FScratch / "saved.bin";
  TRun Get = Run({"dav-get", Tree().Url("индексы.kvs"), File});
  ASSERT_EQ(Get.ExitCode, 0) << Get.Errors;
  EXPECT_EQ(Testing::TScratchFolder::Read(File), "indexes body");
  Get = Run({"dav-get", Tree().Url("заметка.txt"), File});
  ASSERT_EQ(Get.ExitCode, 0) << Get.Errors;
  EXPECT_EQ(Testing::TScratchFolder::Read(File), "note");

  TRun Props = Run({"dav-props", Tree().Url("индексы.kvs")});
  ASSERT_EQ(Props.ExitCode, 0) << Props.Errors;
  EXPECT_EQ(Props.Output.substr(0, 40), "DocType=sdtIndexes\r\nRevision=0\r\nCrypted=");
  EXPECT_EQ(std::count(Props.Output.begin(), Props.Output.end(), '\n'), 6);
}

TEST_F(KvtoolDav, FailuresGoToStandardErrorWithStatusOne) {
  struct TCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Error;
  } Cases[] = {
      {{"dav-ls", Tree().Url("нет такой")}, 1, "Ошибка получении дочерних элементов по ссылке"},
      {{"dav-ls", "http://127.0.0.1:1/dav/"}, 1, "Ошибка получении дочерних элементов по ссылке"},
      {{"dav-props", Tree().Url("заметка.txt")}, 1, "is not a product document"},
      {{"dav-get", Tree().Url("нет.txt"), FScratch / "x"}, 1, "no entry at"},
      {{"dav-get", Tree().Url("Папка"), FScratch / "x"}, 1, "a folder has no content"},
      {{"dav-ls"}, 2, "dav-ls: one URL"},
      {{"dav-get", Tree().Url()}, 2, "dav-get: a URL and a file"},
  };
  for (const TCase& C : Cases) {
    TRun Result = Run(C.Arguments);
    EXPECT_EQ(Result.ExitCode, C.ExitCode) << C.Arguments.back() << Result.Errors;
    EXPECT_NE(Result.Errors.find(C.Error), std::string::npos) << Result.Errors;
    EXPECT_EQ(Result.Output, "");
  }
  EXPECT_FALSE(std::filesystem::exists(FScratch / "x"));  // a failed download leaves nothing
}

std::vector<std::string> NamesIn(const std::string& AFolder) {
  std::vector<std::string> Result;
  for (const auto& Item : std::filesystem::directory_iterator(std::filesystem::u8path(AFolder))) {
    const std::u8string Name = Item.path().filename().u8string();
    Result.emplace_back(Name.begin(), Name.end());
  }
  std::sort(Result.begin(), Result.end());
  return Result;
}

TEST_F(KvtoolDav, AFailedGetLeavesTheExistingFileAsItWas) {
  Testing::TScriptedHttpServer Hostile;
  const std::string File = FScratch.Write("keep/mine.txt", "the user's own");
  for (const char* Path : {"/dav/gone.txt", "/dav/cut.txt"}) {
    TRun Result = Run({"dav-get", Hostile.Url(Path), File});
    EXPECT_EQ(Result.ExitCode, 1) << Path << Result.Errors;
    EXPECT_EQ(Testing::TScratchFolder::Read(File), "the user's own") << Path;
    EXPECT_EQ(NamesIn(FScratch / "keep"), std::vector<std::string>{"mine.txt"}) << Path;
  }
  TRun Result = Run({"dav-get", Hostile.Url("/dav/a.txt"), File});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Errors;
  EXPECT_EQ(Testing::TScratchFolder::Read(File), "content of a");
  EXPECT_EQ(NamesIn(FScratch / "keep"), std::vector<std::string>{"mine.txt"});
}

TEST_F(KvtoolDav, AnAddressWithoutASchemeIsHttp) {
  const std::string Url = Tree().Url();
  TRun WithScheme = Run({"dav-ls", Url});
  TRun Without = Run({"dav-ls", Url.substr(std::string("http://").size())});
  ASSERT_EQ(Without.ExitCode, 0) << Without.Errors;
  EXPECT_EQ(std::count(Without.Output.begin(), Without.Output.end(), '\n'), 3) << Without.Output;
  EXPECT_EQ(Without.Output, WithScheme.Output);
  TRun Get = Run({"dav-get", Tree().Url("заметка.txt").substr(7), FScratch / "note.txt"});
  ASSERT_EQ(Get.ExitCode, 0) << Get.Errors;
  EXPECT_EQ(Testing::TScratchFolder::Read(FScratch / "note.txt"), "note");
}

TEST_F(KvtoolDav, CredentialsOfTheAddressGoWithEveryRequestAndAreNeverShown) {
  const std::string Private = "http://tester:secret@127.0.0.1:" + std::to_string(Server().Port()) + "/dav/private/";
  TRun Listed = Run({"dav-ls", Private});
  ASSERT_EQ(Listed.ExitCode, 0) << Listed.Errors;
  EXPECT_NE(Listed.Output.find("file\ts.txt\thttp://127.0.0.1:"), std::string::npos) << Listed.Output;
  EXPECT_NE(Listed.Output.find("folder\tinner\t"), std::string::npos) << Listed.Output;
  // A download and a listing below the folder: requests to URLs the listing gave.
  TRun Get = Run({"dav-get", Private + "inner/t.txt", FScratch / "t.txt"});
  ASSERT_EQ(Get.ExitCode, 0) << Get.Errors;
  EXPECT_EQ(Testing::TScratchFolder::Read(FScratch / "t.txt"), "inner secret");
  for (const TRun& Failed : {Run({"dav-ls", Private + "none/"}), Run({"dav-get", Private + "none.txt", FScratch / "x"}),
                             Run({"dav-ls", "http://tester:wrong@127.0.0.1:" + std::to_string(Server().Port()) +
                                                "/dav/private/"})}) {
    EXPECT_EQ(Failed.ExitCode, 1) << Failed.Errors;
    EXPECT_EQ(Failed.Errors.find("secret"), std::string::npos) << Failed.Errors;
    EXPECT_EQ(Failed.Errors.find("wrong"), std::string::npos) << Failed.Errors;
  }
  EXPECT_EQ(Listed.Output.find("secret"), std::string::npos);
  // The folder is named in errors, as every request addresses it: without the credentials.
  EXPECT_NE(Run({"dav-ls", Private + "none/"}).Errors.find("\nhttp://127.0.0.1:" + std::to_string(Server().Port()) +
                                                           "/dav/private/none/\r\n"),
            std::string::npos);
}

TEST_F(KvtoolDav, HttpsInAnyLetterCaseWithTheServersCertificateOrInsecure) {
  if (Server().TlsPort() == 0) GTEST_SKIP() << "no openssl to make a certificate";
  const std::string Rest = "://127.0.0.1:" + std::to_string(Server().TlsPort()) + "/dav/kvtool/";
  TRun Plain = Run({"dav-ls", Tree().Url()});
  for (const char* Scheme : {"HTTPS", "Https"}) {
    TRun Listed = Run({"dav-ls", "--cacert", Server().Certificate(), Scheme + Rest});
    ASSERT_EQ(Listed.ExitCode, 0) << Scheme << Listed.Errors;
    EXPECT_EQ(std::count(Listed.Output.begin(), Listed.Output.end(), '\n'), 3) << Listed.Output;
    EXPECT_EQ(Listed.Errors, "");
    TRun Get = Run({"dav-get", Scheme + Rest + "%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0.txt", FScratch / "n.txt",
                    "--cacert", Server().Certificate()});
    ASSERT_EQ(Get.ExitCode, 0) << Scheme << Get.Errors;
    EXPECT_EQ(Testing::TScratchFolder::Read(FScratch / "n.txt"), "note");
  }
  TRun Refused = Run({"dav-ls", "HTTPS" + Rest}, {{"CURL_CA_BUNDLE", ""}, {"SSL_CERT_FILE", ""}});
  EXPECT_EQ(Refused.ExitCode, 1);
  EXPECT_NE(Refused.Errors.find("WinInet error (60)"), std::string::npos) << Refused.Errors;
  TRun Insecure = Run({"dav-ls", "--insecure", "https" + Rest});
  ASSERT_EQ(Insecure.ExitCode, 0) << Insecure.Errors;
  EXPECT_TRUE(Insecure.Errors.starts_with("kvtool: warning: --insecure")) << Insecure.Errors;
  EXPECT_EQ(std::count(Insecure.Output.begin(), Insecure.Output.end(), '\n'), 3);
  EXPECT_EQ(Run({"dav-ls", "--cacert"}).ExitCode, 2);
}

TEST_F(KvtoolDav, OpenMakesAPrivateReadOnlyCopyAndHandsItToTheOpener) {
  Testing::TOpenerRecorder Opener;
  TRun Result = Run({"dav-open", Tree().Url("заметка.txt")},
                    {{"TMPDIR", FScratch.Path()}, {Platform::OpenerVariable, Platform::GetEnvOr(Platform::OpenerVariable, "")}});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Errors;
  const std::string Copy = Result.Output.substr(0, Result.Output.find('\n'));
  EXPECT_EQ(Result.Output, Copy + "\n");
  EXPECT_TRUE(Copy.starts_with(FScratch / "quellit-copies-")) << Copy;
  EXPECT_TRUE(Copy.ends_with("/заметка.txt")) << Copy;
  EXPECT_EQ(Testing::TScratchFolder::Read(Copy), "note");
  EXPECT_EQ(std::filesystem::status(Copy).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  EXPECT_EQ(std::filesystem::status(Platform::ExtractFilePath(Copy)).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(Opener.WaitForOpened(1), Copy + "\n");
  // Another user cannot even look into the folder.
  Platform::TChildProcess Peek("/usr/bin/setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/ls",
                                                    Platform::ExtractFilePath(Copy)});
  EXPECT_NE(Peek.Wait(), 0);
  EXPECT_EQ(Run({"dav-open", Tree().Url("Папка")}).ExitCode, 1);
}

TEST_F(KvtoolDav, OutputThatCannotBeWrittenIsAFailure) {
  for (const std::string Output : {">/dev/full", ">&-"}) {
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"dav-ls", Tree().Url()}, {"dav-props", Tree().Url("индексы.kvs")}}) {
      SCOPED_TRACE(Arguments.front() + " " + Output);
      TRun Result = Run(Arguments, {}, Output);
      EXPECT_EQ(Result.ExitCode, 1);
      EXPECT_EQ(Result.Errors, "kvtool: cannot write to standard output\n");
    }
    // dav-get writes to its file, not to standard output; no file can take the closed stream's place.
    const std::string File = FScratch / "saved.txt";
    TRun Get = Run({"dav-get", Tree().Url("заметка.txt"), File}, {}, Output);
    EXPECT_EQ(Get.ExitCode, 0) << Get.Errors;
    EXPECT_EQ(Testing::TScratchFolder::Read(File), "note");
  }
}

}  // namespace
}  // namespace Quellit
