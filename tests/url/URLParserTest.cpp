// The URL parser: scheme table, creation forms, accessors, printing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VectorFile.h"
#include "support/TestPaths.h"
#include "webstep/platform/CodePage.h"
#include "webstep/url/URLParser.h"

using namespace webstep::platform;

TEST(URLParser, FullExampleSplitsAndPrintsWithoutDefaultPort) {
    CURLParser u("http://host:80/a/b.html?x=1#top");
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetProtocol(), "http");
    EXPECT_EQ(u.GetHost(), "host");
    EXPECT_EQ(u.GetPortInt(), 80u);
    EXPECT_EQ(u.GetPortString(), "80");
    EXPECT_EQ(u.GetServer(), "host");
    EXPECT_EQ(u.GetPath(), "/a/");
    EXPECT_EQ(u.GetFile(), "b.html");
    EXPECT_EQ(u.GetSearch(), "x=1");
    EXPECT_EQ(u.GetLabel(), "top");
    EXPECT_EQ(u.GetFullURL(), "http://host/a/b.html");
    EXPECT_EQ(u.GetFullURLWithSearch(), "http://host/a/b.html?x=1");
    EXPECT_EQ(u.GetFullURLWithLabelAndSearch(), "http://host/a/b.html?x=1#top");
    EXPECT_TRUE(u.HasExplicitPort());
}

TEST(URLParser, NonDefaultPortIsPrintedDefaultPortIsNot) {
    CURLParser a("https://host:8443/");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetPortInt(), 8443u);
    EXPECT_EQ(a.GetServer(), "host:8443");
    EXPECT_EQ(a.GetFullURL(), "https://host:8443/");
    CURLParser b("https://host/");
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetPortInt(), 443u);
    EXPECT_EQ(b.GetServer(), "host");
    EXPECT_EQ(b.GetFullURL(), "https://host/");
    EXPECT_FALSE(b.HasExplicitPort());
}

TEST(URLParser, BareFragmentOrQueryIsNotAnAbsoluteURL) {
    EXPECT_FALSE(CURLParser("#top").IsValid());
    EXPECT_FALSE(CURLParser("?q").IsValid());
    EXPECT_FALSE(CURLParser(static_cast<const char*>(nullptr)).IsValid());
    CURLParser u("#top");
    EXPECT_EQ(u.GetHost(), "");
    EXPECT_EQ(u.GetProtocol(), "");
    EXPECT_EQ(u.GetPortInt(), 0u);
    EXPECT_EQ(u.GetFullURL(), "");
}

TEST(URLParser, NormalisingDropsDotSegments) {
    MString p = "/x/./y/";
    CURLParser::NormalizePath(p);
    EXPECT_EQ(p, "/x/y/");
}

TEST(URLParser, NormalisingKeepsTheSegmentBeforeDotDot) {
    MString p = "/x/../y";
    CURLParser::NormalizePath(p);
    EXPECT_EQ(p, "/x/y");
    MString q = "a/../b";
    CURLParser::NormalizePath(q);
    EXPECT_EQ(q, "a/b");
}

TEST(URLParser, NormalisingDropsTrailingDotDotAndDot) {
    MString p = "/a/b/..";
    CURLParser::NormalizePath(p);
    EXPECT_EQ(p, "/a/b/");
    MString q = "/a/.";
    CURLParser::NormalizePath(q);
    EXPECT_EQ(q, "/a/");
}

TEST(URLParser, NormalisingPassesOverUncServer) {
    MString p = "\\\\srv\\.\\a";
    CURLParser::NormalizePath(p);
    EXPECT_EQ(p, "\\\\srv\\a");
    MString q = "\\\\..\\.\\a";
    CURLParser::NormalizePath(q);
    EXPECT_EQ(q, "\\\\..\\a");
}

TEST(URLParser, NormalisingKeepsRepeatedSeparatorsAndDottedNames) {
    MString p = "/a//b/.x/..y/...";
    CURLParser::NormalizePath(p);
    EXPECT_EQ(p, "/a//b/.x/..y/...");
    MString empty;
    CURLParser::NormalizePath(empty);
    EXPECT_EQ(empty, "");
}

