#pragma once
// A script engine that records every text it is handed, in order, and answers with fixed values.
// A fake because the exact texts and their order are what the tests check, and a real engine
// shows only their effects. Header-only, usable in the core-only build.

#include <ostream>
#include <string>
#include <vector>

#include "platform/script_engine.h"

namespace vt::test {

struct Call {
    std::string kind;
    Text code;
    bool operator==(const Call&) const = default;
};
inline void PrintTo(const Call& call, std::ostream* os) {
    *os << call.kind << "(" << call.code << ")";
}

class RecordingEngine : public ScriptEngine {
  public:
    explicit RecordingEngine(std::vector<Call>& calls) : calls_(calls) {}
    void AddCode(const Text& code) override { calls_.push_back({"AddCode", code}); }
    void Eval(const Text& code) override { calls_.push_back({"Eval", code}); }
    Text EvalText(const Text& code) override {
        calls_.push_back({"EvalText", code});
        return text;
    }
    double EvalNumber(const Text& code) override {
        calls_.push_back({"EvalNumber", code});
        return number;
    }
    bool EvalBoolean(const Text& code) override {
        calls_.push_back({"EvalBoolean", code});
        return boolean;
    }

    Text text;
    double number = 0;
    bool boolean = false;

  private:
    std::vector<Call>& calls_;
};

}  // namespace vt::test
