// The program's resources: icon group 101, the manifest and the version block,
// read from zorvanta.exe.

#include <gtest/gtest.h>
#include <windows.h>

#include "child_program.h"
#include "resource.h"

namespace {

std::wstring ProgramPath() { return (host_test::ProgramFolder() / "zorvanta.exe").wstring(); }

#pragma pack(push, 2)
// Packed to 2 bytes so the layout matches the group icon resource, whose entries end with a WORD
// resource id: 14 bytes each.
struct IconDirectoryEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconDirectory {
    WORD reserved;
    WORD type;
    WORD count;
    // One entry declared, so sizeof(IconDirectory) is 6 + 14 = 20 bytes, the least that holds a
    // single image's entry.
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

class HostResources : public ::testing::Test {
protected:
    HMODULE program = nullptr;
    void SetUp() override {
        // Loaded as a data file and image resource, the program's resources can be read without
        // its code being run or its imports resolved.
        program = LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program, nullptr);
    }
    void TearDown() override { FreeLibrary(program); }
    // Copies the resource's bytes; a resource that is not found yields an empty string.
    std::string Resource(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceW(program, name, type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(program, found)));
        return std::string(data, SizeofResource(program, found));
    }
};

TEST_F(HostResources, IconGroup101HoldsOne48By48Image) {
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP_ICON));
    ASSERT_GE(group.size(), sizeof(IconDirectory));
    const auto* directory = reinterpret_cast<const IconDirectory*>(group.data());
    EXPECT_EQ(directory->type, 1);
    ASSERT_EQ(directory->count, 1);
    EXPECT_EQ(directory->entries[0].width, 48);
    EXPECT_EQ(directory->entries[0].height, 48);
    // The entry's id names the RT_ICON resource that holds the image bytes; that resource must
    // exist and be non-empty.
    EXPECT_FALSE(Resource(RT_ICON, MAKEINTRESOURCEW(directory->entries[0].id)).empty());
}

TEST_F(HostResources, ManifestAsksForTheInvokersLevelPerMonitorV2AndWindows10) {
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    // Each fragment is looked for anywhere in the manifest text, so a change to spacing or quoting
    // inside a fragment fails the test.
    for (const char* part : {"<requestedExecutionLevel level=\"asInvoker\"", ">PerMonitorV2</dpiAwareness>",
                             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

TEST_F(HostResources, VersionBlockNamesTheProductTheMakerAndVersion) {
    const std::wstring path = ProgramPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"ProductName", L"Zorvanta"},
        {L"CompanyName", L"Zorvanta"},
        {L"ProductVersion", L"1.0.0+1"},
        {L"FileVersion", L"1.0.0+1"},
    };
    for (const Case& c : cases) {
        wchar_t* value = nullptr;
        UINT length = 0;
        // Strings are read from the table under the language and code-page key 040904b0; a table
        // under another key is not found by this query.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + c.name;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << c.name;
        EXPECT_STREQ(value, c.value);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(1, 0));
}

TEST(HostManifest, MakesTheProcessPerMonitorDpiAware) {
    // The test program carries the same manifest. Wine reports the per-monitor
    // awareness level; it does not tell version 2 from version 1.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