namespace {
// A splitter that returns a fixed path, to reach the directory/file split
// of paths that the platform splitter would not produce.
MString gFakePath;
BOOL FakeCrack(LPCSTR url, DWORD, DWORD, URL_COMPONENTSA* uc) {
    static const char scheme[] = "http";
    uc->lpszScheme = const_cast<char*>(scheme);
    uc->dwSchemeLength = 4;
    uc->lpszHostName = const_cast<char*>(url);
    uc->dwHostNameLength = 0;
    uc->dwUserNameLength = uc->dwPasswordLength = uc->dwExtraInfoLength = 0;
    uc->lpszUrlPath = const_cast<char*>(gFakePath.c_str());
    uc->dwUrlPathLength = static_cast<DWORD>(gFakePath.size());
    uc->nPort = 0;
    return TRUE;
}
int gCrackCalls = 0;
BOOL FailingCrack(LPCSTR, DWORD, DWORD, URL_COMPONENTSA*) {
    ++gCrackCalls;
    return FALSE;
}
}  // namespace

TEST(URLParser, DrivePathDividesIntoDriveAndFile) {
    gFakePath = "C:report.txt";
    CURLParser::SetInternetCrackURLFunc(&FakeCrack);
    CURLParser u("http://whatever/");
    CURLParser::ResetInternetCrackURLFunc();
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetPath(), "C:");
    EXPECT_EQ(u.GetFile(), "report.txt");
    EXPECT_EQ(u.GetPortInt(), 80u);  // 0 from the splitter becomes the default port
}

TEST(URLParser, ShortPathWithoutSeparatorIsAllFile) {
    gFakePath = "C:";
    CURLParser::SetInternetCrackURLFunc(&FakeCrack);
    CURLParser u("http://whatever/");
    CURLParser::ResetInternetCrackURLFunc();
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetPath(), "");
    EXPECT_EQ(u.GetFile(), "C:");
}

TEST(URLParser, ReplacedSplitterIsUsedAndItsFailureFailsCreation) {
    gCrackCalls = 0;
    CURLParser::SetInternetCrackURLFunc(&FailingCrack);
    CURLParser u("http://host/a");
    CURLParser::ResetInternetCrackURLFunc();
    EXPECT_EQ(gCrackCalls, 1);
    EXPECT_FALSE(u.IsValid());
    EXPECT_TRUE(CURLParser("http://host/a").IsValid());
}

TEST(URLParser, PathWithSearchOfALabelOnlyURLEndsInBareQuestionMark) {
    CURLParser u("http://h/p#frag");
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetFullPathWithSearch(), "/p?");
    EXPECT_EQ(u.GetFullPathWithLabel(), "/p#frag");
    EXPECT_EQ(u.GetFullPathWithLabelAndSearch(), "/p#frag");
    EXPECT_EQ(u.GetFullPath(), "/p");
    EXPECT_EQ(u.GetSearch(), "");
    EXPECT_EQ(u.GetLabel(), "frag");
}

TEST(URLParser, LoneQuestionMarkIsKeptInPathWithLabelAndSearch) {
    CURLParser u("http://h/p?");
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetFullPathWithLabelAndSearch(), "/p?");
    EXPECT_EQ(u.GetFullPathWithSearch(), "/p?");
}

TEST(URLParser, UnknownSchemeIsNotWellKnown) {
    CURLParser u("foo:bar");
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetProtocol(), "unknown");
    EXPECT_FALSE(u.IsWellKnownScheme());
    EXPECT_EQ(u.GetFile(), "bar");
    EXPECT_EQ(u.GetFullURL(), "unknown:bar");
    EXPECT_TRUE(CURLParser("http://a/").IsWellKnownScheme());
    EXPECT_FALSE(CURLParser().IsWellKnownScheme());
}

