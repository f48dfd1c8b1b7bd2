// The Windows resources as Windows loads them: the window's bitmaps (linked
// into this test program) with their sizes and transparent colours, and
// kavro-cli.exe's icon, version information and manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kavro_version.h"
#include "program_resources.h"
#include "window_pictures.h"

namespace {

struct Picture {
  int id;
  const char* name;
  int width;
  int height;
  // The bottom-left pixel, the colour the window makes transparent; -1
  // where nothing is transparent.
  COLORREF transparent;
};

constexpr COLORREF kNone = static_cast<COLORREF>(-1);

const Picture kPictures[] = {
    {KAVRO_BITMAP_LOAD_GLYPH, "load glyph", 32, 16, RGB(128, 0, 128)},
    {KAVRO_BITMAP_PROGRAMM_GLYPH, "programm glyph", 16, 16, RGB(128, 0, 128)},
    {KAVRO_BITMAP_DECORATIVE, "decorative", 32, 32, RGB(255, 255, 255)},
    {KAVRO_BITMAP_LAMP_RED, "red lamp", 32, 16, RGB(128, 128, 0)},
    {KAVRO_BITMAP_LAMP_YELLOW, "yellow lamp", 32, 16, RGB(128, 0, 128)},
    {KAVRO_BITMAP_LAMP_GREEN, "green lamp", 32, 16, RGB(128, 128, 0)},
    {KAVRO_BITMAP_LAMP_DARK_RED, "dark red lamp", 32, 16, RGB(128, 128, 0)},
    {KAVRO_BITMAP_CONNECTION_SCHEME, "connection scheme", 594, 239, kNone},
};

TEST(WindowsResourcesTest, EachPictureLoadsAsABitmapOfItsSizeWithItsTransparentColour) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
        MAKEINTRESOURCEW(picture.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, picture.width);
    EXPECT_EQ(info.bmHeight, picture.height);
    if (picture.transparent != kNone) {
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, bitmap);
      EXPECT_EQ(GetPixel(dc, 0, picture.height - 1), picture.transparent);
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    DeleteObject(bitmap);
  }
}

// kavro-cli.exe loaded as data, as Explorer reads a program's resources.
class KavroCliResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = LoadLibraryExA(KAVRO_CLI_EXE, nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program_, nullptr) << KAVRO_CLI_EXE << ": " << GetLastError();
  }
  void TearDown() override {
    if (program_ != nullptr) FreeLibrary(program_);
  }

  std::string Manifest() const {
    HRSRC found = FindResourceW(program_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (found == nullptr) return {};
    const char* text = static_cast<const char*>(LockResource(LoadResource(program_, found)));
    return {text, SizeofResource(program_, found)};
  }

  HMODULE program_ = nullptr;
};

TEST_F(KavroCliResourcesTest, TheIconHoldsAndLoadsEachSizeWindowsAsksFor) {
  // The icon group's directory: a 6-byte header, then 14 bytes an image,
  // its width first (0 for 256).
  HRSRC group = FindResourceW(program_, MAKEINTRESOURCEW(KAVRO_ICON), MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr);
  const auto* directory = static_cast<const unsigned char*>(LockResource(LoadResource(program_, group)));
  std::string widths;
  for (int image = 0; image < directory[4]; ++image) {
    const int width = directory[6 + 14 * image];
    widths += std::to_string(width == 0 ? 256 : width) + " ";
  }
  EXPECT_EQ(widths, "16 32 48 256 ");

  for (int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    HICON icon = static_cast<HICON>(
        LoadImageW(program_, MAKEINTRESOURCEW(KAVRO_ICON), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << GetLastError();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST_F(KavroCliResourcesTest, TheManifestAsksForCommonControls6PerMonitorDpiAndTheUsersRights) {
  const std::string manifest = Manifest();
  for (const char* wanted : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "PerMonitorV2", "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm",
           "level=\"asInvoker\""}) {
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted << " not in:\n" << manifest;
  }
}

TEST_F(KavroCliResourcesTest, TheVersionInformationNamesTheProgramAndItsVersion) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(KAVRO_CLI_EXE, &ignored);
  ASSERT_NE(size, 0u) << GetLastError();
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(KAVRO_CLI_EXE, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string dotted = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
      std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." + std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(dotted, kKavroVersion);

  const struct {
    const char* key;
    std::string value;
  } strings[] = {
      {"ProductName", "KAVRO Upgrading Tool"},
      {"ProductVersion", kKavroVersion},
      {"FileVersion", kKavroVersion},
      {"OriginalFilename", "kavro-cli.exe"},
      {"CompanyName", "The kavro-upgrade developers"},
  };
  for (const auto& wanted : strings) {
    char* value = nullptr;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + wanted.key;
    ASSERT_TRUE(VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        << wanted.key;
    EXPECT_EQ(std::string(value), wanted.value) << wanted.key;
  }
}

}  // namespace
