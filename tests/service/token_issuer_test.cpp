/*
 * Tests TokenIssuer against a clock that the tests move by hand. Tokens expire after their
 * lifetime, stay tied to the key that signed them, and fail on any altered character or malformed
 * text. They also keep a fixed shape while differing on every issue.
 */
#include "service/token/token_issuer.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vt::ocrd {
namespace {

using namespace std::chrono_literals;

TokenKey KeyOf(unsigned char fill) {
    TokenKey key;
    key.fill(fill);
    return key;
}

class TokenIssuerTest : public testing::Test {
  protected:
    // Starts on a whole second, so the expiry times below fall on exact boundaries.
    std::chrono::system_clock::time_point now_{1700000000s};
    // The lambda reads now_ at each call, so advancing now_ moves the issuer's clock; now_ is
    // declared first and is therefore initialised first.
    TokenIssuer issuer_{KeyOf(1), 60s, [this] { return now_; }};
};

TEST_F(TokenIssuerTest, IssuedTokensAreValidUntilTheyExpire) {
    IssuedToken first = issuer_.Issue(1);
    now_ += 30s;
    IssuedToken second = issuer_.Issue(2);
    EXPECT_TRUE(issuer_.IsValid(first.accessToken));
    EXPECT_TRUE(issuer_.IsValid(second.accessToken));
    now_ += 30s;
    // Exactly 60 s after issue, the token is already invalid.
    EXPECT_FALSE(issuer_.IsValid(first.accessToken));
    EXPECT_TRUE(issuer_.IsValid(second.accessToken));
    now_ += 30s;
    EXPECT_FALSE(issuer_.IsValid(second.accessToken));
}

TEST_F(TokenIssuerTest, ATokenIssuedWithinASecondLivesAtLeastItsLifetime) {
    now_ += 999ms;
    IssuedToken token = issuer_.Issue(1);
    // Issued 999 ms into a second, the token still holds 59.999 s later and is gone 60.999 s after
    // issue.
    now_ += 59999ms;
    EXPECT_TRUE(issuer_.IsValid(token.accessToken));
    now_ += 1s;
    EXPECT_FALSE(issuer_.IsValid(token.accessToken));
}

TEST_F(TokenIssuerTest, TokensStayValidForAnotherIssuerWithTheSameKeyOnly) {
    IssuedToken token = issuer_.Issue(2);
    // A 5 s lifetime in the checking issuer does not shorten a token issued with 60 s.
    TokenIssuer restarted(KeyOf(1), 5s, [this] { return now_; });
    TokenIssuer otherKey(KeyOf(2), 60s, [this] { return now_; });
    now_ += 59s;
    EXPECT_TRUE(restarted.IsValid(token.accessToken));  // the token's own lifetime counts
    EXPECT_FALSE(otherKey.IsValid(token.accessToken));
    EXPECT_FALSE(issuer_.IsValid(otherKey.Issue(2).accessToken));
}

TEST_F(TokenIssuerTest, AnyChangedCharacterMakesTheTokenInvalid) {
    const std::string token = issuer_.Issue(1).accessToken;
    ASSERT_TRUE(issuer_.IsValid(token));
    for (std::size_t i = 0; i < token.size(); ++i) {
        std::string changed = token;
        // Always swaps in a different character.
        changed[i] = changed[i] == '1' ? '2' : '1';
        EXPECT_FALSE(issuer_.IsValid(changed)) << changed;
    }
}

TEST_F(TokenIssuerTest, OtherTextsAreInvalid) {
    IssuedToken token = issuer_.Issue(1);
    const std::string& access = token.accessToken;
    const std::string withoutSignature = access.substr(0, access.rfind('.'));
    for (const std::string& other :
         {std::string(), std::string("."), token.refreshToken, token.sessionKey, access + "x",
          access + ".", access.substr(1), withoutSignature, withoutSignature + ".",
          access.substr(0, access.size() - 1)}) {
        EXPECT_FALSE(issuer_.IsValid(other)) << other;
    }
}

TEST_F(TokenIssuerTest, TokensAreRandomAndUrlSafe) {
    std::set<std::string> seen;
    // The lifetime 60, the fixture clock's seconds and the 2 passed to Issue appear as fixed
    // fields between the hex runs.
    const std::regex shape(R"(24\.[0-9a-f]{32}\.60\.1700000000-2\.[0-9a-f]{64})");
    for (int i = 0; i < 100; ++i) {
        IssuedToken token = issuer_.Issue(2);
        EXPECT_TRUE(std::regex_match(token.accessToken, shape)) << token.accessToken;
        EXPECT_EQ(token.expiresIn, 60);
        // insert reports false for a token already seen.
        EXPECT_TRUE(seen.insert(token.accessToken).second);
    }
}

}  // namespace
}  // namespace vt::ocrd