TEST(URLParser, UserInformationIsPrintedOnlyWithItsOption) {
    CURLParser u("http://joe:secret@host:81/x?q#l");
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetUserNameA(), "joe");
    EXPECT_EQ(u.GetMail(), "joe");
    EXPECT_EQ(u.GetPassword(), "secret");
    MString text;
    int length = u.ToStringRep(text, CURLParser::USERINFO | CURLParser::LABEL | CURLParser::SEARCH);
    EXPECT_EQ(length, static_cast<int>(text.size()));
    EXPECT_EQ(text, "http://joe:secret@host:81/x?q#l");
    u.ToStringRep(text, CURLParser::USERINFO);
    EXPECT_EQ(text, "http://joe:secret@host:81/x");
    u.ToStringRep(text, CURLParser::LABEL);
    EXPECT_EQ(text, "http://host:81/x#l");  // a label suppresses the search
    CURLParser noLabel("http://host/x?q");
    noLabel.ToStringRep(text, CURLParser::LABEL);
    EXPECT_EQ(text, "http://host/x?q");  // without a label the search is printed
    noLabel.ToStringRep(text, 0);
    EXPECT_EQ(text, "http://host/x");
    u.ToStringRep(text, CURLParser::SEARCH);
    EXPECT_EQ(text, "http://host:81/x?q");
    EXPECT_GE(u.EstimateStringRepSize(7),
              static_cast<int>(MString("http://joe:secret@host:81/x?q#l").size()));
}

TEST(URLParser, UserWithoutPasswordPrintsNoColon) {
    CURLParser u("ftp://anon@files/pub/");
    ASSERT_TRUE(u.IsValid());
    MString text;
    u.ToStringRep(text, CURLParser::USERINFO);
    EXPECT_EQ(text, "ftp://anon@files/pub/");
    EXPECT_EQ(u.GetPortInt(), 21u);
}

TEST(URLParser, EstimateCountsEveryPart) {
    CURLParser u("http://h/dir/f?s#l");
    ASSERT_TRUE(u.IsValid());
    // "http" + "h" + 10, "/dir/" + "f" + 1, extra "?s#l"
    EXPECT_EQ(u.EstimateStringRepSize(0), 4 + 1 + 10 + 5 + 1 + 1);
    EXPECT_EQ(u.EstimateStringRepSize(CURLParser::SEARCH), 4 + 1 + 10 + 5 + 1 + 1 + 4);
    EXPECT_EQ(u.EstimateStringRepSize(CURLParser::USERINFO), 4 + 1 + 10 + 2 + 5 + 1 + 1);
}

TEST(URLParser, RelativeCreationResolvesAgainstBase) {
    CURLParser base("http://example.com/dir/page.html?x=1#frag");
    ASSERT_TRUE(base.IsValid());
    CURLParser rel(base, "../a/b.gif");
    ASSERT_TRUE(rel.IsValid());
    EXPECT_EQ(rel.GetFullURL(), "http://example.com/a/b.gif");
    CURLParser q(base, "?y=2");
    ASSERT_TRUE(q.IsValid());
    EXPECT_EQ(q.GetFullURLWithSearch(), "http://example.com/dir/?y=2");
    CURLParser abs(base, "https://other/x");
    EXPECT_EQ(abs.GetFullURL(), "https://other/x");
}

TEST(URLParser, RelativeCreationDropsUserInformationOfBase) {
    CURLParser base("http://joe:pw@example.com/dir/");
    ASSERT_TRUE(base.IsValid());
    CURLParser rel(base, "x.html");
    ASSERT_TRUE(rel.IsValid());
    EXPECT_EQ(rel.GetUserNameA(), "");
    EXPECT_EQ(rel.GetHost(), "example.com");
}

TEST(URLParser, RelativeCreationWithInvalidBaseIsAbsolute) {
    CURLParser invalid;
    CURLParser u(invalid, "http://h/p");
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetHost(), "h");
    EXPECT_FALSE(CURLParser(invalid, "rel/p").IsValid());
}

TEST(URLParser, ExplicitPortFlagIsAPlainSubstringTest) {
    EXPECT_TRUE(CURLParser("http://h/a:80/b").HasExplicitPort());
    EXPECT_FALSE(CURLParser("http://h/a/b").HasExplicitPort());
    EXPECT_TRUE(CURLParser("http://h:8080/").HasExplicitPort());
    CURLParser base("http://h:8080/d/");
    CURLParser rel(base, "x");
    EXPECT_TRUE(rel.HasExplicitPort());  // sought in the combined text
}

TEST(URLParser, CreationFromServerAndFullPath) {
    CURLParser a("host:8080", "/p/f.html", "");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetFullURL(), "http://host:8080/p/f.html");
    CURLParser b("host", "/x", "ftp");
    EXPECT_EQ(b.GetFullURL(), "ftp://host/x");
    EXPECT_FALSE(CURLParser("host", "/x", "gopherx").IsValid());
    CURLParser c("host", 8443u, "/s", "https");
    EXPECT_EQ(c.GetFullURL(), "https://host:8443/s");
    CURLParser d("host", 80u, "/s", nullptr);
    EXPECT_EQ(d.GetFullURL(), "http://host/s");
}

