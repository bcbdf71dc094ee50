// The document on the real, sandboxed engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "json/json_document.h"
#include "platform/script/sandboxed_script_engine.h"
#include "text/codepage.h"

namespace vt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Constructing a document calls the engine factory once, so each new document gets its own
// sandboxed engine and tests share no script state.
JsonDocument NewDocument() {
    return JsonDocument(SandboxedScriptEngines());
}

// A failed load is reported together with its text, but the document is still returned, so later
// expectations can show what the failure left behind.
JsonDocument Loaded(const Text& answer) {
    JsonDocument doc = NewDocument();
    EXPECT_TRUE(doc.Load(answer)) << answer;
    return doc;
}

// The document is created, loaded, read and destroyed all on the worker thread. Results travel
// back through the captured count and lines, which are read only after join.
TEST(JsonDocument, ReadsTheLinesOfAServiceAnswerOnAWorkerThread) {
    // Source files are UTF-8; the program's text is code page 936.
    const Text answer = Utf8ToCp936(
        R"({"log_id":1,"words_result_num":2,"words_result":[{"words":"你好"},{"words":"world"}]})");
    std::vector<Text> lines;
    int count = 0;
    std::thread worker([&] {
        JsonDocument doc = NewDocument();
        doc.Load(answer);
        count = doc.Count("words_result");
        for (int i = 0; i < count; ++i) {
            // Paths are script member expressions, so element i is addressed as
            // words_result[i].words.
            lines.push_back(doc.GetText("words_result[" + std::to_string(i) + "].words"));
        }
        doc.Destroy();
    });
    worker.join();
    EXPECT_EQ(count, 2);
    // GetText hands back code page 936 text, so the expected Chinese line is converted the same
    // way before comparing.
    EXPECT_THAT(lines, ElementsAre(Utf8ToCp936("你好"), "world"));
}

TEST(JsonDocument, TextRoundTripsThroughTheEngine) {
    JsonDocument doc = NewDocument();
    const Text chinese = Utf8ToCp936("识别结果：一二三");
    // Without the evaluate flag the text is stored as a quoted string literal, so it comes back
    // byte for byte.
    doc.SetText("line", chinese);
    EXPECT_EQ(doc.GetText("line"), chinese);
    // ToJson writes the string in the document's code page without escaping it, so the expected
    // JSON is the same bytes between quotes.
    EXPECT_EQ(doc.ToJson(), "{\"line\":\"" + chinese + "\"}");
    EXPECT_EQ(Cp936ToUtf8(doc.ToJson()), R"({"line":"识别结果：一二三"})");
}

// Characters beyond code page 936 cross the engine whole, written out or as JSON escapes (a
// surrogate pair for one beyond the Basic Multilingual Plane), and the engine's string length
// counts UTF-16 units as the script expects.
TEST(JsonDocument, CharactersBeyondCodePage936CrossTheEngine) {
    const Text answer = Utf8ToCp936(
        R"({"words_result":[{"words":"é©™✓ 𠀀😀"},{"words":"\u00e9\u2122\ud83d\ude00\ud840\udc00"}]})");
    JsonDocument doc = Loaded(answer);
    EXPECT_EQ(Cp936ToUtf8(doc.GetText("words_result[0].words")), "é©™✓ 𠀀😀");
    EXPECT_EQ(Cp936ToUtf8(doc.GetText("words_result[1].words")), "é™😀𠀀");
    // Appending .length asks the engine itself. é and ™ take one UTF-16 unit each and 😀 and 𠀀 two
    // each, so 1+1+2+2 = 6.
    EXPECT_EQ(doc.GetText("words_result[1].words.length"), "6");
    EXPECT_EQ(Cp936ToUtf8(doc.ToJson()),
              R"({"words_result":[{"words":"é©™✓ 𠀀😀"},{"words":"é™😀𠀀"}]})");
}

