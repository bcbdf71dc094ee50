// The script texts each operation hands the engine, recorded in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "json/json_document.h"
#include "json/setup_script.h"
#include "support/recording_script_engine.h"

namespace vt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using test::Call;
using test::RecordingEngine;

// Every engine appends each script text it receives to one shared calls list, so a test can
// compare the exact sequence an operation sends.
class JsonDocumentTexts : public ::testing::Test {
  protected:
    // A document whose setup calls are already recorded and cleared.
    JsonDocument NewDocument() {
        JsonDocument doc(Engines());
        // Construction already sends the setup script and the initial root. Clearing here leaves
        // only what the operation under test adds.
        calls.clear();
        return doc;
    }
    // Each factory call makes a recording engine that writes into calls and keeps its raw pointer.
    // Tests then set the engine's answers while the document owns it through the returned
    // unique_ptr.
    ScriptEngineFactory Engines() {
        return [this] {
            auto engine = std::make_unique<RecordingEngine>(calls);
            engines.push_back(engine.get());
            return engine;
        };
    }

    // A single list for all engines, so a sub-document's engine records into the same sequence as
    // its parent.
    std::vector<Call> calls;
    // Kept in creation order. engines.back() is the engine the latest document received, and the
    // size counts factory calls.
    std::vector<RecordingEngine*> engines;
};

TEST_F(JsonDocumentTexts, SetupScriptStartsWithTheCountingFunction) {
    const Text counting =
        "function get__count(c){\r\n\tvar i=-2;\r\n\tfor (v in c) i++;\r\n\treturn i;\r\n}\r\n\r\n";
    // The counting function starts at -2 to discount the two inherited names that MemberNames also
    // lists. That is why Count reports -2 when there is nothing to enumerate.
    EXPECT_EQ(SetupScript().substr(0, counting.size()), counting);
}

// One table row: a label for failure messages, the operation to run and the exact calls it must
// produce.
struct OperationCase {
    const char* label;
    std::function<void(JsonDocument&)> operation;
    std::vector<Call> expected;
};

