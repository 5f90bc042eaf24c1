// URLs split for loading, and the HTTP reason phrases.
#include <gtest/gtest.h>
#include "Platform/Foundation/HTTPStatusText.h"
#include "Platform/Foundation/URL.h"

TEST(URL, CredentialsAreTakenOutAndTheRestKept)
{
    const struct
    {
        const char* text;
        const char* user;
        const char* password;
        const char* without;
    } cases[] = {
        {"http://user:secret@127.0.0.1:8080/a?b#c", "user", "secret", "http://127.0.0.1:8080/a?b#c"},
        {"HTTPS://u%40x:p%3Aw@host/p", "u@x", "p:w", "https://host/p"},
        {"http://only@host", "only", "", "http://host"},
        {"http://a:b@c@host/x@y", "a", "b@c", "http://host/x@y"},
        {"http://host/path?q=@#f", "", "", "http://host/path?q=@#f"},
        {"file:///tmp/a", "", "", "file:///tmp/a"},
        {"mailto:someone@example.com", "", "", "mailto:someone@example.com"},
    };
    for (const auto& entry : cases)
    {
        const std::optional<URL> url = URL::Parse(entry.text);
        ASSERT_TRUE(url) << entry.text;
        EXPECT_EQ(url->user, entry.user) << entry.text;
        EXPECT_EQ(url->password, entry.password) << entry.text;
        EXPECT_EQ(url->WithoutCredentials(), entry.without) << entry.text;
    }
    EXPECT_FALSE(URL::Parse("no scheme here"));
    EXPECT_FALSE(URL::Parse(":nothing"));
    EXPECT_FALSE(URL::Parse("1http://x"));
}

TEST(URL, OriginsCompareSchemeHostAndPort)
{
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://Host/a", "http://host:80/b", true},
        {"http://host:8080/", "http://host:8081/", false},
        {"http://host/", "https://host/", false},
        {"https://host/", "https://host:443/x", true},
        {"http://[::1]:90/", "http://[::1]:90/y", true},
        {"http://127.0.0.1/", "http://localhost/", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(URL::Parse(entry.a)->SameOrigin(*URL::Parse(entry.b)), entry.same) << entry.a << " " << entry.b;
}

TEST(HTTPStatusText, StandardPhrasesAndClassFallbacks)
{
    EXPECT_STREQ(HTTPStatusText(404), "Not Found");
    EXPECT_STREQ(HTTPStatusText(200), "OK");
    EXPECT_STREQ(HTTPStatusText(503), "Service Unavailable");
    EXPECT_STREQ(HTTPStatusText(499), "Client Error");
    EXPECT_STREQ(HTTPStatusText(599), "Server Error");
    EXPECT_STREQ(HTTPStatusText(-3), "Unknown Status");
}