TEST(JsonDocument, CountAndGetTextEdgeCases) {
    JsonDocument lines = Loaded(R"({"words_result":[{"words":"A"},{"words":"B"}]})");
    EXPECT_EQ(lines.Count("words_result"), 2);
    EXPECT_EQ(lines.GetText("words_result[1].words"), "B");
    // Reading past the end yields undefined, which GetText turns into empty text.
    EXPECT_EQ(lines.GetText("words_result[2].words"), "");
    EXPECT_EQ(lines.GetText(""), "");  // "da." does not compile

    JsonDocument error = Loaded(R"({"error_code":17,"error_msg":"Open api daily request limit"})");
    // The absent member gives the for-in loop in get__count nothing to visit, so it returns its
    // starting value -2. A failed evaluation instead gives 0.
    EXPECT_EQ(error.Count("words_result"), -2);             // nothing to enumerate
    EXPECT_EQ(error.Count("error_msg.nothing.deeper"), 0);  // evaluation fails

    // A new document holds {}, whose only enumerated names are the two inherited ones listed by
    // MemberNames, so -2 + 2 = 0.
    EXPECT_EQ(NewDocument().Count(), 0);
    // Five names are enumerated, a, b and c plus the two inherited ones, so -2 + 5 = 3.
    EXPECT_EQ(Loaded(R"({"a":1,"b":[],"c":{}})").Count(), 3);

    JsonDocument array = Loaded(R"(["x",{"y":2}])");
    EXPECT_EQ(array.GetText("[0]"), "x");
    EXPECT_EQ(array.GetText("[1]", true), R"({"y":2})");
    EXPECT_EQ(array.Count("[0]"), 0);  // "da.[0]" does not compile
    // Two elements plus the two inherited names give -2 + 4 = 2.
    EXPECT_EQ(array.Count(), 2);
}

TEST(JsonDocument, ValuesAreConvertedByTheirType) {
    JsonDocument doc = Loaded(R"({"n":2.5,"t":true,"z":null,"s":"12","o":{"a":1},"l":[1,"x"]})");
    EXPECT_EQ(doc.GetText("n"), "2.5");
    EXPECT_EQ(doc.GetText("t"), "true");
    // null converts to empty text, not to "null".
    EXPECT_EQ(doc.GetText("z"), "");
    // An array converts to text by joining its elements with commas.
    EXPECT_EQ(doc.GetText("l"), "1,x");
    EXPECT_EQ(doc.GetElement(1, "l"), "x");
    EXPECT_EQ(doc.GetElement(5, "l"), "");
    // With the JSON flag the element is stringified, so the string keeps its quotes.
    EXPECT_EQ(doc.GetElement(1, "l", true), "\"x\"");
    EXPECT_EQ(doc.GetNumber("n"), 2.5);
    // GetNumber converts with script number rules, so numeric text parses to 12.
    EXPECT_EQ(doc.GetNumber("s"), 12);
    EXPECT_EQ(doc.GetNumber("missing"), 0);
    EXPECT_EQ(doc.GetNumber("o"), 0);  // NaN
    EXPECT_EQ(doc.GetJson("o"), R"({"a":1})");
    EXPECT_TRUE(doc.Has("o.a"));
    // Has compares with != null, so a null member counts as absent just like a missing one.
    EXPECT_FALSE(doc.Has("z"));
    EXPECT_FALSE(doc.Has("missing"));
    EXPECT_FALSE(doc.Has("missing.deeper"));
}

TEST(JsonDocument, KindOfEveryValue) {
    JsonDocument doc = Loaded(R"({"n":1,"s":"x","o":{},"l":[],"z":null,"b":false})");
    // Kind codes: 0 for null or missing, -1 boolean, 2 number, 4 object, 5 array, 6 string.
    // Objects and arrays both have typeof object and are told apart by whether a map member
    // exists.
    const std::vector<std::pair<Text, int>> cases = {{"n", 2}, {"s", 6},  {"o", 4},      {"l", 5},
                                                     {"z", 0}, {"b", -1}, {"missing", 0}};
    for (const auto& [path, kind] : cases) EXPECT_EQ(doc.KindOf(path), kind) << path;
    // With no path the root {} is asked, which is an object.
    EXPECT_EQ(doc.KindOf(), 4);
}

// Reset rebuilds the root only for kinds 0, 4 and 5. Any other kind evaluates nothing, so the
// loaded {"a":1} stays.
TEST(JsonDocument, ResetKinds) {
    const std::vector<std::pair<int, Text>> cases = {
        {0, "null"}, {1, R"({"a":1})"}, {2, R"({"a":1})"}, {3, R"({"a":1})"},
        {4, "{}"},   {5, "[]"},         {6, R"({"a":1})"}};
    for (const auto& [kind, json] : cases) {
        JsonDocument doc = Loaded(R"({"a":1})");
        doc.Reset(kind);
        EXPECT_EQ(doc.ToJson(), json) << kind;
    }
}