TEST_F(JsonDocumentTexts, EachOperationEvaluatesItsText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // GetText joins a path to da with a dot unless it starts with a bracket, while Count always
    // uses the dot. Plain text is single-quoted and raw text is inserted as is. Numbers appear as
    // 0.1, 1e+300, NaN or -Infinity, and each read uses EvalText, EvalNumber or EvalBoolean
    // according to the result type.
    const std::vector<OperationCase> cases = {
        {"ToJson", [](JsonDocument& d) { d.ToJson(); }, {{"EvalText", "JSON.stringify(da)"}}},
        {"Clear", [](JsonDocument& d) { d.Clear(); }, {{"Eval", "da={}"}}},
        {"SetText", [](JsonDocument& d) { d.SetText("a.b", "x y"); }, {{"Eval", "da.a.b='x y'"}}},
        {"SetText evaluate",
         [](JsonDocument& d) { d.SetText("a", "[1]", true); },
         {{"Eval", "da.a= eval([1])"}}},
        {"SetText evaluate empty",
         [](JsonDocument& d) { d.SetText("a", "", true); },
         {{"Eval", "da.a= eval({})"}}},
        {"SetExpression",
         [](JsonDocument& d) { d.SetExpression("a", "1+2"); },
         {{"Eval", "da.a=1+2"}}},
        {"SetNumber fraction",
         [](JsonDocument& d) { d.SetNumber("n", 0.1); },
         {{"Eval", "da.n=0.1"}}},
        {"SetNumber whole", [](JsonDocument& d) { d.SetNumber("n", -2); }, {{"Eval", "da.n=-2"}}},
        {"SetNumber large",
         [](JsonDocument& d) { d.SetNumber("n", 1e300); },
         {{"Eval", "da.n=1e+300"}}},
        {"SetNumber NaN", [=](JsonDocument& d) { d.SetNumber("n", nan); }, {{"Eval", "da.n=NaN"}}},
        {"SetNumber infinite",
         [](JsonDocument& d) { d.SetNumber("n", -HUGE_VAL); },
         {{"Eval", "da.n=-Infinity"}}},
        {"GetNumber", [](JsonDocument& d) { d.GetNumber("n"); }, {{"EvalNumber", "da.n"}}},
        {"GetJson",
         [](JsonDocument& d) { d.GetJson("a"); },
         {{"EvalText", "JSON.stringify(da.a)"}}},
        {"GetText", [](JsonDocument& d) { d.GetText("a.b"); }, {{"EvalText", "da.a.b"}}},
        {"GetText index", [](JsonDocument& d) { d.GetText("[0]"); }, {{"EvalText", "da[0]"}}},
        {"GetText empty path", [](JsonDocument& d) { d.GetText(""); }, {{"EvalText", "da."}}},
        {"GetText as JSON",
         [](JsonDocument& d) { d.GetText("[0].a", true); },
         {{"EvalText", "JSON.stringify(da[0].a)"}}},
        {"DeleteMember", [](JsonDocument& d) { d.DeleteMember("a"); }, {{"Eval", "delete da.a"}}},
        {"Count root", [](JsonDocument& d) { d.Count(); }, {{"EvalNumber", "get__count(da)"}}},
        {"Count index",
         [](JsonDocument& d) { d.Count("[0]"); },
         {{"EvalNumber", "get__count(da.[0])"}}},
        {"Append",
         [](JsonDocument& d) { d.Append("x"); },
         {{"Eval", "if(!da.map){da=[]} da.push('x')"}}},
        {"Append raw to member",
         [](JsonDocument& d) { d.Append("1", "list", true); },
         {{"Eval", "if(!da.list.map){da.list=[]} da.list.push(1)"}}},
        {"GetElement", [](JsonDocument& d) { d.GetElement(2); }, {{"EvalText", "da[2]"}}},
        {"GetElement as JSON",
         [](JsonDocument& d) { d.GetElement(-1, "a", true); },
         {{"EvalText", "JSON.stringify(da.a[-1])"}}},
        {"SetElement", [](JsonDocument& d) { d.SetElement(1, "x"); }, {{"Eval", "da[1]='x'"}}},
        {"SetElement raw",
         [](JsonDocument& d) { d.SetElement(1, "{}", true); },
         {{"Eval", "da[1]={}"}}},
        {"RemoveElement",
         [](JsonDocument& d) { d.RemoveElement(3); },
         {{"Eval", "da.splice(3,1)"}}},
        {"Reset 0", [](JsonDocument& d) { d.Reset(0); }, {{"Eval", "var da=null"}}},
        {"Reset 4", [](JsonDocument& d) { d.Reset(4); }, {{"Eval", "var da={}"}}},
        {"Reset 5", [](JsonDocument& d) { d.Reset(5); }, {{"Eval", "var da=new Array()"}}},
        {"Reset other kinds",
         [](JsonDocument& d) {
             // Kinds other than 0, 4 and 5 send nothing, so this row expects no calls.
             for (int kind : {-1, 1, 2, 3, 6}) d.Reset(kind);
         },
         {}},
        {"SetRoot", [](JsonDocument& d) { d.SetRoot("x"); }, {{"Eval", "da='x'"}}},
        {"SetRoot raw", [](JsonDocument& d) { d.SetRoot("[]", true); }, {{"Eval", "da=[]"}}},
        {"Has", [](JsonDocument& d) { d.Has("a"); }, {{"EvalBoolean", "da.a !=null"}}},
        {"MemberNames",
         [](JsonDocument& d) {
             std::vector<Text> names;
             // MemberNames sends two texts: the loop that builds ary from the names, then
             // ary=null.
             d.MemberNames(names, "a");
         },
         {{"EvalText", "var ary=''; for (var key in da.a) {ary=ary+ key+','; }"},
          {"Eval", "ary=null"}}},
        {"KindOf",
         [](JsonDocument& d) { d.KindOf(); },
         {{"EvalBoolean", "da==null"}, {"EvalText", "typeof (da)"}}},
    };
    // A fresh document per row keeps each row's recorded calls separate.
    for (const auto& c : cases) {
        JsonDocument doc = NewDocument();
        c.operation(doc);
        // Comparing the whole vector also checks that nothing extra was sent.
        EXPECT_EQ(calls, c.expected) << c.label;
    }
}

