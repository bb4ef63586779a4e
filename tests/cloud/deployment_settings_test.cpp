// The deployment settings file: the README's own example reads as it says, comments
// after a value included.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "deployment_settings.h"
#include "temp_dir.h"

namespace {

// The first ```ini block of the README, as a user would copy it.
std::string readmeExample() {
    std::ifstream in(SOURCE_DIR "/README.md");
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        // Collection starts at a line that is exactly "```ini" and stops at the next line that is
        // exactly "```". Each kept line gets its newline back. Without a closing fence, whatever
        // was gathered is returned; without the opening fence, an empty string.
        if (!inside && line == "```ini") {
            inside = true;
        } else if (inside && line == "```") {
            return block;
        } else if (inside) {
            block += line + "\n";
        }
    }
    return block;
}

class DeploymentSettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        // The environment overrides are cleared so every value comes from the file under test.
        // XDG_CONFIG_HOME is pointed into the temporary directory so the loader reads no settings
        // from elsewhere.
        for (const char* v : {"ZORVANTA_STORE", "ZORVANTA_SUPPORT_EMAIL", "ZORVANTA_UPI_PAYEE"}) ::unsetenv(v);
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    }
    cloud::DeploymentSettings load(const std::string& ini) {
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // loader reads the file.
        std::ofstream(dir.file("zorvanta.ini")) << ini;
        return cloud::loadDeploymentSettings(dir.path());
    }
};

TEST_F(DeploymentSettingsTest, TheReadmeExampleReadsAsItSays) {
    const std::string example = readmeExample();
    // Guards that the README block still carries its comment after a value, which the loader must
    // strip.
    ASSERT_NE(example.find("; or ZORVANTA_STORE"), std::string::npos) << example;
    const auto s = load(example);
    EXPECT_EQ(s.storePath, "/srv/zorvanta/zorvanta.db");
    EXPECT_EQ(s.supportEmail, "help@example.com");
    EXPECT_EQ(s.upiPayee, "zorvanta@upi");
}

TEST_F(DeploymentSettingsTest, CommentsAreWholeLinesOrStartAfterWhiteSpace) {
    const auto s = load(
        "; a comment\n# another\n[support]\nemail=desk@example.com\t;tab before\n"
        "[payments]\nupi_payee=shop;branch@upi\n[store]\npath=data.db ;\n");
    EXPECT_EQ(s.supportEmail, "desk@example.com");
    EXPECT_EQ(s.upiPayee, "shop;branch@upi");
    // A relative store path is resolved against the directory the settings were loaded from.
    EXPECT_EQ(s.storePath, dir.path() / "data.db");
}

TEST_F(DeploymentSettingsTest, AValueThatIsOnlyACommentLeavesTheDefault) {
    const auto s = load("[support]\nemail=   ; to be filled in\n");
    // Once its trailing comment is removed the value is empty, and an empty value keeps the
    // built-in default.
    EXPECT_EQ(s.supportEmail, "support@zorvanta.app");
}

}  // namespace