TEST(URLParser, CreationFromPartsJoinsSixthPartWithAt) {
    CURLParser a("srv", "/p", "ignored", "http", "u:pw", "six", "q=1");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetUserNameA(), "u");
    EXPECT_EQ(a.GetPassword(), "pw");
    EXPECT_EQ(a.GetSearch(), "q=1@six");
    CURLParser b("srv", 81u, "/p", nullptr, "", nullptr, nullptr, nullptr);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetFullURL(), "http://srv:81/p");
    EXPECT_FALSE(CURLParser("srv", "/p", nullptr, "nope", nullptr, nullptr, nullptr).IsValid());
}

TEST(URLParser, SimplifiedHostFollowsTheLabelRules) {
    EXPECT_EQ(CURLParser("http://www.alpha.co.uk/").GetSimplifiedHost(), "alpha");
    EXPECT_EQ(CURLParser("http://www.mail.alpha.com/").GetSimplifiedHost(), "mail_alpha");
    EXPECT_EQ(CURLParser("http://alpha.com/").GetSimplifiedHost(), "alpha");
    EXPECT_EQ(CURLParser("http://alpha.uk/").GetSimplifiedHost(), "alpha");
    EXPECT_EQ(CURLParser("http://localhost/").GetSimplifiedHost(), "localhost");
    EXPECT_EQ(CURLParser("http://a.b.c.de/").GetSimplifiedHost(), "b_c");
    EXPECT_EQ(CURLParser("http://a.bcd/").GetSimplifiedHost(), "bcd");
    EXPECT_EQ(CURLParser("mailto:joe").GetSimplifiedHost(), "mailto");
    EXPECT_EQ(CURLParser().GetSimplifiedHost(), "");
}

TEST(URLParser, CopyKeepsEveryField) {
    CURLParser a("http://u:p@h:81/d/f?s#l");
    CURLParser b(a);
    CURLParser c;
    c = a;
    for (const CURLParser* x : {&b, &c}) {
        EXPECT_EQ(x->GetFullURLWithLabelAndSearch(), a.GetFullURLWithLabelAndSearch());
        EXPECT_EQ(x->GetPassword(), "p");
        EXPECT_EQ(x->HasExplicitPort(), a.HasExplicitPort());
    }
}

TEST(URLParser, EveryInstanceOfTheSchemeTableSharesOneArray) {
    SchemeDescr* first;
    {
        InternetSchemeMap a;
        first = a.GetDescr(3L);
    }
    InternetSchemeMap b;
    EXPECT_EQ(b.GetDescr(3L), first);  // a destroyed instance did not release the table
    EXPECT_EQ(b.GetDescr("http"), first);
    EXPECT_EQ(&TheInternetSchemeMap(), &InternetSchemeMap::Instance());
}

TEST(URLParser, SchemeTableHasTwelveEntriesInTagOrder) {
    InternetSchemeMap map;
    EXPECT_EQ(InternetSchemeMap::m_SchemeDescrArraySize, 12);
    const char* names[] = {"unknown", "ftp",    "gopher", "http",   "https",      "file",
                           "news",    "mailto", "socks",  "telnet", "javascript", "term"};
    for (long i = 0; i < 12; ++i) {
        SchemeDescr* d = map.GetDescr(i);
        EXPECT_EQ(d->name, names[i]);
        EXPECT_EQ(map.GetTag(d), i);
        EXPECT_EQ(map.GetDescr(names[i]), d);
        EXPECT_EQ(d->hierarchical, d->separator == "://" ? 1 : 0);
    }
    EXPECT_EQ(map.GetDescr("gopher")->defaultPort, 70);
    EXPECT_EQ(map.GetDescr("socks")->defaultPort, 1080);
    EXPECT_TRUE(map.IsUnknown(map.GetDescr("HTTP")));  // case-sensitive names
    EXPECT_TRUE(map.IsUnknown(map.GetDescr("nope")));
}

TEST(URLParser, HugeURLIsParsedThroughTheBufferRetry) {
    MString url = "http://host/" + MString(5000, 'a') + "/f.html?" + MString(3000, 'q');
    CURLParser u(url.c_str());
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetFile(), "f.html");
    EXPECT_EQ(u.GetSearch().size(), 3000u);
    EXPECT_EQ(u.GetFullURLWithSearch(), url);
}