TEST_F(JsonDocumentTexts, KindOfAsksForMapOnlyForObjects) {
    JsonDocument doc = NewDocument();
    // The engine answers typeof with object, and answers the !map test with false, meaning a map
    // member exists.
    engines.back()->text = "object";
    engines.back()->boolean = false;
    // typeof object together with a present map gives 5, the array kind. The map question comes
    // only after typeof has reported object.
    EXPECT_EQ(doc.KindOf("a"), 5);
    EXPECT_THAT(calls,
                ElementsAre(Call{"EvalBoolean", "da.a==null"}, Call{"EvalText", "typeof (da.a)"},
                            Call{"EvalBoolean", "!da.a.map"}));
}

TEST_F(JsonDocumentTexts, CountTruncatesTowardZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Counts arrive as doubles. Fractions truncate toward zero, NaN becomes 0, and values beyond
    // int clamp to INT_MAX or INT_MIN.
    const std::vector<std::pair<double, int>> cases = {{2, 2},
                                                       {2.9, 2},
                                                       {-2, -2},
                                                       {-2.9, -2},
                                                       {nan, 0},
                                                       {1e12, 2147483647},
                                                       {-1e12, -2147483647 - 1}};
    for (const auto& [value, count] : cases) {
        JsonDocument doc = NewDocument();
        // This sets the engine's next EvalNumber answer, which Count converts as its result.
        engines.back()->number = value;
        EXPECT_EQ(doc.Count("words_result"), count) << value;
    }
}

TEST_F(JsonDocumentTexts, LoadRefusesTextsAboveTheBound) {
    JsonDocument doc = NewDocument();
    // A true answer lets the final null check pass, so only the text's size decides the result.
    engines.back()->boolean = true;
    EXPECT_FALSE(doc.Load(Text(JsonDocument::kMaxLoadBytes + 1, '1')));
    // Over the bound the root is set to null and the text never reaches the engine.
    EXPECT_THAT(calls, ElementsAre(Call{"Eval", "var da=null"}));

    calls.clear();
    EXPECT_TRUE(doc.Load(Text(JsonDocument::kMaxLoadBytes, '1')));
    // Exactly kMaxLoadBytes is accepted and takes three calls: clear the root, evaluate the text,
    // check it is not null.
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(JsonDocumentTexts, CopySharesTheEngineAndSubDocumentGetsItsOwn) {
    JsonDocument doc = NewDocument();
    // Every EvalText now returns this JSON, which is what the sub-document will load.
    engines.back()->text = R"({"b":1})";
    // Copy calls no factory and reuses the name da, so its texts go to the same engine.
    JsonDocument copy = doc.Copy();
    EXPECT_EQ(engines.size(), 1u);
    EXPECT_EQ(copy.name(), "da");
    copy.Clear();
    EXPECT_THAT(calls, ElementsAre(Call{"Eval", "da={}"}));

    calls.clear();
    // The sequence shows the new engine's setup, then the parent serialising da[0] on its own
    // engine, then the load into the new engine.
    JsonDocument sub = doc.GetSubDocument("[0]");
    ASSERT_EQ(engines.size(), 2u);
    EXPECT_THAT(
        calls,
        ElementsAre(Call{"AddCode", SetupScript()}, Call{"Eval", "var da={}"},
                    Call{"EvalText", "JSON.stringify(da[0])"}, Call{"Eval", "var da=null"},
                    Call{"AddCode", R"(var da=eval({"b":1}))"}, Call{"EvalBoolean", "null !=da"}));

    // Destroying one document leaves the engine to the other.
    calls.clear();
    doc.Destroy();
    copy.ToJson();
    // The copy still reaches the shared engine after doc is destroyed.
    EXPECT_THAT(calls, ElementsAre(Call{"EvalText", "JSON.stringify(da)"}));
}

TEST(JsonDocumentWithoutEngine, EveryOperationGivesItsEmptyResult) {
    // This factory yields no engine, and the document must still answer every call with its empty
    // result.
    JsonDocument doc([] { return std::unique_ptr<ScriptEngine>(); });
    EXPECT_FALSE(doc.Load("{}"));
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_EQ(doc.GetText("a"), "");
    EXPECT_EQ(doc.GetNumber("a"), 0);
    EXPECT_FALSE(doc.Has("a"));
    std::vector<Text> names = {"stale"};
    doc.MemberNames(names);
    EXPECT_THAT(names, IsEmpty());
    // A sub-document of an engineless document is engineless too and serialises to empty text.
    EXPECT_EQ(doc.GetSubDocument("a").ToJson(), "");
}

}  // namespace
}  // namespace vt