TEST(JsonDocument, ChangingMembersAndElements) {
    JsonDocument doc = NewDocument();
    // With the evaluate flag the text is wrapped in eval(...) and empty text is replaced by {}, so
    // "empty" ends as an object.
    doc.SetText("empty", "", true);
    doc.SetText("list", "[1,2]", true);
    doc.SetText("quoted", "[1,2]");
    doc.SetNumber("half", 0.5);
    // SetExpression writes the expression unquoted, so sum holds 3 until it is deleted below.
    doc.SetExpression("sum", "1+2");
    doc.Append("x", "list");
    // The raw flag pushes the text as a script value, so the element is an object and not the
    // string "{}".
    doc.Append("{}", "list", true);
    doc.SetNumber("scalar", 1);
    doc.Append("first", "scalar");  // a member that is no array becomes one
    doc.Append("lost", "missing");  // "da.missing.map" fails: nothing happens
    doc.DeleteMember("sum");
    EXPECT_EQ(doc.ToJson(),
              R"({"empty":{},"list":[1,2,"x",{}],"quoted":"[1,2]","half":0.5,"scalar":["first"]})");

    // The raw root replaces the whole document with an array, and the element calls below address
    // da[i].
    doc.SetRoot("[10,20,30]", true);
    doc.SetElement(0, "a");
    doc.SetElement(3, "4", true);
    // Before this the array is ["a",20,30,4], because index 3 was one past the end and so was
    // appended. Removing index 1 drops 20.
    doc.RemoveElement(1);
    EXPECT_EQ(doc.ToJson(), R"(["a",30,4])");
    doc.Clear();
    EXPECT_EQ(doc.ToJson(), "{}");
    doc.SetRoot("it's");  // the apostrophe ends the quoted text early: nothing happens
    EXPECT_EQ(doc.ToJson(), "{}");
}

TEST(JsonDocument, MemberNamesIncludeTheInheritedPair) {
    JsonDocument doc = Loaded(R"({"a":1,"b":{"c":2}})");
    std::vector<Text> names = {"stale"};
    // The vector is emptied first, so the stale entry disappears. The for-in loop also reports the
    // two members every object has here.
    doc.MemberNames(names);
    EXPECT_THAT(names, ElementsAre("a", "b", "toJSONString", "parseJSON"));
    doc.MemberNames(names, "b");
    EXPECT_THAT(names, ElementsAre("c", "toJSONString", "parseJSON"));
    // The path fails to evaluate, which leaves the list empty rather than stale.
    doc.MemberNames(names, "b.c.d");
    EXPECT_THAT(names, IsEmpty());
    EXPECT_EQ(doc.GetText("ary"), "");  // reset after use
}

TEST(JsonDocument, LoadFailures) {
    // A text that does not evaluate leaves null; "" and "undefined" evaluate to undefined.
    const std::vector<std::pair<Text, Text>> cases = {
        {R"({"a":)", "null"}, {"{a:1}}", "null"}, {"null", "null"}, {"", ""}, {"undefined", ""}};
    for (const auto& [answer, json] : cases) {
        // Each case starts from a loaded document, which shows that a failed load replaces the old
        // content instead of keeping it.
        JsonDocument doc = Loaded(R"({"old":1})");
        // Load reports false whenever the root ends up null or undefined, even for the literal
        // text null.
        EXPECT_FALSE(doc.Load(answer)) << answer;
        EXPECT_EQ(doc.ToJson(), json) << answer;
        // With a null or undefined root the for-in loop visits nothing, so Count reports -2.
        EXPECT_EQ(doc.Count(), -2) << answer;
    }
    // Load evaluates the text as a script, so unquoted names, single quotes and trailing commas
    // are accepted.
    EXPECT_TRUE(NewDocument().Load("{a:1, 'b':[2,]}"));  // script literals, not only JSON
}

TEST(JsonDocument, CopySharesTheValueAndSubDocumentCopiesIt) {
    JsonDocument doc = Loaded(R"({"inner":{"x":1}})");
    // Copy shares the engine and its variable, so a change through either document is seen through
    // the other.
    JsonDocument copy = doc.Copy();
    copy.SetNumber("inner.x", 2);
    EXPECT_EQ(doc.GetNumber("inner.x"), 2);

    // GetSubDocument serialises the member and loads that text into a new engine, so later changes
    // stay apart.
    JsonDocument sub = doc.GetSubDocument("inner");
    EXPECT_EQ(sub.ToJson(), R"({"x":2})");
    sub.SetNumber("x", 3);
    EXPECT_EQ(doc.GetNumber("inner.x"), 2);

    // After Destroy the copy keeps the engine, while the destroyed document gives its empty
    // result, 0.
    doc.Destroy();
    EXPECT_EQ(copy.GetNumber("inner.x"), 2);
    EXPECT_EQ(doc.GetNumber("inner.x"), 0);
}

}  // namespace
}  // namespace vt