TEST(URLParser, EmptyAndGarbageInputsFailCleanly) {
    EXPECT_FALSE(CURLParser("").IsValid());
    EXPECT_FALSE(CURLParser("no scheme here").IsValid());
    EXPECT_FALSE(CURLParser("\x01\x02\x7f").IsValid());
}

// What the parser must hold for a text that the splitter takes apart:
// the split parts, with the path normalised and divided. Empty when the
// parser agrees, else a description of the difference.
std::string DisagreementWithSplit(const CURLParser& u, const MString& text) {
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof uc;
    uc.dwSchemeLength = uc.dwHostNameLength = uc.dwUserNameLength = uc.dwPasswordLength =
        uc.dwUrlPathLength = uc.dwExtraInfoLength = DWORD(-1);
    if (!InternetCrackUrlA(text.c_str(), 0, 0, &uc))
        return u.IsValid() ? "valid although the text cannot be split" : "";
    if (!u.IsValid())
        return "not valid although the text can be split";
    auto piece = [](const char* p, DWORD n) { return p && n ? MString(p, n) : MString(); };
    MString path = piece(uc.lpszUrlPath, uc.dwUrlPathLength);
    CURLParser::NormalizePath(path);
    InternetSchemeMap& map = TheInternetSchemeMap();
    MString protocol = map.GetDescr(piece(uc.lpszScheme, uc.dwSchemeLength).c_str())->name;
    unsigned port = uc.nPort ? uc.nPort : map.GetDescr(protocol.c_str())->defaultPort;
    std::string diff;
    auto check = [&](const char* what, const MString& got, const MString& want) {
        if (got != want)
            diff += std::string(what) + " '" + webstep::test::Escaped(got) + "' != '" +
                    webstep::test::Escaped(want) + "' ";
    };
    check("protocol", u.GetProtocol(), protocol);
    check("host", u.GetHost(), piece(uc.lpszHostName, uc.dwHostNameLength));
    check("user", u.GetUserNameA(), piece(uc.lpszUserName, uc.dwUserNameLength));
    check("password", u.GetPassword(), piece(uc.lpszPassword, uc.dwPasswordLength));
    check("full path", u.GetFullPath(), path);
    check("extra", u.GetExtraInfo(), piece(uc.lpszExtraInfo, uc.dwExtraInfoLength));
    check("port", u.GetPortString(), std::to_string(port));
    check("path+file", u.GetPath() + u.GetFile(), path);
    return diff;
}

