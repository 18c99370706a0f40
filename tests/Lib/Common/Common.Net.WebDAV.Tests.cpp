#include "Lib/Common/Common.Net.WebDAV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Lib/Common/Common.Format.h"

#include "Lib/Common/Common.Net.WinInet.h"
#include "Lib/Common/Common.Streams.h"
#include "Lib/Common/DavServer.h"
#include "Platform/File.h"
#include "Platform/Folder.h"

namespace Quellit {
namespace {

const std::string kFolderUrl = "http://127.0.0.1:8080/dav/docs/";

TSharedPtr<TPropFind> Parse(const std::string& AXml, const std::string& AFolder = "") {
  return ParsePropFindAnswer(AXml, AFolder);
}

// One response element in a multistatus answer whose DAV: prefix is "lp".
std::string Answer(const std::string& AResponses) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><lp:multistatus xmlns:lp=\"DAV:\" xmlns:w=\"urn:w\">" +
         AResponses + "</lp:multistatus>";
}

std::string Response(const std::string& AHref, const std::string& AProps, const std::string& AStatus = "HTTP/1.1 200 OK") {
  return "<lp:response><lp:href>" + AHref + "</lp:href><lp:propstat><lp:prop>" + AProps + "</lp:prop><lp:status>" +
         AStatus + "</lp:status></lp:propstat></lp:response>";
}

std::vector<std::string> Urls(const TPropFind& AResult) {
  std::vector<std::string> Result;
  for (const auto& Entry : AResult.Entries()) Result.push_back(Entry->Url());
  return Result;
}

TEST(TPropFind, AnAnswerWithoutResponsesHasNoEntries) {
  auto Result = Parse(Answer(""));
  EXPECT_EQ(Result->EntryCount(), 0);
  EXPECT_EQ(Result->SkippedEntryCount(), 0);
}

TEST(TPropFindEntry, ReadsEveryFieldWhateverPrefixTheServerUses) {
  struct TCase {
    std::string Href;
    std::string Props;
    std::string EntryName;
    bool IsContainer;
    std::int64_t ContentSize;
    TDateTime ChangeDate;
  } Cases[] = {
      {"/dav/docs/", "<lp:resourcetype><lp:collection/></lp:resourcetype>", "docs", true, 0, 0},
      {"/dav/%d0%9e%d1%82%d1%87%d1%91%d1%82.txt", "<lp:getcontentlength>1234567890123</lp:getcontentlength>",
       "Отчёт.txt", false, 1234567890123, 0},
      {"/dav/a%20b.txt", "<lp:getcontentlength>12x</lp:getcontentlength>", "a b.txt", false, 0, 0},
      {" /dav/spaced ", "<lp:getcontentlength> 5 </lp:getcontentlength>", "spaced ", false, 5, 0},
      // The usual RFC 1123 form is not read; ISO 8601 is.
      {"/dav/old.txt", "<lp:getlastmodified>Tue, 05 Mar 2024 14:07:09 GMT</lp:getlastmodified>", "old.txt", false, 0, 0},
      {"/dav/new.txt", "<lp:getlastmodified>2024-03-05T14:07:09</lp:getlastmodified>", "new.txt", false, 0,
       EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {"plain", "", "plain", false, 0, 0},
      // A collection only counts as a DAV: element inside resourcetype.
      {"/dav/x", "<lp:resourcetype><w:collection/></lp:resourcetype><lp:collection/>", "x", false, 0, 0},
      {"/dav/<![CDATA[c d]]>", "", "c d", false, 0, 0},
  };
  for (const TCase& Case : Cases) {
    auto Result = Parse(Answer(Response(Case.Href, Case.Props)));
    ASSERT_EQ(Result->EntryCount(), 1) << Case.Href;
    const TPropFindEntry& Entry = *Result->Entries()[0];
    EXPECT_EQ(Entry.EntryName(), Case.EntryName) << Case.Href;
    EXPECT_EQ(Entry.IsContainer(), Case.IsContainer) << Case.Href;
    EXPECT_EQ(Entry.ContentSize(), Case.ContentSize) << Case.Href;
    EXPECT_DOUBLE_EQ(Entry.ChangeDate(), Case.ChangeDate) << Case.Href;
    EXPECT_EQ(Entry.Status(), "HTTP/1.1 200 OK");
  }
  EXPECT_EQ(Parse(Answer(Response("/dav/a%20b.txt", "")))->Entries()[0]->Url(), "/dav/a%20b.txt");
}

TEST(TPropFindEntry, TheFirstPropertyGroupHoldingAPropertyWins) {
  auto Result = Parse(Answer(
      "<lp:response><lp:href>/f</lp:href><lp:href>/second</lp:href>"
      "<lp:propstat><lp:prop><lp:displayname/><w:kind>1</w:kind></lp:prop>"
      "<lp:status>HTTP/1.1 404 Not Found</lp:status></lp:propstat>"
      "<lp:propstat><lp:prop><lp:getcontentlength>7</lp:getcontentlength><w:kind>2</w:kind></lp:prop>"
      "<lp:status>HTTP/1.1 200 OK</lp:status></lp:propstat></lp:response>"));
  const TPropFindEntry& Entry = *Result->Entries()[0];
  EXPECT_EQ(Entry.Url(), "/f");
  EXPECT_EQ(Entry.ContentSize(), 7);
  EXPECT_EQ(Entry.Status(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Entry.PropertyText("urn:w", "kind"), "1");
}

TEST(TPropFindEntry, OwnPropertiesReadAsTheirElementsText) {
  struct TCase {
    const char* Props;
    const char* Namespace;
    const char* Name;
    bool Found;
    const char* Text;
  } Cases[] = {
      {"<w:kind>4</w:kind>", "urn:w", "kind", true, "4"},
      {"<k:kind xmlns:k=\"urn:w\">4</k:kind>", "urn:w", "kind", true, "4"},
      {"<w:kind/>", "urn:w", "kind", true, ""},
      {"<w:kind>\n  <w:a>1</w:a>\n  <w:b>2 </w:b>\n</w:kind>", "urn:w", "kind", true, "12 "},
      {"<w:kind><![CDATA[ ]]></w:kind>", "urn:w", "kind", true, " "},
      {"<w:kind>a &amp; b</w:kind>", "urn:w", "kind", true, "a & b"},
      {"<w:kind>Смета</w:kind><w:other>x</w:other>", "urn:w", "other", true, "x"},
      {"<w:kind>4</w:kind>", "urn:other", "kind", false, ""},
      {"<w:kind>4</w:kind>", "urn:w", "Kind", false, ""},
      {"<plain>p</plain>", "", "plain", true, "p"},
      // DAV: properties are read into the fields, not kept as text.
      {"<lp:displayname>d</lp:displayname>", "DAV:", "displayname", false, ""},
      {"", "urn:w", "kind", false, ""},
  };
  for (const TCase& Case : Cases) {
    auto Result = Parse(Answer(Response("/a", Case.Props)));
    bool Found = !Case.Found;
    EXPECT_EQ(Result->Entries()[0]->PropertyText(Case.Namespace, Case.Name, &Found), Case.Text) << Case.Props;
    EXPECT_EQ(Found, Case.Found) << Case.Props;
  }
}

TEST(TPropFindEntry, AResponseWithoutHrefFailsTheWholeAnswerNamingTheFolder) {
  try {
    Parse(Answer(Response("/dav/docs/a", "") + "<lp:response><lp:propstat/></lp:response>"), kFolderUrl);
    FAIL() << "a response without href must be refused";
  } catch (const EXMLNodeNotFound& E) {
    EXPECT_EQ(E.Message(), "Не найден узел по XPath запросу \"d:href\"\r\nPROPFIND answer for " + kFolderUrl);
  }
}

// ---- entries that are not the folder's: left out and counted ------------------------------------

TEST(TPropFind, EntriesThatDoNotDecodeOrLieOutsideTheFolderAreLeftOutAndCounted) {
  struct TCase {
    std::string Href;
    bool Kept;
  } Cases[] = {
      {"/dav/docs/", true},
      {"/dav/docs", true},
      {"/DAV/Docs/a", true},
      {"/dav/%64ocs/b", true},
      {"http://127.0.0.1:8080/dav/docs/c", true},
      {"HTTP://127.0.0.1:8080/dav/docs/d", true},
      {"/dav/docs/./e", true},
      {"/dav/docs/x/../f", true},
      {"dav/docs/g", true},  // relative hrefs are read as server-relative
      {"/dav/docs/%zz", false},
      {"/dav/docs/a%2", false},
      {"/dav/docs/%", false},
      {"http://evil.example/dav/docs/x", false},
      {"http://127.0.0.1:9090/dav/docs/x", false},
      {"https://127.0.0.1:8080/dav/docs/x", false},
      {"/dav/docs/../../etc/passwd", false},
      {"/dav/docs/../other/x", false},
      {"/dav/docs/%2E%2E/other", false},
      {"/dav/other/", false},
      {"/dav/docsx/a", false},
      {"/dav/", false},
      {"/dav/docs/" + std::string(kMaxPropFindText, 'a'), false},
  };
  for (const std::string& Folder : {kFolderUrl, std::string("127.0.0.1:8080/dav/docs"),
                                    std::string("http://user:pw@127.0.0.1:8080/dav/./docs/")}) {
    for (const TCase& Case : Cases) {
      auto Result = Parse(Answer(Response("/dav/docs/kept", "") + Response(Case.Href, "<w:kind>1</w:kind>") +
                                 Response("/dav/docs/last", "")),
                          Folder);
      const std::string Label = Folder + " " + Case.Href.substr(0, 60);
      EXPECT_EQ(Result->EntryCount(), Case.Kept ? 3 : 2) << Label;
      EXPECT_EQ(Result->SkippedEntryCount(), Case.Kept ? 0 : 1) << Label;
      EXPECT_EQ(Result->Entries().back()->Url(), "/dav/docs/last") << Label;
    }
  }
  // Without a folder only what cannot be named is left out.
  auto Result = Parse(Answer(Response("http://evil.example/x", "") + Response("/a%zz", "") + Response("/../b", "")));
  EXPECT_EQ(Urls(*Result), (std::vector<std::string>{"http://evil.example/x", "/../b"}));
  EXPECT_EQ(Result->SkippedEntryCount(), 1);
}

TEST(TPropFind, AHugeTextLeavesOutOnlyTheEntryThatKeepsIt) {
  const std::string Huge(kMaxPropFindText + 1, 'x');
  auto Result = Parse(Answer(Response("/a", "<w:note>" + Huge + "</w:note>") +
                             Response("/b", "<lp:displayname>" + Huge + "</lp:displayname>") +
                             Response("/c", "<lp:getcontentlength>" + Huge + "</lp:getcontentlength>") +
                             Response("/d", "<w:note>" + Huge.substr(1) + "</w:note>")));
  EXPECT_EQ(Urls(*Result), (std::vector<std::string>{"/b", "/d"}));
  EXPECT_EQ(Result->SkippedEntryCount(), 2);
  EXPECT_EQ(Result->Entries()[1]->PropertyText("urn:w", "note").size(), kMaxPropFindText);
}

// ---- answers that are refused -------------------------------------------------------------------

TEST(TPropFind, AnAnswerThatIsNotAMultistatusDocumentIsAParseErrorNamingTheFolder) {
  std::string Deep;
  for (int I = 0; I < 1000; ++I) Deep += "<lp:prop>";
  struct TCase {
    std::string Text;
    const char* Message;  // the start of the message, when it is ours
  } Cases[] = {
      {"", ""},
      {"<html><body>not closed", "The answer is not a WebDAV multistatus document: its root element is \"html\""},
      {"<!DOCTYPE html><html><body><p>It works</p></body></html>",
       "The answer is not a WebDAV multistatus document: its root element is \"html\""},
      {"<multistatus><response><href>/a</href></response></multistatus>",
       "The answer is not a WebDAV multistatus document"},
      {"<d:response xmlns:d=\"DAV:\"><d:href>/a</d:href></d:response>",
       "The answer is not a WebDAV multistatus document: its root element is \"response\""},
      {"plain text", ""},
      {Answer(Response("/a", "")).substr(0, 120), ""},
      {"<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
       "<m xmlns=\"DAV:\"><response><href>&b;</href></response></m>",
       "Entity declarations are not allowed"},
      {"<?xml version=\"1.0\"?><!DOCTYPE multistatus [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<multistatus xmlns=\"DAV:\"><response><href>&x;</href></response></multistatus>",
       "Entity declarations are not allowed"},
      {Answer("<lp:response><lp:href>/a</lp:href>" + Deep), "Elements nest deeper than 256 levels"},
  };
  const std::string Folder = "http://tester:secret@127.0.0.1:8080/dav/docs/";
  for (const TCase& Case : Cases) {
    try {
      Parse(Case.Text, Folder);
      ADD_FAILURE() << "accepted: " << Case.Text;
    } catch (const EDOMParseError& E) {
      EXPECT_TRUE(E.Message().starts_with(Case.Message)) << E.Message();
      EXPECT_TRUE(E.Message().ends_with("\r\nPROPFIND answer for http://***@127.0.0.1:8080/dav/docs/"))
          << E.Message();
    }
  }
}

TEST(TPropFind, AnswersPastTheBoundsAreRefused) {
  std::string Many;
  for (int I = 0; I <= kMaxPropFindEntries; ++I) Many += "<lp:response><lp:href>/d/" + std::to_string(I) + "</lp:href></lp:response>";
  try {
    Parse(Answer(Many), "http://srv/d/");
    FAIL() << "too many entries";
  } catch (const EInvalidXMLData& E) {
    EXPECT_EQ(E.Message(), Format("The answer lists more than %d entries\r\nPROPFIND answer for http://srv/d/",
                                  kMaxPropFindEntries));
  }
  // Entries left out do not count against the bound.
  std::string Outside;
  for (int I = 0; I <= kMaxPropFindEntries; ++I) Outside += "<lp:response><lp:href>/x/</lp:href></lp:response>";
  auto Result = Parse(Answer(Outside + "<lp:response><lp:href>/d/a</lp:href></lp:response>"), "http://srv/d/");
  EXPECT_EQ(Result->EntryCount(), 1);
  EXPECT_EQ(Result->SkippedEntryCount(), kMaxPropFindEntries + 1);

  TPropFindAnswerParser Parser("http://srv/d/");
  Parser.Feed(Answer(""));
  EXPECT_THROW(Parser.Feed(std::string(static_cast<std::size_t>(kMaxPropFindAnswer), ' ')), EInvalidXMLData);
}

TEST(TPropFind, AnAnswerFedInPiecesReadsAsAWhole) {
  const std::string Text = Answer(Response("/dav/docs/", "<lp:resourcetype><lp:collection/></lp:resourcetype>") +
                                  Response("/dav/docs/%D0%90.kvs", "<w:kind> 3 </w:kind><lp:getcontentlength>9</lp:getcontentlength>") +
                                  Response("/dav/docs/%zz", ""));
  for (std::size_t Piece : {1u, 3u, 7u, 64u}) {
    TPropFindAnswerParser Parser(kFolderUrl);
    for (std::size_t Pos = 0; Pos < Text.size(); Pos += Piece) Parser.Feed(std::string_view(Text).substr(Pos, Piece));
    auto Result = Parser.Finish();
    ASSERT_EQ(Result->EntryCount(), 2) << Piece;
    EXPECT_EQ(Result->SkippedEntryCount(), 1) << Piece;
    EXPECT_EQ(Result->Entries()[1]->EntryName(), "А.kvs") << Piece;
    EXPECT_EQ(Result->Entries()[1]->PropertyText("urn:w", "kind"), " 3 ") << Piece;
    EXPECT_EQ(Result->Entries()[1]->ContentSize(), 9) << Piece;
  }
}

TEST(TPropFind, AnAnswerLoadedAsADocumentReadsTheSame) {
  TStringStream Stream(Answer(Response("/a", "<w:kind>5</w:kind>") + Response("/b%zz", "")));
  TPropFind Result(LoadXMLStream(Stream).DocumentElement());
  ASSERT_EQ(Result.EntryCount(), 1);
  EXPECT_EQ(Result.Entries()[0]->PropertyText("urn:w", "kind"), "5");
  EXPECT_EQ(Result.SkippedEntryCount(), 1);
}

// ---- against the real server ---------------------------------------------------------------------

const char* const kWizardNamespace = "urn:example:wizard:1";
const std::string kFolder = "%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82%D1%8B";  // "Документы"

class TPropFindServerTest : public Testing::TDavTest {
 protected:
  // A dead property in a namespace of our own, set once on the report file.
  static void SetUpTestSuite() {
    Testing::TDavTest::SetUpTestSuite();
    TWinInetWebClient Client;
    TStringStream Body(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                   "<D:propertyupdate xmlns:D=\"DAV:\" xmlns:W=\"") +
                       kWizardNamespace +
                       "\"><D:set><D:prop><W:revision>42</W:revision><W:comment>Проверено</W:comment>"
                       "</D:prop></D:set></D:propertyupdate>");
    Client.Headers()["Content-Type"] = "application/xml";
    Client.SendRequest(Server().Url(kFolder + "/%D0%9E%D1%82%D1%87%D1%91%D1%82%20%D0%B7%D0%B0%20%D0%B3%D0%BE%D0%B4.txt"),
                       "PROPPATCH", &Body, nullptr);
    ASSERT_EQ(Client.ResponseStatusCode(), 207);
  }

  static const TPropFindEntry* Find(const TPropFind& AResult, const std::string& AName) {
    for (const auto& Entry : AResult.Entries())
      if (Entry->EntryName() == AName) return Entry.get();
    return nullptr;
  }
};

TEST_F(TPropFindServerTest, ListsTheFolderAndItsDirectChildrenOnly) {
  for (const std::string& Url : {Server().Url(kFolder + "/"), Server().Url(kFolder)}) {
    auto Result = ExecutePropFind(Url);
    ASSERT_EQ(Result->EntryCount(), 3) << Url;
    const TPropFindEntry& Self = *Result->Entries()[0];
    EXPECT_EQ(Self.EntryName(), "Документы");
    EXPECT_TRUE(Self.IsContainer());
    EXPECT_EQ(LowerCase(Self.Url()), "/dav/" + LowerCase(kFolder) + "/");

    const TPropFindEntry* Report = Find(*Result, "Отчёт за год.txt");
    ASSERT_NE(Report, nullptr);
    EXPECT_FALSE(Report->IsContainer());
    EXPECT_EQ(Report->ContentSize(), static_cast<std::int64_t>(std::string("отчёт\n").size()));
    EXPECT_EQ(Report->Status(), "HTTP/1.1 200 OK");
    EXPECT_DOUBLE_EQ(Report->ChangeDate(), 0);  // the server writes RFC 1123 dates

    EXPECT_EQ(Report->PropertyText(kWizardNamespace, "revision"), "42");
    EXPECT_EQ(Report->PropertyText(kWizardNamespace, "comment"), "Проверено");
    EXPECT_EQ(Result->SkippedEntryCount(), 0);

    const TPropFindEntry* Sub = Find(*Result, "Вложенная папка");
    ASSERT_NE(Sub, nullptr);
    EXPECT_TRUE(Sub->IsContainer());
    EXPECT_EQ(Find(*Result, "x.txt"), nullptr) << "Depth 1 must not list grandchildren";
  }
}

// A folder of some thousand entries: the answer arrives in many pieces, cut wherever the network
// cuts it, and reads whole.
TEST_F(TPropFindServerTest, ALargeFolderReadsWholeWhileItArrives) {
  const int Count = 3000;
  // Through the layer: the served tree has Cyrillic names, and a Windows program writes it too.
  Platform::ForceDirectories(Server().Local("many"));
  for (int I = 0; I < Count; ++I) {
    const std::string Content = std::to_string(I);
    Platform::WriteAllBytesAtomic(Server().Local("many/Смета " + Content + ".kvs"), Content.data(), Content.size());
  }
  auto Result = ExecutePropFind(Server().Url("many/"));
  ASSERT_EQ(Result->EntryCount(), Count + 1);
  EXPECT_EQ(Result->SkippedEntryCount(), 0);
  std::vector<bool> Seen(Count);
  for (const auto& Entry : Result->Entries()) {
    if (Entry->IsContainer()) continue;
    const std::string Number = Entry->EntryName().substr(std::string("Смета ").size());
    Seen[static_cast<std::size_t>(std::stoi(Number))] = true;
    EXPECT_EQ(Entry->ContentSize(), static_cast<std::int64_t>(Number.size() - 4)) << Entry->EntryName();
  }
  EXPECT_EQ(std::count(Seen.begin(), Seen.end(), true), Count);
}

TEST_F(TPropFindServerTest, HttpErrorsReachTheCaller) {
  struct TCase {
    std::string Path;
    int Code;
  } Cases[] = {{"missing/", 404}, {"private/", 401}};
  for (const TCase& Case : Cases) {
    try {
      ExecutePropFind(Server().Url(Case.Path));
      FAIL() << Case.Path;
    } catch (const EHttpStatusException& E) {
      EXPECT_EQ(E.StatusCode, Case.Code) << Case.Path;
    }
  }
}

}  // namespace
}  // namespace Quellit
