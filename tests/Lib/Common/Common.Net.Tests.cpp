#include "Lib/Common/Common.Net.h"

#include <gtest/gtest.h>

#include "Lib/Common/Common.Classes.h"
#include "Lib/Common/Common.SysUtils.h"

namespace Quellit {
namespace {

// ---- Parse -----------------------------------------------------------------------------------

struct TParseCase {
  const char* Uri;
  const char* Protocol;
  const char* UserName;
  const char* Password;
  const char* Host;
  std::int32_t Port;
  const char* Path;
  const char* PathAndQuery;
};

const TParseCase ParseCases[] = {
    {"HTTP://user:secret@SRV:8080/Dir/File.txt?a=1&b=x%20y", "http", "user", "secret", "srv", 8080,
     "Dir/File.txt", "Dir/File.txt?a=1&b=x%20y"},
    {"srv/a/b", "", "", "", "srv", 0, "a/b", "a/b"},
    {"/a/b", "", "", "", "", 0, "a/b", "a/b"},
    {"http://srv", "http", "", "", "srv", 0, "", ""},
    {"http://srv/", "http", "", "", "srv", 0, "", ""},
    {"http://srv/dir/", "http", "", "", "srv", 0, "dir/", "dir/"},
    {"http://srv:8080", "http", "", "", "srv", 8080, "", ""},
    {"http://", "http", "", "", "", 0, "", ""},
    {"", "", "", "", "", 0, "", ""},
    {"http://user@srv/x", "http", "user", "", "srv", 0, "x", "x"},
    {"http://user:@srv/x", "http", "user", "", "srv", 0, "x", "x"},
    {"http://srv?q=1", "http", "", "", "srv", 0, "", "?q=1"},
    {"http://srv//twice", "http", "", "", "srv", 0, "/twice", "/twice"},
    {"https://Srv.Example.RU:443/Папка/Файл.xml", "https", "", "", "srv.example.ru", 443, "Папка/Файл.xml",
     "Папка/Файл.xml"},
    // An "@" after the host belongs to the path or the query, never to the credentials.
    {"http://h/p@q", "http", "", "", "h", 0, "p@q", "p@q"},
    {"http://srv/files/a@b.ru/doc.txt", "http", "", "", "srv", 0, "files/a@b.ru/doc.txt", "files/a@b.ru/doc.txt"},
    {"http://srv?mail=a@evil", "http", "", "", "srv", 0, "", "?mail=a@evil"},
    {"/files/a@b/x", "", "", "", "", 0, "files/a@b/x", "files/a@b/x"},
};

TEST(TUri, ParseSplitsAtTheDelimiters) {
  for (const TParseCase& C : ParseCases) {
    TUri Uri(C.Uri);
    EXPECT_EQ(Uri.SourceUri(), C.Uri);
    EXPECT_EQ(Uri.Protocol(), C.Protocol) << C.Uri;
    EXPECT_EQ(Uri.UserName(), C.UserName) << C.Uri;
    EXPECT_EQ(Uri.Password(), C.Password) << C.Uri;
    EXPECT_EQ(Uri.Host(), C.Host) << C.Uri;
    EXPECT_EQ(Uri.Port(), C.Port) << C.Uri;
    EXPECT_EQ(Uri.Path(), C.Path) << C.Uri;
    EXPECT_EQ(Uri.PathAndQuery(), C.PathAndQuery) << C.Uri;
  }
}

TEST(TUri, ParseDecodesParameterValuesButNotNames) {
  TUri Uri("http://srv/?a=1&b=x%20y&c%20d=%D0%90&empty=&e=1=2");
  const TUriParams Expected{{"a", "1"}, {"b", "x y"}, {"c%20d", "А"}, {"empty", ""}, {"e", "1=2"}};
  EXPECT_EQ(Uri.Params(), Expected);
}

TEST(TUri, ParseSplitsTheQueryLikeDelimitedText) {
  // Blanks split as "&" does, and double quotes group.
  TUri Uri("http://srv/?a=1 b=2&\"c=x&y\"");
  const TUriParams Expected{{"a", "1"}, {"b", "2"}, {"c", "x&y"}};
  EXPECT_EQ(Uri.Params(), Expected);
}

TEST(TUri, EveryParameterKeepsItsOwnValue) {
  // Names differing only in case are two parameters, each with the value written for it.
  EXPECT_EQ(TUri("http://srv/?a=1&A=2").Params(), (TUriParams{{"a", "1"}, {"A", "2"}}));
  // A pair without "=" is a name with no value; empty pairs carry nothing.
  EXPECT_EQ(TUri("http://srv/?download&raw&&x=1&").Params(),
            (TUriParams{{"download", ""}, {"raw", ""}, {"x", "1"}}));
}

TEST(TUri, ParseClearsWhatAnEarlierParseFound) {
  TUri Uri("http://u:p@srv:81/a?x=1");
  Uri.Parse("b");
  EXPECT_EQ(Uri.Protocol(), "");
  EXPECT_EQ(Uri.UserName(), "");
  EXPECT_EQ(Uri.Password(), "");
  EXPECT_EQ(Uri.Host(), "b");
  EXPECT_EQ(Uri.Port(), 0);
  EXPECT_EQ(Uri.Path(), "");
  EXPECT_TRUE(Uri.Params().empty());
  EXPECT_EQ(Uri.SourceUri(), "b");
}

TEST(TUri, MalformedInputRaisesTheConversionOrDuplicateError) {
  const char* ConvertErrors[] = {
      "http://srv:/x", "http://srv:", "http://srv:80a/x", "http://srv:-1/", "http://srv:65536",
      "http://srv:99999999999999/", "http://srv/?a=%", "http://srv/?a=%4", "http://srv/?a=%G0", "http://srv/?a=x%zz",
  };
  for (const char* Text : ConvertErrors) EXPECT_THROW(TUri{Text}, EConvertError) << Text;
  EXPECT_THROW(TUri("http://srv/?a=1&a=2"), EDuplicateUriParam);
  EXPECT_THROW(TUri("http://srv/?a&a=2"), EDuplicateUriParam);
}

TEST(TUri, PortBoundsAreAccepted) {
  EXPECT_EQ(TUri("http://srv:0/").Port(), 0);
  EXPECT_EQ(TUri("http://srv:65535/").Port(), 65535);
}

TEST(TUri, FailedParseLeavesWhatWasReadSoFar) {
  TUri Uri;
  EXPECT_THROW(Uri.Parse("HTTP://u@srv:x/p"), EConvertError);
  EXPECT_EQ(Uri.Protocol(), "http");
  EXPECT_EQ(Uri.UserName(), "u");
  EXPECT_EQ(Uri.Host(), "srv");
  EXPECT_EQ(Uri.Port(), 0);
  EXPECT_EQ(Uri.Path(), "");
}

// ---- Build -----------------------------------------------------------------------------------

TEST(TUri, BuildGivesTheParsedUrlBack) {
  const char* RoundTrips[] = {
      "http://srv/a?x=1", "http://srv", "https://u:p@srv:8443/dir/file.txt", "http://srv/dir/", "://srv/a",
  };
  for (const char* Text : RoundTrips) EXPECT_EQ(TUri(Text).Build(), Text);
}

TEST(TUri, BuildEncodesParametersAndKeepsTheOtherPartsAsTheyAre) {
  TUri Uri("http://srv/a?x=1");
  Uri.Params()["x"] = "a b";
  EXPECT_EQ(Uri.Build(), "http://srv/a?x=a%20b");
  Uri.Params()["y-1"] = "Я";
  EXPECT_EQ(Uri.Build(), "http://srv/a?x=a%20b&y%2D1=%D0%AF");
  EXPECT_EQ(Uri.ToString(), Uri.Build());
}

TEST(TUri, BuildFromProperties) {
  TUri Uri;
  EXPECT_EQ(Uri.Build(), "://");
  Uri.SetProtocol("HTTP");
  Uri.SetHost("srv");
  Uri.SetPath("/x/y");
  EXPECT_EQ(Uri.Build(), "http://srv/x/y");
  Uri.SetUserName("u");
  Uri.SetPort(8080);
  EXPECT_EQ(Uri.Build(), "http://u:@srv:8080/x/y");  // an empty password still has its ":"
  Uri.SetPassword("p");
  Uri.SetPath("");
  EXPECT_EQ(Uri.Build(), "http://u:p@srv:8080");
}

// ---- defaults and parameters -----------------------------------------------------------------

TEST(TUri, DefaultsApplyOnlyToMissingParts) {
  TUri Plain("srv/a");
  EXPECT_EQ(Plain.ProtocolOrDefault("http"), "http");
  EXPECT_EQ(Plain.PortOrDefault(80), 80);
  TUri Full("https://srv:8443/a");
  EXPECT_EQ(Full.ProtocolOrDefault("http"), "https");
  EXPECT_EQ(Full.PortOrDefault(80), 8443);
}

TEST(TUri, ParamByNameWithAndWithoutCase) {
  TUri Uri("http://srv/?Token=abc&ключ=%D0%B7");
  EXPECT_EQ(Uri.ParamByName("Token", false), "abc");
  EXPECT_EQ(Uri.ParamByName("token", false), "");
  EXPECT_EQ(Uri.ParamByName("TOKEN", true), "abc");
  EXPECT_EQ(Uri.ParamByName("КЛЮЧ", true), "з");
  EXPECT_EQ(Uri.ParamByName("missing", true), "");
}

TEST(TUri, SharedHandleFreesTheUri) {
  TSharedPtr<TUri> Uri(new TUri("http://srv/a"));
  TSharedPtr<TUri> Copy = Uri;
  EXPECT_EQ(Copy->Host(), "srv");
  EXPECT_EQ(Uri.ToString(), "http://srv/a");
}

// ---- text functions --------------------------------------------------------------------------

TEST(UrlEncode, KeepsOnlyAsciiLettersAndDigits) {
  struct TCase {
    const char* Text;
    const char* Encoded;
  };
  const TCase Cases[] = {
      {"Abc-1.txt", "Abc%2D1%2Etxt"}, {"a b", "a%20b"}, {"", ""}, {"Az09", "Az09"},
      {"А", "%D0%90"},                {"%+/?&=~_", "%25%2B%2F%3F%26%3D%7E%5F"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(UrlEncode(C.Text), C.Encoded) << C.Text;
    EXPECT_EQ(UrlDecode(C.Encoded), C.Text) << C.Encoded;
  }
}

TEST(UrlDecode, EscapesGiveBytesAndPlusStaysPlus) {
  EXPECT_EQ(UrlDecode("%D0%90"), "А");
  EXPECT_EQ(UrlDecode("%d0%b0"), "а");
  EXPECT_EQ(UrlDecode("a+b"), "a+b");
  EXPECT_EQ(UrlDecode("Привет%21"), "Привет!");
  EXPECT_EQ(UrlDecode(std::string("%00", 3)), std::string(1, '\0'));
}

TEST(UrlDecode, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(UrlDecode("%FF"), "\xEF\xBF\xBD");
  EXPECT_EQ(UrlDecode("a%D0"), "a\xEF\xBF\xBD");
  EXPECT_TRUE(IsValidUtf8(UrlDecode("%C0%AF%ED%A0%80")));
}

TEST(UrlDecode, MalformedEscapesRaise) {
  for (const char* Text : {"%", "%4", "a%4", "%G1", "%1G", "%%41", "%-1", "% 1"})
    EXPECT_THROW(UrlDecode(Text), EConvertError) << Text;
}

TEST(ExtractUrlFileName, TakesTheLastSegment) {
  struct TCase {
    const char* Url;
    const char* Name;
  };
  const TCase Cases[] = {
      {"http://srv/a/b.txt", "b.txt"}, {"b.txt", "b.txt"}, {"http://srv/dir/", ""},
      {"C:\\dir\\f.xml", "f.xml"},     {"a\\b/c", "c"},    {"", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ExtractUrlFileName(C.Url), C.Name) << C.Url;
}

TEST(UrlCredentials, AreRemovedOrMaskedFromTheAuthorityOnly) {
  struct TCase {
    const char* Url;
    const char* Without;
    const char* Masked;
  } Cases[] = {
      {"http://tester:secret@srv:8080/dav/", "http://srv:8080/dav/", "http://***@srv:8080/dav/"},
      {"HTTPS://u@srv/", "HTTPS://srv/", "HTTPS://***@srv/"},
      {"u:p@127.0.0.1:8080/dav/", "127.0.0.1:8080/dav/", "***@127.0.0.1:8080/dav/"},
      {"http://a:b@c@srv/x", "http://srv/x", "http://***@srv/x"},  // all of it, up to the last "@"
      {"http://srv/files/a@b.ru/x", "http://srv/files/a@b.ru/x", "http://srv/files/a@b.ru/x"},
      {"http://srv/?mail=a@b", "http://srv/?mail=a@b", "http://srv/?mail=a@b"},
      {"", "", ""},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(UrlWithoutCredentials(C.Url), C.Without) << C.Url;
    EXPECT_EQ(MaskUrlCredentials(C.Url), C.Masked) << C.Url;
  }
}

}  // namespace
}  // namespace Quellit