// For every recorded canonical answer, the parser built from the original
// text agrees with the splitter applied to that answer.
TEST(URLParser, AccessorsAgreeWithCanonicalisedAndSplitVectors) {
    auto rows = webstep::test::ReadVectorFile(
        webstep::test::RequireShared("vectors/wininet-canon.tsv").string());
    int checked = 0, mismatches = 0;
    std::string report;
    for (const auto& row : rows) {
        const std::string url = row.fields[1] ? *row.fields[1] : "";
        const std::string recorded = row.fields[8] ? *row.fields[8] : "";
        if (url.empty() || url[0] == '#' || url[0] == '?')
            continue;
        ++checked;
        std::string diff = DisagreementWithSplit(CURLParser(url.c_str()), recorded);
        if (!diff.empty() && ++mismatches < 20)
            report += webstep::test::Escaped(url) + ": " + diff + "\n";
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(mismatches, 0) << report;
}

// For every recorded combination whose base parses, relative creation
// agrees with the splitter applied to the base (as the parser prints it)
// combined with the relative text, and the explicit-port flag is sought in
// that combined text.
TEST(URLParser, RelativeCreationAgreesWithCombinedAndSplitVectors) {
    auto rows = webstep::test::ReadVectorFile(
        webstep::test::RequireShared("vectors/wininet-combine.tsv").string());
    int checked = 0, mismatches = 0;
    std::string report;
    for (const auto& row : rows) {
        const std::string base = row.fields[1] ? *row.fields[1] : "";
        const std::string rel = row.fields[2] ? *row.fields[2] : "";
        CURLParser b(base.c_str());
        if (!b.IsValid())
            continue;
        ++checked;
        CURLParser r(b, rel.c_str());
        MString printed = b.GetFullURLWithLabelAndSearch();
        std::vector<char> buf(printed.size() + rel.size() + 1024);
        DWORD len = static_cast<DWORD>(buf.size());
        ASSERT_TRUE(
            InternetCombineUrlA(printed.c_str(), rel.c_str(), buf.data(), &len, ICU_NO_ENCODE));
        MString combined(buf.data(), len);
        std::string diff = DisagreementWithSplit(r, combined);
        if (r.IsValid() &&
            r.HasExplicitPort() != (combined.find(":" + r.GetPortString()) != MString::npos))
            diff += "explicit port flag";
        if (!diff.empty() && ++mismatches < 20)
            report += webstep::test::Escaped(base) + " + " + webstep::test::Escaped(rel) + ": " +
                      diff + "\n";
    }
    EXPECT_GT(checked, 800);
    EXPECT_EQ(mismatches, 0) << report;
}

// In a double-byte code page a trail byte equal to "\" is never a separator.
TEST(URLParser, NormalisingNeverSplitsADoubleByteCharacter) {
    webstep::platform::SetProcessCodePage(webstep::platform::CP_GBK);
    MString p = "/a\x81\\./b";
    CURLParser::NormalizePath(p);
    MString q = "/a/\x81\\/./b";
    CURLParser::NormalizePath(q);
    webstep::platform::SetProcessCodePage(0);
    EXPECT_EQ(p, "/a\x81\\./b");
    EXPECT_EQ(q, "/a/\x81\\/b");
}

TEST(URLParser, DivisionSkipsTrailBytesThatLookLikeSeparators) {
    webstep::platform::SetProcessCodePage(webstep::platform::CP_GBK);
    gFakePath = "/dir/\x81\\name";
    CURLParser::SetInternetCrackURLFunc(&FakeCrack);
    CURLParser u("http://whatever/");
    CURLParser::ResetInternetCrackURLFunc();
    webstep::platform::SetProcessCodePage(0);
    ASSERT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetPath(), "/dir/");
    EXPECT_EQ(u.GetFile(), "\x81\\name");
}

TEST(URLParser, RandomTextsNeverBreakTheParser) {
    const char alphabet[] = "abcHT:/\\\\.?#@%|; \t\x81\xE4-0123";
    unsigned state = 777;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    CURLParser base("http://www.example.com/dir/page.html?x=1");
    int valid = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = next() % 2 ? "http://" : "";
        int n = next() % 30;
        for (int i = 0; i < n; ++i)
            text += alphabet[next() % (sizeof alphabet - 1)];
        for (const CURLParser& u : {CURLParser(text.c_str()), CURLParser(base, text.c_str())}) {
            MString all = u.GetProtocol() + u.GetHost() + u.GetServer() + u.GetPath() +
                          u.GetFile() + u.GetSearch() + u.GetLabel() +
                          u.GetFullPathWithLabelAndSearch() + u.GetFullPathWithSearch() +
                          u.GetFullURLWithLabelAndSearch() + u.GetSimplifiedHost();
            if (u.IsValid()) {
                ++valid;
                MString full;
                ASSERT_LE(u.ToStringRep(full, 7), u.EstimateStringRepSize(7));
            } else {
                ASSERT_TRUE(all.empty());
            }
        }
    }
    EXPECT_GT(valid, 1000);
}

TEST(URLParser, CreateResolvesWithoutTestingTheBase) {
    CURLParser invalid;
    CURLParser u;
    EXPECT_EQ(u.Create(invalid, "http://h/p"), 1);
    EXPECT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetHost(), "h");
    CURLParser base("http://h/d/");
    EXPECT_EQ(u.Create(base, "x.html"), 1);
    EXPECT_EQ(u.GetFullURL(), "http://h/d/x.html");
    EXPECT_EQ(u.Create(base, nullptr), 0);
    EXPECT_FALSE(u.IsValid());
    EXPECT_EQ(u.GetHost(), "");
}

TEST(URLParser, LabelOptionAloneLetsALabelSuppressTheSearch) {
    CURLParser u("http://h/p?s#l");
    MString text;
    u.ToStringRep(text, CURLParser::LABEL);
    EXPECT_EQ(text, "http://h/p#l");
    u.ToStringRep(text, CURLParser::SEARCH);
    EXPECT_EQ(text, "http://h/p?s");
}
